#include "print/passthrough_print.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include "platform/files.h"
#include "print_fixture.h"

namespace qw::print {
namespace {

const StopSequences kAnsi{"\x1b[?4i", "\x1b[4i"};

struct PassthroughTest : PrintFixture, ::testing::Test {
    PassthroughTest() { UsePrinter("out.prn"); }
    // Feeds `host` in pieces of `piece` bytes; returns what was left for the screen.
    std::string Feed(PassthroughMode mode, std::string_view host, std::size_t piece = 1000) {
        StartPassthrough(state, pass, mode, kAnsi);
        std::size_t at = 0;
        while (at < host.size() && pass.active) {
            std::string_view part = host.substr(at, piece);
            FeedResult r = FeedPassthrough(state, pass, part, at + part.size() < host.size(), hooks);
            at += r.consumed;
            if (r.finished) break;
        }
        return std::string(host.substr(at));
    }
    PassthroughPrint pass;
    PassthroughHooks hooks;
};

TEST_F(PassthroughTest, StopSequencesEndThePrint) {
    struct Case {
        PassthroughMode mode;
        std::string host;       // what follows the start sequence
        std::string printed;
        std::string screen;     // left for the screen
        std::size_t piece;
    } cases[] = {
        {PassthroughMode::kController, "Hello\r\n\x1b[4iX", "Hello\r\n", "X", 1000},
        {PassthroughMode::kController, "Hello\r\n\x1b[4iX", "Hello\r\n", "X", 1},
        {PassthroughMode::kController, "a\x1b[?4ib\x1b[4i", "a\x1b[?4ib", "", 3},  // the other stop is data
        {PassthroughMode::kController, "a\x1b\x1b[4iz", "a\x1b", "z", 1},           // ESC that does not go on
        {PassthroughMode::kController, "\x1b[5x\x1b[4i", "\x1b[5x", "", 2},
        {PassthroughMode::kAutoPrint, "line\x1b[4i\x1b[?4i!", "line\x1b[4i", "!", 1000},
        {PassthroughMode::kDc4, "one\x14two", "one", "two", 1000},
        {PassthroughMode::kEither, "p\x1b[?4iq", "p", "q", 1000},
        {PassthroughMode::kEither, "p\x1b[4iq", "p", "q", 1000},
    };
    for (const auto& c : cases) {
        devices.contents.clear();
        state.devicePrinter = DeviceOutput{};
        state.openedBefore.clear();
        std::string rest = Feed(c.mode, c.host, c.piece);
        EXPECT_FALSE(pass.active);
        EXPECT_EQ(devices.contents["out.prn"], c.printed) << c.host;
        EXPECT_EQ(rest, c.screen) << c.host;
    }
}

TEST_F(PassthroughTest, BuffersUntilEnoughOrIdle) {
    StartPassthrough(state, pass, PassthroughMode::kController, kAnsi);
    EXPECT_EQ(statusLines.back(), "Hit <alt-A> to abort PASSTHRU PRINT");
    FeedPassthrough(state, pass, std::string(40, 'a'), false, hooks);
    EXPECT_EQ(devices.contents["out.prn"], "");  // 50 or fewer wait for more
    FeedPassthrough(state, pass, std::string(20, 'b'), true, hooks);
    EXPECT_EQ(devices.contents["out.prn"], "");  // more is on its way
    FeedPassthrough(state, pass, std::string(200, 'c'), true, hooks);
    EXPECT_EQ(devices.contents["out.prn"].size(), 246u);  // printed once above 245
    FeedPassthrough(state, pass, "d", false, hooks);
    EXPECT_EQ(devices.contents["out.prn"].size(), 246u);  // 15 left: not above 50
    FeedPassthrough(state, pass, "\x1b[4i", false, hooks);
    EXPECT_EQ(devices.contents["out.prn"].size(), 261u);
}

TEST_F(PassthroughTest, FlushTimerWaitsForTheStop) {
    UsePrinter("WPRN");
    UseWizard(false);
    settings::Set(record, settings::kFlushTimer, int16_t(1));
    StartPassthrough(state, pass, PassthroughMode::kController, kAnsi);
    FeedPassthrough(state, pass, std::string(300, 'a') + "\r\n", false, hooks);
    clock.now += 60000;  // the host pauses in the middle of its print
    PrintIdle(state, clock.now);
    EXPECT_TRUE(JobOpen(state));
    FeedPassthrough(state, pass, "end\r\n\x1b[4i", false, hooks);
    clock.now += 60000;
    PrintIdle(state, clock.now);
    EXPECT_FALSE(JobOpen(state));
    ASSERT_EQ(desktop.documents.size(), 1u);  // one job, not two
    EXPECT_EQ(platform::RecordingDesktop::Lines(desktop.documents[0].pages[0]).back(), u"end");
}

TEST_F(PassthroughTest, HooksShapeTheData) {
    hooks.sevenBit = true;
    hooks.stands128 = uint8_t('~');
    EXPECT_EQ(Feed(PassthroughMode::kDc4, "\xc1~\x94"), "");  // 0x94 & 0x7F is DC4
    EXPECT_EQ(devices.contents["out.prn"], "A\x80");

    hooks = {};
    devices.contents.clear();
    std::vector<int> ran;
    hooks.printMacroKey = 300;
    hooks.runKeyDefinition = [&](int key) {
        ran.push_back(key);
        return key == 302;
    };
    EXPECT_EQ(Feed(PassthroughMode::kDc4, "x\x01y\x03z"), "z");
    EXPECT_EQ(ran, (std::vector<int>{300, 302}));
    EXPECT_EQ(devices.contents["out.prn"], "x\x01y");
}

TEST_F(PassthroughTest, FailedPrintSuppressesUntilTheStop) {
    devices.missing.push_back("out.prn");
    std::vector<std::string> notices;
    hooks.notice = [&](std::string_view n) { notices.emplace_back(n); };
    std::string data(300, 'q');
    EXPECT_EQ(Feed(PassthroughMode::kController, data + "\x1b[4ishown"), "shown");
    EXPECT_EQ(notices, std::vector<std::string>{kSuppressingPrint});
    EXPECT_EQ(statusLines.back(), "CAN'T OPEN PRINTER NAMED: out.prn");
}

TEST_F(PassthroughTest, InitFileGoesFirst) {
    char dir[] = "/tmp/qwprintXXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    std::string path = std::string(dir) + "/_prtinit.txt";
    std::string init(600, 'i');
    init[0] = '<';
    std::string file = init + "\r\n";
    ASSERT_TRUE(platform::WriteFileAtomic(path, std::vector<uint8_t>(file.begin(), file.end())));
    state.services.initFileDirs = {dir};
    Feed(PassthroughMode::kDc4, "data\x14");
    EXPECT_EQ(devices.contents["out.prn"], init + "data");  // the final CR LF is dropped
    EXPECT_TRUE(DebugHas("Print init file being used: " + path));
    std::remove(path.c_str());
    rmdir(dir);
}

}  // namespace
}  // namespace qw::print
