// A WAV file the test writes, played through Qt Multimedia by the command
// strings of MCISENDSTRING.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QWidget>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "../../support/qt_offscreen.h"
#include "command/mci.h"
#include "platform/qt/media/qt_media.h"

using namespace qw;
namespace fs = std::filesystem;

QW_QT_LEAK_SUPPRESSIONS

namespace {

void Put16(std::ofstream& f, uint16_t v) { f.put(char(v & 255)).put(char(v >> 8)); }
void Put32(std::ofstream& f, uint32_t v) { Put16(f, uint16_t(v & 0xFFFF)), Put16(f, uint16_t(v >> 16)); }

// Two seconds of a tone: mono, 16 bits, 8000 samples a second.
void WriteWav(const fs::path& path) {
    constexpr uint32_t kRate = 8000, kSamples = 2 * kRate;
    std::ofstream f(path, std::ios::binary);
    f << "RIFF";
    Put32(f, 36 + kSamples * 2);
    f << "WAVEfmt ";
    Put32(f, 16), Put16(f, 1), Put16(f, 1), Put32(f, kRate), Put32(f, kRate * 2), Put16(f, 2), Put16(f, 16);
    f << "data";
    Put32(f, kSamples * 2);
    for (uint32_t i = 0; i < kSamples; ++i) Put16(f, uint16_t(int16_t(8000 * std::sin(i / 10.0))));
}

struct Media : ::testing::Test {
    QApplication& app = qt_test::OffscreenApp();  // before any widget
    fs::path dir = fs::temp_directory_path() / ("qw-media-" + std::to_string(getpid()));
    QWidget host;
    std::unique_ptr<platform::qt::QtMediaPlayer> player;
    void SetUp() override {
        fs::create_directories(dir);
        WriteWav(dir / "tone.wav");
        std::ofstream(dir / "notes.txt") << "no sound in here\n";
        host.resize(640, 400);
        std::string why;
        player = platform::qt::QtMediaPlayer::Create([this] { return &host; }, why);
        ASSERT_TRUE(player) << why;
    }
    void TearDown() override { fs::remove_all(dir); }
    static void Turn(int millis) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < millis) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
};

}  // namespace

TEST_F(Media, AWavFilePlaysPausesSeeksAndStops) {
    command::MciSession mci(player.get());
    const std::string tone = (dir / "tone.wav").string();
    ASSERT_EQ(mci.Send("open \"" + tone + "\" alias tone", {}), "");
    const long length = std::stol(mci.Send("status tone length", {}));
    EXPECT_NEAR(length, 2000, 50);
    // Each string, a moment for the player, then what it reports.
    const std::pair<const char*, const char*> kSteps[] = {
        {"status tone mode", "stopped"},   {"play tone", "playing"},  {"pause tone", "paused"},
        {"seek tone to 1500", "paused"},   {"resume tone", "playing"}, {"stop tone", "stopped"},
    };
    for (const auto& [command, mode] : kSteps) {
        SCOPED_TRACE(command);
        EXPECT_EQ(mci.Send(command, {}), std::string_view(command).substr(0, 6) == "status" ? mode : "");
        Turn(60);
        EXPECT_EQ(mci.Send("status tone mode", {}), mode);
        if (std::string_view(command).substr(0, 4) == "seek")
            EXPECT_NEAR(std::stol(mci.Send("status tone position", {})), 1500, 50);
    }
    EXPECT_EQ(mci.Send("close tone", {}), "");

    // A clip in a window of the host widget, as PLAYMEDIA opens it.
    EXPECT_EQ(mci.OpenAndPlay("PLAYMEDIA", tone, platform::MediaWindow{8, 16, 320, 200}), "");
    EXPECT_EQ(host.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    EXPECT_EQ(mci.Send("close playmedia", {}), "");
    Turn(20);
    EXPECT_TRUE(host.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
}

TEST_F(Media, WhatIsNoMediaFileIsAnError) {
    command::MciSession mci(player.get());
    for (const fs::path& p : {dir / "notes.txt", dir / "missing.wav"}) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(command::IsMciError(mci.Send("open " + p.string() + " alias x", {})));
        EXPECT_TRUE(command::IsMciError(mci.Send("status x mode", {})));
    }
}
