// The multimedia words on the program: which files the host may play, the
// window of PLAYMEDIA, and what a run without a media player answers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app_session.h"

using namespace qw;
namespace fs = std::filesystem;

namespace {

struct Clip final : platform::MediaClip {
    platform::MediaMode mode = platform::MediaMode::kStopped;
    void Play() override { mode = platform::MediaMode::kPlaying; }
    void Pause() override { mode = platform::MediaMode::kPaused; }
    void Stop() override { mode = platform::MediaMode::kStopped; }
    void Seek(int64_t) override {}
    platform::MediaMode Mode() const override { return mode; }
    int64_t LengthMillis() const override { return 1000; }
    int64_t PositionMillis() const override { return 0; }
};

struct Player final : platform::MediaPlayer {
    std::vector<std::string> opened;
    std::optional<platform::MediaWindow> lastWindow;
    std::unique_ptr<platform::MediaClip> Open(const std::string& source, const std::optional<platform::MediaWindow>& w,
                                              std::string&) override {
        opened.push_back(source);
        lastWindow = w;
        return std::make_unique<Clip>();
    }
};

const fs::path kRoot = fs::temp_directory_path() / ("qw-media-words-" + std::to_string(getpid()));

struct MediaWords : ::testing::Test {
    static platform::ProgramDirs Dirs() {
        platform::ProgramDirs d;
        d.programDir = (kRoot / "program").string();
        d.shareDir = d.programDir;
        d.configDir = (kRoot / "config").string();
        d.downloadDir = (kRoot / "downloads").string();
        d.homeDir = kRoot.string();
        return d;
    }
    MediaWords() {
        for (const char* d : {"program", "downloads", "elsewhere"}) fs::create_directories(kRoot / d);
        for (const char* f : {"program/chime.wav", "downloads/got.wav", "elsewhere/private.wav"})
            std::ofstream(kRoot / f) << "RIFF";
    }
    ~MediaWords() override { fs::remove_all(kRoot); }
    Player player;
    core::testing::AppSession s{Dirs(), false, &player};
    command::Interpreter& I() { return s.app->Interpreter(); }
    uint32_t Host(const std::string& line) { return I().Execute(line, 0, command::Source::kHost); }
};

}  // namespace

TEST_F(MediaWords, TheHostPlaysOnlyTheProgramsOrDownloadedFiles) {
    ASSERT_TRUE(s.started);
    EXPECT_EQ(Host("MCISENDSTRING open chime.wav alias c"), command::kResultOk);
    EXPECT_EQ(Host("MCISENDSTRING open got.wav alias g"), command::kResultOk);
    EXPECT_EQ(player.opened, (std::vector<std::string>{(kRoot / "program/chime.wav").string(),
                                                       (kRoot / "downloads/got.wav").string()}));
    for (const std::string bad : {"MCISENDSTRING open " + (kRoot / "elsewhere/private.wav").string(),
                                  std::string("MCISENDSTRING open ../elsewhere/private.wav"),
                                  std::string("MCISENDSTRING open http://127.0.0.1:1/x.wav"),
                                  std::string("PLAYMEDIA http://127.0.0.1:1/x.mp4"), std::string("PLAYMEDIA private.wav")}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Host(bad), command::kResultFailed);
    }
    EXPECT_EQ(player.opened.size(), 2u);
    // The user plays any file; the answer of /S is replied.
    I().Execute("MCISENDSTRING open " + (kRoot / "elsewhere/private.wav").string() + " alias p");
    EXPECT_TRUE(I().State().ok);
    I().Execute("MCISENDSTRING/S status p mode");
    EXPECT_EQ(I().State().lineReply, "stopped");
    I().Execute("MCISENDSTRING/S status nobody mode");
    EXPECT_EQ(I().State().result, command::kResultFailed);
    EXPECT_EQ(I().State().lineReply, "ERROR unknown device or alias: nobody");
}

TEST_F(MediaWords, PlayMediaInAWindowOrHidden) {
    ASSERT_TRUE(s.started);
    I().Execute("PLAYMEDIA " + (kRoot / "program/chime.wav").string());
    EXPECT_TRUE(I().State().ok);
    EXPECT_FALSE(player.lastWindow);
    I().Execute("MCISENDSTRING/S status playmedia mode");
    EXPECT_EQ(I().State().lineReply, "playing");

    I().Execute("PLAYMEDIA chime.wav 10 20 300 200");
    ASSERT_TRUE(player.lastWindow);
    EXPECT_EQ(player.lastWindow->x, 10);
    EXPECT_EQ(player.lastWindow->height, 200);
    I().Execute("PLAYMEDIA chime.wav CELL 1 2 3 4");
    EXPECT_EQ(I().State().result, command::kResultFailed);  // no window: no cell size
    s.window.pixels = core::WindowPixels{810, 620, 800, 480, 1920, 1040};  // 80 x 24 cells of 10 x 20
    I().Execute("PLAYMEDIA chime.wav CELL 1 2 3 4");
    ASSERT_TRUE(player.lastWindow);
    EXPECT_EQ(player.lastWindow->x, 10);
    EXPECT_EQ(player.lastWindow->y, 40);
    EXPECT_EQ(player.lastWindow->width, 30);
    EXPECT_EQ(player.lastWindow->height, 80);
    for (const char* bad : {"PLAYMEDIA", "PLAYMEDIA chime.wav 1 2 3", "PLAYMEDIA chime.wav 1 2 3 4 5",
                            "PLAYMEDIA chime.wav 1 CELL 2 3 4"}) {
        SCOPED_TRACE(bad);
        I().Execute(bad);
        EXPECT_FALSE(I().State().ok);
        EXPECT_EQ(I().State().result, command::kResultOk);  // INVALID FUNCTION
    }
}

TEST(MediaWordsWithoutAPlayer, FailWithTheReason) {
    core::testing::AppSession s({"/nonexistent", "/nonexistent", "/nonexistent/config", "/tmp"});
    ASSERT_TRUE(s.started);
    command::Interpreter& i = s.app->Interpreter();
    s.window.drawsStatus = true;
    for (const char* line : {"MCISENDSTRING open /tmp/x.wav", "PLAYMEDIA /tmp/x.wav"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(i.Execute(line), command::kResultFailed);
        ASSERT_FALSE(s.window.status.empty());
        EXPECT_EQ(s.window.status.back(), "ERROR no media player in this run");
    }
}
