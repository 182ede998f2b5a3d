// The multimedia command strings on a player that keeps what it was told.
#include <gtest/gtest.h>

#include "command/mci.h"

using namespace qw;
using command::MciSession;
using platform::MediaMode;

namespace {

struct FakeClip final : platform::MediaClip {
    MediaMode mode = MediaMode::kStopped;
    int64_t position = 0;
    void Play() override { mode = MediaMode::kPlaying; }
    void Pause() override { mode = MediaMode::kPaused; }
    void Stop() override { mode = MediaMode::kStopped, position = 0; }
    void Seek(int64_t ms) override { position = ms; }
    MediaMode Mode() const override { return mode; }
    int64_t LengthMillis() const override { return 2000; }
    int64_t PositionMillis() const override { return position; }
};

struct FakePlayer final : platform::MediaPlayer {
    std::vector<std::string> opened;
    std::unique_ptr<platform::MediaClip> Open(const std::string& source, const std::optional<platform::MediaWindow>&,
                                              std::string& error) override {
        if (source.find("bad") != std::string::npos) {
            error = "not a media file";
            return nullptr;
        }
        opened.push_back(source);
        return std::make_unique<FakeClip>();
    }
};

}  // namespace

TEST(Mci, CommandStringsAndTheirAnswers) {
    FakePlayer player;
    MciSession mci(&player);
    const std::pair<const char*, const char*> kSteps[] = {
        {"open \"/tmp/a tune.wav\" type waveaudio alias Tune", ""},
        {"status tune mode", "stopped"},
        {"status TUNE length", "2000"},
        {"play tune from 500", ""},
        {"status tune position", "500"},
        {"status tune mode", "playing"},
        {"pause tune", ""},
        {"status tune mode", "paused"},
        {"resume tune", ""},
        {"status tune mode", "playing"},
        {"seek tune to end", ""},
        {"status tune position", "2000"},
        {"seek tune to 250", ""},
        {"status tune position", "250"},
        {"stop tune", ""},
        {"status tune ready", "true"},
        {"open /tmp/b.wav", ""},  // its own name is its alias
        {"status /TMP/B.WAV mode", "stopped"},
        {"close tune", ""},
        {"status tune mode", "ERROR unknown device or alias: tune"},
        {"close all", ""},
        {"status /tmp/b.wav mode", "ERROR unknown device or alias: /tmp/b.wav"},
    };
    for (const auto& [command, answer] : kSteps) {
        SCOPED_TRACE(command);
        EXPECT_EQ(mci.Send(command, {}), answer);
    }
    EXPECT_EQ(player.opened, (std::vector<std::string>{"/tmp/a tune.wav", "/tmp/b.wav"}));
}

TEST(Mci, BadStringsAnswerError) {
    FakePlayer player;
    MciSession mci(&player);
    ASSERT_EQ(mci.Send("open x.wav alias x", {}), "");
    for (const char* bad : {"", "open", "dance x", "status x colour", "status x mode now", "seek x 10",
                            "seek x to -5", "play x from", "play x backwards", "stop x now", "open y.wav alias",
                            "open y.wav loudly", "open bad.wav alias b"}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(command::IsMciError(mci.Send(bad, {}))) << mci.Send(bad, {});
    }
    EXPECT_EQ(mci.Send("status x mode", {}), "stopped");  // the bad strings changed nothing
    EXPECT_EQ(mci.Send("open bad.wav alias b", {}), "ERROR cannot open bad.wav: not a media file");

    // The caller decides which files may be opened.
    auto refuse = [](const std::string&) { return std::optional<std::string>(); };
    EXPECT_EQ(mci.Send("open /etc/passwd alias p", refuse), "ERROR file not allowed: /etc/passwd");
    auto inFolder = [](const std::string& n) { return std::optional<std::string>("/media/" + n); };
    EXPECT_EQ(mci.Send("open t.wav alias t", inFolder), "");
    EXPECT_EQ(player.opened.back(), "/media/t.wav");

    MciSession none(nullptr);
    EXPECT_EQ(none.Send("open t.wav", {}), "ERROR no media player in this run");
}
