#include <gtest/gtest.h>

#include <string>

#include "engine/screen_buffer.h"
#include "screen_fixture.h"

namespace qw::engine {
namespace {

using testing::ScreenFixture;

void ExpectRingHoldsTheScreen(const Screen& s) {
    EXPECT_GE(s.buf.totalLines, s.buf.totalRows + 1);
    EXPECT_LE(std::size_t(s.buf.totalLines) * std::size_t(s.buf.lineLength), s.buf.cells.size());
    EXPECT_EQ(s.buf.status.size(), std::size_t(s.buf.lineLength));
}

TEST(ScreenSize, WideLinesWithTheDefaultMemory) {
    ScreenFixture a;
    ASSERT_TRUE(SetLineLength(a.s, 132));
    EXPECT_EQ(a.s.buf.totalLines, 496);
    ScreenFixture b;
    ASSERT_TRUE(SetScreenSize(b.s, "132"));
    EXPECT_EQ(b.s.buf.totalLines, 496);
    EXPECT_EQ(b.s.buf.columns, 132);
    EXPECT_EQ(b.s.buf.lineLength, 132);
    EXPECT_EQ(b.display.Columns(), 132);
    EXPECT_EQ(b.s.buf.rows, 24);
}

TEST(ScreenSize, BadSizeTextIsRefusedAndChangesNothing) {
    for (const char* text : {"79", "256x24", "300X30", "abc", "80x", "x24", "100", "", "80x2a", "-80x24",
                             "99999999999x5"}) {
        ScreenFixture f;
        f.At(3, 3, "kept");
        EXPECT_FALSE(SetScreenSize(f.s, text)) << text;
        EXPECT_EQ(f.s.buf.columns, 80) << text;
        EXPECT_EQ(f.s.buf.rows, 24) << text;
        EXPECT_EQ(f.Row(3), "  kept") << text;
    }
    ScreenFixture f;
    EXPECT_FALSE(SetLineLength(f.s, 79));
    EXPECT_FALSE(SetLineLength(f.s, 256));
    ASSERT_TRUE(SetScreenSize(f.s, "100x24"));
    EXPECT_FALSE(SetLineLength(f.s, 90));  // shorter than the window
}

TEST(ScreenSize, RowsAreClampedAndTheRingGrowsToHoldThem) {
    struct Case {
        std::size_t memory;
        const char* text;
        int columns, rows;
    };
    for (Case c : {Case{0, "80x999", 80, kMaxRows}, Case{0, "80X0", 80, 1},
                   Case{kMinScreenMemory, "255x60", 255, 60}, Case{kMinScreenMemory, "132x 50", 132, 50}}) {
        ScreenFixture f(c.memory);
        ASSERT_TRUE(SetScreenSize(f.s, c.text)) << c.text;
        EXPECT_EQ(f.s.buf.columns, c.columns) << c.text;
        EXPECT_EQ(f.s.buf.rows, c.rows) << c.text;
        EXPECT_EQ(f.s.term.bottomMargin, c.rows) << c.text;
        EXPECT_EQ(f.display.Rows(), c.rows + 1) << c.text;
        ExpectRingHoldsTheScreen(f.s);
        // Scroll round the whole ring more than once; nothing may leave it.
        for (int i = 0; i < 3 * f.s.buf.totalLines; ++i) {
            f.At(c.rows, 1, std::string(std::size_t(c.columns), 'w'));
            LineFeed(f.s);
        }
        if (c.rows > 1) {
            EXPECT_EQ(f.Row(c.rows - 1), std::string(std::size_t(c.columns), 'w')) << c.text;
        }
    }
}

TEST(ScreenSize, RelayoutKeepsTheScreenAndTheNewestReviewLines) {
    ScreenFixture f;
    for (int i = 1; i <= 40; ++i) {
        f.At(24, 1, "line " + std::to_string(i) + std::string(70, '.') + "END");
        LineFeed(f.s);
    }
    f.At(5, 1, "here");
    std::string row10 = f.Row(10);
    ASSERT_TRUE(SetLineLength(f.s, 200));
    EXPECT_EQ(f.Row(10), row10);
    EXPECT_EQ(f.Row(5).substr(0, 4), "here");
    // The newest review line sits right above row 1.
    auto reviewText = [&](int back) {
        const auto& b = f.s.buf;
        std::size_t at = std::size_t(RingLine(b, 1 - back)) * std::size_t(b.lineLength);
        std::string out;
        for (int c = 0; c < 7; ++c) out += char(b.cells[at + std::size_t(c)].ch);
        return out;
    };
    EXPECT_EQ(reviewText(1), "line 17");
    ASSERT_TRUE(SetLineLength(f.s, 80));
    EXPECT_EQ(f.Row(10), row10);
    EXPECT_EQ(reviewText(1), "line 17");
    ExpectRingHoldsTheScreen(f.s);
    for (int r = 1; r <= 24; ++r) EXPECT_EQ(f.Shown(r), f.Row(r)) << r;
}

TEST(ScreenSize, GrowingAndShrinkingTheRows) {
    ScreenFixture f;
    for (int i = 1; i <= 900; ++i) {  // the ring is full of old lines
        f.At(24, 1, "old " + std::to_string(i));
        LineFeed(f.s);
    }
    GotoRowCol(f.s, 20, 1);
    EraseLine(f.s);
    f.At(20, 5, "x");
    GotoStatusLine(f.s, 1);
    WriteWide(f.s, u"status", 0x70);
    GotoRowCol(f.s, 20, 6);
    ASSERT_TRUE(SetScreenSize(f.s, "80x30"));
    for (int r = 24; r <= 30; ++r) EXPECT_EQ(f.Row(r), "") << r;
    EXPECT_EQ(f.Row(20), "    x");
    EXPECT_EQ(f.Row(31), "");  // the status line is erased and moved
    EXPECT_EQ(f.Row(), 20);
    EXPECT_EQ(f.Col(), 6);
    ASSERT_TRUE(SetScreenSize(f.s, "80x10"));
    EXPECT_EQ(f.Row(), 10);
    EXPECT_EQ(f.s.term.bottomMargin, 10);
    EXPECT_EQ(f.display.Rows(), 11);
    f.s.term.topMargin = 4;
    f.s.term.bottomMargin = 6;
    ASSERT_TRUE(SetScreenSize(f.s, "80x10"));  // same size: margins refreshed
    EXPECT_EQ(f.s.term.bottomMargin, 10);
}

TEST(ScreenSize, NoMemoryForTheNewLayoutLeavesTheScreen) {
    ScreenFixture f;
    f.At(2, 2, "same");
    f.s.memoryProbe = [](std::size_t) { return false; };
    EXPECT_FALSE(SetScreenSize(f.s, "132x24"));
    EXPECT_FALSE(SetLineLength(f.s, 132));
    EXPECT_EQ(f.s.buf.lineLength, 80);
    EXPECT_EQ(f.s.buf.columns, 80);
    EXPECT_EQ(f.Row(2), " same");
}

TEST(ScreenPages, NewPageIsBlankAndTheFirstComesBackExactly) {
    ScreenFixture f;
    ASSERT_TRUE(SetScreenSize(f.s, "132"));
    f.At(7, 100, "page zero");
    f.s.term.attributeIndex = 4;
    f.s.term.bottomMargin = 20;
    EXPECT_EQ(SelectPage(f.s, 3), PageResult::Created);
    EXPECT_TRUE(f.s.pageSwitched);
    EXPECT_EQ(f.s.currentPage, 3);
    EXPECT_EQ(f.s.buf.columns, 80);
    EXPECT_EQ(f.display.Columns(), 80);
    EXPECT_EQ(f.Row(7), "");
    EXPECT_EQ(f.Shown(7), "");
    EXPECT_EQ(f.Row(), 1);
    EXPECT_EQ(f.Col(), 1);
    EXPECT_EQ(f.s.term.bottomMargin, 24);
    f.At(1, 1, "page three");
    EXPECT_EQ(SelectPage(f.s, 0), PageResult::Restored);
    EXPECT_EQ(f.display.Columns(), 132);
    EXPECT_EQ(f.Row(7), std::string(99, ' ') + "page zero");
    EXPECT_EQ(f.Shown(7), f.Row(7));
    EXPECT_EQ(f.Row(), 7);
    EXPECT_EQ(f.Col(), 109);
    EXPECT_EQ(f.s.term.attributeIndex, 4);
    EXPECT_EQ(f.s.term.bottomMargin, 20);
    EXPECT_EQ(SelectPage(f.s, 3), PageResult::Restored);
    EXPECT_EQ(f.Row(1), "page three");
    EXPECT_EQ(SelectPage(f.s, 3), PageResult::Same);
    EXPECT_EQ(SelectPage(f.s, 8), PageResult::Ignored);
    EXPECT_EQ(SelectPage(f.s, -1), PageResult::Ignored);
    EnterOverlay(f.s);
    EXPECT_EQ(SelectPage(f.s, 0), PageResult::Ignored);
    LeaveOverlay(f.s);
    EXPECT_EQ(f.s.currentPage, 3);
}

TEST(ScreenPages, NoMemoryForANewPageKeepsTheCurrentOne) {
    ScreenFixture f;
    f.At(1, 1, "stay");
    f.s.memoryProbe = [](std::size_t) { return false; };
    EXPECT_EQ(SelectPage(f.s, 1), PageResult::NoMemory);
    EXPECT_EQ(f.s.currentPage, 0);
    EXPECT_FALSE(f.s.pageSwitched);
    EXPECT_EQ(f.Row(1), "stay");
}

}  // namespace
}  // namespace qw::engine

