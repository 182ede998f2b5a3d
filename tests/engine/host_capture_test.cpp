#include "engine/host_capture.h"

#include <gtest/gtest.h>

#include "host_fixture.h"

namespace qw::engine::testing {
namespace {

struct CaptureFixture : HostFixture {
    CaptureState capture;
    std::vector<std::u16string> lines;
    std::string bytes;
    bool failWrites = false;
    int failures = 0;
    explicit CaptureFixture(CaptureMode mode) {
        capture.passText = [this](std::u16string_view l) {
            lines.emplace_back(l);
            return !failWrites;
        };
        capture.passBytes = [this](std::string_view b) {
            bytes.append(b);
            return !failWrites;
        };
        capture.failed = [this] { ++failures; };
        in.capture = &capture;
        SetCapture(in, 3, mode);
    }
};

TEST(Capture, FormattedTakesWhatTheScreenShows) {
    CaptureFixture f(CaptureMode::kFormatted);
    f.Feed("ab\r\ncd" + Esc("[1m") + "e\r\n\r\n");
    f.Feed("xy" + Esc("[5;4H") + "z" + Esc("[5;1H") + "w");
    FlushCapture(f.in);
    EXPECT_EQ(f.lines, (std::vector<std::u16string>{u"ab", u"cde", u"", u"xy", u"w  z"}));
    EXPECT_EQ(f.Row(2), "cde");
}

TEST(Capture, FormattedWrapPassesTheLineFirst) {
    CaptureFixture f(CaptureMode::kFormatted);
    f.Feed(std::string(83, 'a') + "\r\n");
    ASSERT_EQ(f.lines.size(), 2u);
    EXPECT_EQ(f.lines[0], std::u16string(80, u'a'));
    EXPECT_EQ(f.lines[1], u"aaa");
}

TEST(Capture, RawModes) {
    CaptureFixture all(CaptureMode::kRawAll);
    all.Feed("a" + Esc("[1m") + "b\x07" "c\r\n");
    EXPECT_EQ(all.bytes, "a\x1b[1mb\x07" "c\r\n");
    EXPECT_EQ(all.Row(1), "a    b c");   // the sequence and the bell as blanks
    EXPECT_TRUE(all.lines.empty());

    CaptureFixture except(CaptureMode::kRawExceptEscapes);
    except.Feed("a" + Esc("[1m") + "b\x07" "c\r\n");
    EXPECT_EQ(except.bytes, "ab\x07" "c\r\n");
    EXPECT_EQ(except.Row(1), "ab c");
}

TEST(Capture, AWriteFailureTurnsCaptureOff) {
    CaptureFixture f(CaptureMode::kFormatted);
    f.failWrites = true;
    f.Feed("one\r\ntwo\r\n");
    EXPECT_EQ(f.lines.size(), 1u);
    EXPECT_EQ(f.failures, 1);
    EXPECT_EQ(f.capture.destination, 0);
    EXPECT_EQ(f.Row(2), "two");
}

}  // namespace
}  // namespace qw::engine::testing
