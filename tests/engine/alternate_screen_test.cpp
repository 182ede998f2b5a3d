// The alternate screen of full-screen programs: what they draw there goes
// when they end, and the normal screen and its review come back whole.
#include <gtest/gtest.h>

#include "engine/review.h"
#include "engine_fixture.h"

using namespace qw::engine;
using namespace qw::engine::testing;

namespace {

std::string Csi(std::string_view rest) { return Esc("[" + std::string(rest)); }

// A shell's screen: three lines of output and a prompt on row 4.
const std::string kShell = "one\r\ntwo\r\nthree\r\n$ ";

// Rows 1-4 as text, the cursor and whether the alternate screen is shown.
std::string Look(const EngineFixture& f) {
    std::string out;
    for (int r = 1; r <= 4; ++r) out += f.Row(r) + "|";
    return out + " @" + std::to_string(f.CursorRow()) + "," + std::to_string(f.CursorCol()) +
           (f.s.alternateShown ? " alt" : "");
}

TEST(AlternateScreen, ProgramsLikeAPagerOrAnEditor) {
    struct Case {
        const char* what;
        std::string bytes;  // after kShell
        const char* look;
    } cases[] = {
        {"1049: a blank screen, the cursor where it was", Csi("?1049h"), "|||| @4,3 alt"},
        {"1049: the editor's screen", Csi("?1049h") + Csi("H") + "~\r\n~" + Csi("2;5H"), "~|~||| @2,5 alt"},
        {"1049: the shell's screen and cursor are back",
         Csi("?1049h") + Csi("H") + "~\r\n~" + Csi("10;5H") + Csi("?1049l"), "one|two|three|$| @4,3"},
        {"1049: the editor's own DECSC does not change what comes back",
         Csi("?1049h") + Csi("9;9H") + Esc("7") + Csi("?1049l"), "one|two|three|$| @4,3"},
        {"1049 twice: the second only saves the cursor",
         Csi("?1049h") + "x" + Csi("2;2H") + Csi("?1049h") + Csi("?1049l"), "one|two|three|$| @4,3"},
        {"1049 left without entering restores the cursor as DECRC", Esc("7") + Csi("H") + Csi("?1049l"),
         "one|two|three|$| @4,3"},
        {"47: the cursor stays where it is", Csi("?47h") + "ab" + Csi("?47l"), "one|two|three|$| @4,5"},
        {"47 keeps what the alternate screen held", Csi("?47h") + "ab" + Csi("?47l") + Csi("?47h"),
         "|||  ab| @4,5 alt"},
        {"1047 blanks the alternate screen on leaving", Csi("?1047h") + "ab" + Csi("?1047l") + Csi("?47h"),
         "|||| @4,5 alt"},
        {"1049 blanks it on entering", Csi("?47h") + "ab" + Csi("?47l") + Csi("?1049h"), "|||| @4,5 alt"},
        {"scrolling on it", Csi("?1049h") + Csi("H") + "a\r\nb" + Csi("24H") + "\n\n", "|||| @24,1 alt"},
        {"RIS returns to the normal screen", Csi("?1049h") + "x" + Esc("c"), "|||| @1,1"},
        {"DECSTR returns to the normal screen", Csi("?1049h") + "x" + Csi("!p"), "one|two|three|$| @4,4"},
        {"an erase there leaves the normal screen alone", Csi("?1049h") + Csi("2J") + Csi("?1049l"),
         "one|two|three|$| @4,3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineFixture f;
        f.Feed(kShell + c.bytes);
        EXPECT_EQ(Look(f), c.look);
        // The window shows what the buffer holds.
        for (int r = 1; r <= 4; ++r) EXPECT_EQ(f.display.RowText(r), f.Row(r)) << r;
    }
}

TEST(AlternateScreen, EveryAnsiTypeHasItAndTheOtherFamiliesDoNot) {
    for (const char* type : {"VT100", "VT220", "VT320", "VT420", "LINUX", "SCOANSI", "AT386", "QUILL", "QUILLWIN"}) {
        SCOPED_TRACE(type);
        EngineFixture f(type);
        f.Feed("abc" + Csi("?1049h") + "x");
        EXPECT_TRUE(f.s.alternateShown);
        f.Feed(Csi("?1049l"));
        EXPECT_EQ(f.Row(1), "abc");
    }
    for (const char* type : {"WYSE60", "TV965", "IBM3161", "C332", "VIEWPOINT", "N7900"}) {
        SCOPED_TRACE(type);
        EngineFixture f(type);
        f.Feed(Csi("?1049h") + Csi("?47h"));
        EXPECT_FALSE(f.s.alternateShown);
    }
    // Choosing a type of another family ends it.
    EngineFixture f;
    f.Feed("abc" + Csi("?1049h"));
    SelectTerminalType(f.in, "WYSE60", true);
    EXPECT_FALSE(f.s.alternateShown);
    EXPECT_EQ(f.Row(1), "abc");
}

TEST(AlternateScreen, LinesScrolledOffItNeverReachTheReview) {
    EngineFixture f;
    for (int i = 0; i < 40; ++i) f.Feed("line " + std::to_string(i) + "\r\n");
    const std::string before = f.Snapshot();
    auto reviewLines = [&f] {
        ReviewState r;
        BeginReview(f.s, r);
        int n = 0;
        while (MoveReview(f.s, r, ReviewMove::Up)) ++n;
        EndReview(f.s, r);
        return n;
    };
    const int normalReview = reviewLines();
    EXPECT_GE(normalReview, 17);
    f.Feed(Csi("?1049h"));
    for (int i = 0; i < 100; ++i) f.Feed("page " + std::to_string(i) + "\r\n");
    EXPECT_EQ(reviewLines(), 0);
    f.Feed(Csi("?1049l"));
    EXPECT_EQ(reviewLines(), normalReview);
    EXPECT_EQ(f.Snapshot(), before);
    ReviewState r;
    BeginReview(f.s, r);
    ASSERT_TRUE(MoveReview(f.s, r, ReviewMove::PageUp));
    EXPECT_EQ(f.Row(24), "line 16");  // no "page" line among them
    EndReview(f.s, r);
}

TEST(AlternateScreen, ResizingKeepsBothScreensSane) {
    struct Case {
        const char* what;
        const char* size;
    } cases[] = {{"taller and wider", "100x30"}, {"shorter", "80x10"}, {"132 columns", "132"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineFixture f;
        f.Feed(kShell + Csi("?1049h") + "editor");
        ASSERT_TRUE(SetScreenSize(f.s, c.size));
        f.Feed(Csi("H") + "resized" + Csi("200;200H") + "z");
        EXPECT_EQ(f.Row(1), "resized");
        const int rows = f.s.buf.rows, columns = f.s.buf.columns;
        f.Feed(Csi("?1049l"));
        EXPECT_FALSE(f.s.alternateShown);
        EXPECT_EQ(f.s.buf.rows, rows);
        EXPECT_EQ(f.s.buf.columns, columns);
        EXPECT_EQ(f.s.buf.lineLength, columns);
        EXPECT_EQ(f.s.buf.status.size(), std::size_t(f.s.buf.lineLength));
        EXPECT_EQ(f.Row(1), "one");
        EXPECT_EQ(f.Row(4), rows >= 4 ? "$" : "");
        EXPECT_LE(f.CursorRow(), rows);
        EXPECT_EQ(f.display.RowText(1), "one");
        // Shown again, the alternate screen has the new size.
        f.Feed(Csi("?1049h") + Csi("200;200H") + "y");
        EXPECT_EQ(f.CursorRow(), rows);
        EXPECT_EQ(f.CursorCol(), columns + 1);
        EXPECT_EQ(f.s.buf.status.size(), std::size_t(f.s.buf.lineLength));
    }
}

TEST(AlternateScreen, TheStatusLineStaysWithTheWindow) {
    EngineFixture f;
    GotoStatusLine(f.s, 1);
    WriteUnits(f.s, u"status");
    GotoRowCol(f.s, 1, 1);
    for (const char* mode : {"?1049h", "?1049l"}) {
        SCOPED_TRACE(mode);
        f.Feed(Csi(mode));
        EXPECT_EQ(CellAt(f.s, f.s.buf.totalRows, 1).ch, 's');
        EXPECT_EQ(f.display.RowText(f.s.buf.totalRows).substr(0, 6), "status");
    }
}

TEST(AlternateScreen, DecrqmAnswersForEachMode) {
    for (const char* mode : {"47", "1047", "1049"}) {
        SCOPED_TRACE(mode);
        EngineFixture f;
        f.Feed(Csi(std::string("?") + mode + "$p") + Csi(std::string("?") + mode + "h") +
               Csi(std::string("?") + mode + "$p"));
        ASSERT_EQ(f.replies.list.size(), 2u);
        EXPECT_EQ(f.replies.list[0], Csi(std::string("?") + mode + ";2$y"));
        EXPECT_EQ(f.replies.list[1], Csi(std::string("?") + mode + ";1$y"));
    }
}

TEST(AlternateScreen, WithoutMemoryTheNormalScreenStays) {
    EngineFixture f;
    f.Feed("abc");
    f.s.memoryProbe = [](std::size_t) { return false; };
    f.Feed(Csi("?1049h") + "x");
    EXPECT_FALSE(f.s.alternateShown);
    EXPECT_EQ(f.Row(1), "abcx");
}

}  // namespace