namespace qw::engine {
namespace {

using testing::ScreenFixture;

TEST(ScreenPages, CopyRectWithinAndBetweenPages) {
    ScreenFixture f;
    for (int r = 1; r <= 24; ++r) f.At(r, 1, std::string(80, char('a' + r % 26)));
    ASSERT_TRUE(CopyRect(f.s, 0, Rect{2, 1, 3, 4}, 0, 10, 78));  // clipped at the line end
    EXPECT_EQ(f.Row(10).substr(76), "kccc");
    EXPECT_EQ(f.Row(11).substr(76), "lddd");
    EXPECT_EQ(f.Shown(10), f.Row(10));
    ASSERT_TRUE(CopyRect(f.s, 0, Rect{1, 1, 1, 5}, 0, 2, 3));  // overlapping source and target
    EXPECT_EQ(f.Row(2).substr(0, 8), "ccbbbbbc");

    EXPECT_EQ(SelectPage(f.s, 1), PageResult::Created);
    f.At(1, 1, "PAGE1");
    ASSERT_TRUE(CopyRect(f.s, 1, Rect{1, 1, 1, 5}, 0, 5, 5));  // into the saved page 0
    ASSERT_TRUE(CopyRect(f.s, 0, Rect{4, 1, 4, 3}, 1, 2, 1));  // from it
    EXPECT_EQ(f.Row(2), "eee");
    ASSERT_TRUE(CopyRect(f.s, 6, Rect{1, 1, 1, 3}, 1, 3, 1));  // a page never used reads blank
    EXPECT_EQ(f.Row(3), "");
    EXPECT_TRUE(CopyRect(f.s, 1, Rect{1, 1, 1, 3}, 7, 1, 1));  // and takes nothing
    EXPECT_FALSE(CopyRect(f.s, 9, Rect{1, 1, 1, 3}, 0, 1, 1));
    EXPECT_TRUE(CopyRect(f.s, 1, Rect{1, 1, 1000, 1000}, 1, 30, -5));  // nothing lands
    SelectPage(f.s, 0);
    EXPECT_EQ(f.Row(5).substr(0, 12), "ffffPAGE1fff");
}

TEST(ScreenSize, HorizontalViewport) {
    ScreenFixture f;
    ASSERT_TRUE(SetLineLength(f.s, 132));
    f.At(1, 21, "view");
    SetFirstVisibleColumn(f.s, 20);
    EXPECT_EQ(f.Shown(1), "view");
    EXPECT_EQ(f.display.cursorCol, 5);
    EXPECT_TRUE(f.display.cursorVisible);
    GotoRowCol(f.s, 1, 5);  // left of the viewport: the cursor is not shown
    EXPECT_FALSE(f.display.cursorVisible);
    SetFirstVisibleColumn(f.s, 500);
    EXPECT_EQ(f.s.buf.firstVisibleColumn, 52);
    SetFirstVisibleColumn(f.s, -1);
    EXPECT_EQ(f.s.buf.firstVisibleColumn, 0);
    EXPECT_EQ(f.Shown(1), std::string(20, ' ') + "view");
}

}  // namespace
}  // namespace qw::engine
