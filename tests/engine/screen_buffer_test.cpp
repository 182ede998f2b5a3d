#include "engine/screen_buffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "screen_fixture.h"

namespace qw::engine {
namespace {

using testing::ScreenFixture;

// ---- memory and addressing -------------------------------------------------

TEST(ScreenMemory, DefaultSizeHoldsTheReviewLines) {
    ScreenFixture f;
    EXPECT_EQ(f.s.buf.memorySize, 819u * 320u);
    EXPECT_EQ(f.s.buf.totalLines, 819);
    EXPECT_EQ(f.s.buf.rows, 24);
    EXPECT_EQ(f.s.buf.totalRows, 25);
    EXPECT_EQ(f.display.Columns(), 80);
    EXPECT_EQ(f.display.Rows(), 25);
    EXPECT_EQ(CellAt(f.s, 1, 1), (Cell{32, kDefaultColourTable[0]}));
}

TEST(ScreenMemory, SmallRequestsAreRaisedToTheMinimum) {
    ScreenFixture f(1000);
    EXPECT_EQ(f.s.buf.memorySize, kMinScreenMemory);
    EXPECT_EQ(f.s.buf.totalLines, int(kMinScreenMemory / 4 / 80));
}

TEST(ScreenMemory, FailedAllocationRetriesAtFourFifths) {
    ScreenFixture f;
    std::vector<std::size_t> asked;
    f.s.memoryProbe = [&](std::size_t bytes) {
        asked.push_back(bytes);
        return bytes <= 100000;
    };
    ASSERT_TRUE(f.Init(262080));
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked[0], 262080u);
    EXPECT_EQ(asked[1], 262080u / 5 * 4);
    EXPECT_EQ(f.s.buf.memorySize, asked.back());
    EXPECT_LE(f.s.buf.memorySize, 100000u);
    EXPECT_EQ(f.s.buf.totalLines, int(f.s.buf.memorySize / 4 / 80));
}

TEST(ScreenMemory, NoMemoryAtAllIsReportedToTheCaller) {
    ScreenFixture f;
    f.Put("kept");
    std::size_t smallest = SIZE_MAX;
    f.s.memoryProbe = [&](std::size_t bytes) {
        smallest = std::min(smallest, bytes);
        return false;
    };
    EXPECT_FALSE(f.Init(0));
    EXPECT_GT(smallest, kLastResortMemory);
    EXPECT_STREQ(kInsufficientMemoryText, "INSUFFICIENT MEMORY");
    EXPECT_EQ(kInsufficientMemoryExitCode, 1);
    EXPECT_EQ(f.Row(1), "kept");  // the previous screen is untouched
}

TEST(ScreenMemory, RingLineIsReducedModuloTotalLines) {
    ScreenBuffer b;
    b.totalLines = 30;
    b.topLine = 29;
    EXPECT_EQ(RingLine(b, 1), 29);
    EXPECT_EQ(RingLine(b, 2), 0);
    EXPECT_EQ(RingLine(b, 95), 3);   // more than one turn of the ring
    EXPECT_EQ(RingLine(b, -40), 18);
}

TEST(ScreenMemory, CellAtOutsideTheScreenIsBlank) {
    ScreenFixture f;
    f.Put("x");
    EXPECT_EQ(CellAt(f.s, 0, 1).ch, 32);
    EXPECT_EQ(CellAt(f.s, 26, 1).ch, 32);
    EXPECT_EQ(CellAt(f.s, 1, 0).ch, 32);
    EXPECT_EQ(CellAt(f.s, 1, 81).ch, 32);
    EXPECT_EQ(CellAt(f.s, 1, 1).ch, 'x');
}

// ---- writing -----------------------------------------------------------------

TEST(ScreenWrite, LastColumnLeavesAPendingWrapThatCrCancels) {
    ScreenFixture f;
    f.At(3, 79, "ab");
    EXPECT_EQ(f.Col(), 81);
    EXPECT_EQ(f.Row(), 3);
    CarriageReturn(f.s);
    f.Put("X");
    EXPECT_EQ(f.Row(3).substr(0, 1), "X");
    EXPECT_EQ(f.Row(4), "");

    f.At(5, 80, "c");
    f.Put("d");  // wraps first
    EXPECT_EQ(f.Row(), 6);
    EXPECT_EQ(f.Row(6), "d");
    EXPECT_EQ(f.Col(), 2);
}

TEST(ScreenWrite, NoWrapKeepsOverwritingTheLastColumn) {
    ScreenFixture f;
    f.s.term.wrapMode = WrapMode::NoWrap;
    f.At(2, 75, "0123456789");
    EXPECT_EQ(f.Row(2), std::string(74, ' ') + "012349");
    EXPECT_EQ(f.Col(), 80);
    f.Put("Z");
    EXPECT_EQ(f.Row(2).back(), 'Z');
    EXPECT_EQ(f.Row(3), "");
}

TEST(ScreenWrite, ALongRunWrapsAcrossLines) {
    ScreenFixture f;
    f.At(24, 1, std::string(170, 'q'));
    EXPECT_EQ(f.Row(22), std::string(80, 'q'));
    EXPECT_EQ(f.Row(23), std::string(80, 'q'));
    EXPECT_EQ(f.Row(24), std::string(10, 'q'));
    EXPECT_EQ(f.Col(), 11);
}

TEST(ScreenWrite, CodePagesAndLineGlyphs) {
    ScreenFixture f;
    const uint8_t bytes[] = {0x80, 'A', 0xE9};
    WriteRun(f.s, bytes, kWindowsLatin1CodePage);
    EXPECT_EQ(CellAt(f.s, 1, 1).ch, 0x20AC);
    EXPECT_EQ(CellAt(f.s, 1, 2).ch, 'A');
    EXPECT_EQ(CellAt(f.s, 1, 3).ch, 0xE9);
    WriteRun(f.s, bytes, kPrivateGlyphCodePage);
    EXPECT_EQ(CellAt(f.s, 1, 4).ch, 0xE780);
    EXPECT_EQ(CellAt(f.s, 1, 6).ch, 0xE7E9);

    // A decoder that turns every byte into a double horizontal line.
    f.s.decoder = [](int cp, uint8_t, uint16_t& out) {
        out = 0x2550;
        return cp == 437;
    };
    WriteRun(f.s, bytes, 437);
    EXPECT_EQ(CellAt(f.s, 1, 7).ch, 0xE650);
    WriteUnits(f.s, u"\u2593\u2502\u2501");
    EXPECT_EQ(CellAt(f.s, 1, 10).ch, 0x2593);  // no built-in glyph
    EXPECT_EQ(CellAt(f.s, 1, 11).ch, 0xE602);
    EXPECT_EQ(CellAt(f.s, 1, 12).ch, 0x2501);
}

TEST(ScreenWrite, WriteProtectionSetsFlags) {
    ScreenFixture f;
    struct Case {
        uint8_t protection, oldFlags, expected;
    };
    for (Case c : {Case{0, 1, 0}, Case{1, 0, 1}, Case{2, 0, 1}, Case{3, 1, 1}, Case{3, 0, 0}}) {
        f.s.buf.flags[0] = c.oldFlags;
        f.s.term.writeProtection = c.protection;
        f.At(1, 1, "p");
        EXPECT_EQ(FlagsAt(f.s, 1, 1), c.expected | kWrittenFlag) << int(c.protection);
    }
}

TEST(ScreenWrite, AttributeResolution) {
    ScreenFixture f;
    auto& t = f.s.term;
    t.attributeIndex = 4;
    f.At(1, 1, "r");
    EXPECT_EQ(CellAt(f.s, 1, 1).attr, t.colourTable[4]);
    t.writeProtection = 1;  // the protect-field bit (bold) is added
    f.Put("p");
    EXPECT_EQ(CellAt(f.s, 1, 2).attr, t.colourTable[5]);
    t.writeProtection = 0;
    t.attributeIndex = kExplicitColour;
    t.explicitColour = 0x1E;
    f.Put("e");
    EXPECT_EQ(CellAt(f.s, 1, 3).attr, 0x1E);
    t.attributeIndex = kEmbeddedAttributes;
    GotoStatusLine(f.s, 1);
    f.Put("s");
    EXPECT_EQ(CellAt(f.s, 25, 1), (Cell{'s', t.reverseColour}));
    EXPECT_EQ(f.Shown(25).substr(0, 1), "s");
}

TEST(ScreenWrite, LocalWriterControls) {
    ScreenFixture f;
    WriteString(f.s, "ab\rc\nd");
    EXPECT_EQ(f.Row(1), "cb");
    EXPECT_EQ(f.Row(2), " d");
    WriteString(f.s, "\x01\x1A");  // home, then up from row 1 goes to the last row
    EXPECT_EQ(f.Row(), 24);
    WriteString(f.s, "\x01\x08");  // left at column 1 stays on row 1
    EXPECT_EQ(f.Row(), 1);
    GotoRowCol(f.s, 2, 1);
    WriteChar(f.s, 8);  // to the last column of the previous row
    EXPECT_EQ(f.Row(), 1);
    EXPECT_EQ(f.Col(), 80);
    WriteChar(f.s, 127);
    EXPECT_EQ(CellAt(f.s, 1, 80).ch, '~');
    EXPECT_EQ(f.Row(), 2);  // past the last column: column 1 and a line feed
    EXPECT_EQ(f.Col(), 1);
    f.s.config.backspaceKey = 127;
    WriteString(f.s, "xy\x7f");
    EXPECT_EQ(f.Col(), 2);
    WriteString(f.s, "\x0c");
    EXPECT_EQ(f.Row(1), "");
    EXPECT_EQ(f.Row(), 1);
}

TEST(ScreenWrite, WriteWideWrapsOnTheSameRow) {
    ScreenFixture f;
    GotoStatusLine(f.s, 78);
    WriteWide(f.s, u"WXYZ", 0x4F);
    EXPECT_EQ(CellAt(f.s, 25, 78), (Cell{'W', 0x4F}));
    EXPECT_EQ(CellAt(f.s, 25, 80).ch, 'Y');
    EXPECT_EQ(CellAt(f.s, 25, 1).ch, 'Z');
    EXPECT_EQ(f.Row(), 25);
    EXPECT_EQ(f.Shown(25).substr(0, 1), "Z");
}

// ---- cursor, line feed and scrolling ----------------------------------------

TEST(ScreenCursor, GotoClipsToTheScreen) {
    ScreenFixture f;
    GotoRowCol(f.s, 99, 500);
    EXPECT_EQ(f.Row(), 24);
    EXPECT_EQ(f.Col(), 80);
    GotoRowCol(f.s, INT_MIN, -5);
    EXPECT_EQ(f.Row(), 1);
    EXPECT_EQ(f.Col(), 1);
}

TEST(ScreenScroll, FullScreenLineFeedFeedsTheReviewBuffer) {
    ScreenFixture f;
    f.At(1, 1, "top");
    f.At(24, 1, "bottom");
    int oldTop = f.s.buf.topLine;
    LineFeed(f.s);
    EXPECT_EQ(f.Row(23), "bottom");
    EXPECT_EQ(f.Row(24), "");
    EXPECT_EQ(f.Row(1), "");
    // The old top line is now the newest review line: one row above row 1.
    EXPECT_EQ(RingLine(f.s.buf, 0), oldTop);
    EXPECT_EQ(f.s.buf.cells[std::size_t(oldTop) * 80].ch, 't');
    EXPECT_EQ(f.Shown(23), "bottom");
    EXPECT_EQ(f.Shown(24), "");
}

TEST(ScreenScroll, PartialRegionLineFeedDeletesTheTopMarginLine) {
    ScreenFixture f;
    for (int r = 1; r <= 24; ++r) f.At(r, 1, std::to_string(r));
    f.s.term.topMargin = 5;
    f.s.term.bottomMargin = 10;
    int oldTop = f.s.buf.topLine;
    GotoRowCol(f.s, 10, 1);
    LineFeed(f.s);
    EXPECT_EQ(f.s.buf.topLine, oldTop);
    EXPECT_EQ(f.Row(4), "4");
    EXPECT_EQ(f.Row(5), "6");
    EXPECT_EQ(f.Row(9), "10");
    EXPECT_EQ(f.Row(10), "");
    EXPECT_EQ(f.Row(11), "11");
    for (int r = 1; r <= 24; ++r) EXPECT_EQ(f.Shown(r), f.Row(r)) << r;
}

TEST(ScreenScroll, LineFeedWithoutScrolling) {
    ScreenFixture f;
    f.At(24, 1, "last");
    f.s.term.scrollingAllowed = false;
    LineFeed(f.s);
    EXPECT_EQ(f.Row(), 1);
    EXPECT_EQ(f.Row(24), "last");
    f.s.term.scrollingAllowed = true;
    f.s.term.protectMode = 2;  // block mode: no scrolling, the cursor stays
    GotoRowCol(f.s, 24, 1);
    LineFeed(f.s);
    EXPECT_EQ(f.Row(), 24);
    EXPECT_EQ(f.Row(24), "last");
    // Below the bottom margin the cursor stops at the last row.
    f.s.term.protectMode = 0;
    f.s.term.bottomMargin = 10;
    LineFeed(f.s);
    EXPECT_EQ(f.Row(), 24);
    EXPECT_EQ(f.Row(24), "last");
}

TEST(ScreenScroll, ReverseIndexAtTheTopMarginScrollsDown) {
    ScreenFixture f;
    f.At(1, 1, "one");
    f.At(24, 1, "gone");
    GotoRowCol(f.s, 1, 1);
    ReverseIndex(f.s);
    EXPECT_EQ(f.Row(1), "");
    EXPECT_EQ(f.Row(2), "one");
    EXPECT_EQ(f.Row(24), "");
    GotoRowCol(f.s, 5, 1);
    ReverseIndex(f.s);
    EXPECT_EQ(f.Row(), 4);
}

TEST(ScreenScroll, RegionScrollsClampHugeCounts) {
    ScreenFixture f;
    for (int r = 1; r <= 24; ++r) f.At(r, 1, std::to_string(r));
    f.s.term.topMargin = 3;
    f.s.term.bottomMargin = 6;
    ScrollRegionUp(f.s, 1);
    EXPECT_EQ(f.Row(3), "4");
    EXPECT_EQ(f.Row(6), "");
    ScrollRegionDown(f.s, INT_MAX);
    for (int r = 3; r <= 6; ++r) EXPECT_EQ(f.Row(r), "") << r;
    EXPECT_EQ(f.Row(2), "2");
    EXPECT_EQ(f.Row(7), "7");
    f.s.term.topMargin = 1;
    f.s.term.bottomMargin = 24;
    ScrollRegionUp(f.s, 1000);
    for (int r = 1; r <= 24; ++r) EXPECT_EQ(f.Row(r), "") << r;
    EXPECT_EQ(RingLine(f.s.buf, 0), 23);  // the whole screen went to review
}

TEST(ScreenScroll, ManyScrollsGoRoundTheRing) {
    ScreenFixture f(kMinScreenMemory);
    int total = f.s.buf.totalLines;
    for (int i = 0; i < 3 * total + 7; ++i) {
        f.At(24, 1, "line " + std::to_string(i));
        LineFeed(f.s);
    }
    EXPECT_EQ(f.Row(23), "line " + std::to_string(3 * total + 6));
    EXPECT_GE(f.s.buf.topLine, 0);
    EXPECT_LT(f.s.buf.topLine, total);
}

TEST(ScreenScroll, JumpScrollDefersTheWindow) {
    ScreenFixture f;
    f.s.config.jumpScroll = 100;
    f.s.bytesWaiting = 500;
    f.At(24, 1, "a");
    for (int i = 0; i < 5; ++i) LineFeed(f.s);
    EXPECT_EQ(f.display.scrolls, 0);
    EXPECT_EQ(f.Shown(24), "a");  // not yet shown
    EXPECT_EQ(f.s.pendingScrolls, 5);
    f.s.bytesWaiting = 0;
    UpdateCursor(f.s);
    EXPECT_EQ(f.s.pendingScrolls, 0);
    EXPECT_EQ(f.Shown(19), "a");
    EXPECT_EQ(f.Shown(24), "");

    // More than a screenful repaints the whole window at once.
    f.s.bytesWaiting = 500;
    for (int i = 0; i < 30; ++i) {
        f.At(24, 1, std::to_string(i));
        LineFeed(f.s);
    }
    EXPECT_LE(f.s.pendingScrolls, 24);
    f.s.bytesWaiting = 0;
    UpdateCursor(f.s);
    for (int r = 1; r <= 24; ++r) EXPECT_EQ(f.Shown(r), f.Row(r)) << r;
}

// Any mix of operations, with scrolls deferred or not, leaves the display
// image equal to the buffer once the cursor is updated.
TEST(ScreenScroll, DeferredScrollsLeaveTheImageInStep) {
    for (int jump : {0, 50, 100}) {
        ScreenFixture f;
        f.s.config.jumpScroll = jump;
        uint32_t seed = 12345;
        auto next = [&](uint32_t n) {
            seed = seed * 1103515245u + 12345u;
            return int((seed >> 8) % n);
        };
        for (int step = 0; step < 3000; ++step) {
            f.s.bytesWaiting = next(4) == 0 ? 0 : 500;
            switch (next(12)) {
                case 0: GotoRowCol(f.s, 1 + next(24), 1 + next(80)); break;
                case 1:
                case 2:
                case 3: f.Put(std::string(std::size_t(1 + next(100)), char('a' + next(26)))); break;
                case 4:
                case 5:
                case 6: LineFeed(f.s); break;
                case 7: InsertLines(f.s, 1 + next(3)); break;
                case 8: DeleteChars(f.s, 1 + next(5)); break;
                case 9: EraseToLineEnd(f.s); break;
                case 10: ReverseIndex(f.s); break;
                case 11:
                    f.s.term.topMargin = next(4) ? 1 : 1 + next(10);
                    f.s.term.bottomMargin = next(4) ? 24 : 12 + next(13);
                    break;
            }
            if (f.s.bytesWaiting > 0) continue;
            UpdateCursor(f.s);
            for (int r = 1; r <= 25; ++r) ASSERT_EQ(f.Shown(r), f.Row(r)) << "jump " << jump << " step " << step;
        }
    }
}

TEST(ScreenScroll, MediumJumpScrollShowsAFirstScrollWhenLittleWaits) {
    ScreenFixture f;
    f.s.config.jumpScroll = 50;
    f.s.bytesWaiting = 10;
    GotoRowCol(f.s, 24, 1);
    LineFeed(f.s);
    EXPECT_EQ(f.display.scrolls, 1);
    EXPECT_EQ(f.s.pendingScrolls, 0);
    f.s.bytesWaiting = 1000;
    for (int i = 0; i < 12; ++i) LineFeed(f.s);
    EXPECT_EQ(f.display.scrolls, 1);
    EXPECT_EQ(f.s.pendingScrolls, 12);
    LineFeed(f.s);  // more than half the rows: repainted
    EXPECT_EQ(f.s.pendingScrolls, 0);
}

TEST(ScreenCursor, NestingDefersTheCursorWhileBytesWait) {
    ScreenFixture f;
    {
        ScreenUpdate outer(f.s);
        f.At(5, 10, "hi");
        EXPECT_EQ(f.display.cursorRow, 1);  // inner operations end, the outer has not
    }
    EXPECT_EQ(f.display.cursorRow, 5);
    EXPECT_EQ(f.display.cursorCol, 12);
    f.s.bytesWaiting = 41;
    GotoRowCol(f.s, 7, 7);
    EXPECT_EQ(f.display.cursorRow, 5);
    EXPECT_TRUE(f.s.cursorPending);
    f.s.bytesWaiting = 0;
    UpdateCursor(f.s);
    EXPECT_EQ(f.display.cursorRow, 7);
    f.s.term.cursorVisible = false;
    UpdateCursor(f.s);
    EXPECT_FALSE(f.display.cursorVisible);
}

// ---- erasures ----------------------------------------------------------------

TEST(ScreenErase, EraseKinds) {
    struct Case {
        const char* name;
        void (*op)(Screen&);
        const char* row4;
        const char* row5;
        const char* row6;
    };
    const Case cases[] = {
        {"to line end", EraseToLineEnd, "444", "555", "666"},
        {"from line start", EraseFromLineStart, "444", "    555555", "666"},
        {"line", EraseLine, "444", "", "666"},
        {"to screen end", EraseToScreenEnd, "444", "555", ""},
        {"from screen start", EraseFromScreenStart, "", "    555555", "666"},
        {"screen", EraseScreen, "", "", ""},
    };
    for (const Case& c : cases) {
        ScreenFixture f;
        f.At(4, 1, "444");
        f.At(5, 1, "5555555555");
        f.At(6, 1, "666");
        GotoRowCol(f.s, 5, 4);
        c.op(f.s);
        EXPECT_EQ(f.Row(4), c.row4) << c.name;
        EXPECT_EQ(f.Row(5), c.row5) << c.name;
        EXPECT_EQ(f.Row(6), c.row6) << c.name;
        EXPECT_EQ(f.Row(), 5) << c.name;
        for (int r = 4; r <= 6; ++r) EXPECT_EQ(f.Shown(r), f.Row(r)) << c.name;
    }
}

TEST(ScreenErase, EraseAttributeFollowsTheSetting) {
    ScreenFixture f;
    f.s.term.attributeIndex = kExplicitColour;
    f.s.term.explicitColour = 0x2E;
    f.At(1, 1, "abc");
    GotoRowCol(f.s, 1, 1);
    EraseChars(f.s, 1);
    EXPECT_EQ(CellAt(f.s, 1, 1), (Cell{32, kDefaultColourTable[0]}));
    f.s.term.eraseUsesCurrentAttribute = true;
    EraseChars(f.s, 2);
    EXPECT_EQ(CellAt(f.s, 1, 2), (Cell{32, 0x2E}));
    EXPECT_EQ(CellAt(f.s, 1, 3).ch, 'c');
    GotoStatusLine(f.s, 1);
    EraseLine(f.s);
    EXPECT_EQ(CellAt(f.s, 25, 1).attr, f.s.term.reverseColour);
}

TEST(ScreenErase, ClearScreenIntoReview) {
    ScreenFixture f;
    f.At(1, 1, "old");
    f.s.config.clearIntoReview = true;
    GotoRowCol(f.s, 2, 2);
    ClearScreen(f.s);  // not home: a plain clear
    EXPECT_EQ(RingLine(f.s.buf, 1), 0);
    f.At(1, 1, "keep");
    GotoRowCol(f.s, 1, 1);
    ClearScreen(f.s);
    EXPECT_EQ(f.s.buf.topLine, 24);
    EXPECT_EQ(f.Row(1), "");
    EXPECT_EQ(f.s.buf.cells[0].ch, 'k');  // the old screen is review now
}

TEST(ScreenErase, ProtectedErasuresSpareProtectedCells) {
    ScreenFixture f;
    f.At(3, 1, "aa");
    f.s.term.writeProtection = 2;
    f.Put("PP");
    f.s.term.writeProtection = 0;
    f.Put("bb");
    f.At(4, 1, "cc");
    struct Case {
        int kind;
        const char* row3;
        const char* row4;
    };
    for (Case c : {Case{0, "a.PP..", "cc"}, Case{6, "a.PPbb", "cc"}, Case{3, "a.PP..", ""},
                   Case{5, "..PP..", ""}}) {
        ScreenFixture g;
        g.s = f.s;
        g.s.sink = &g.display;
        GotoRowCol(g.s, 3, 2);
        EraseUnprotected(g.s, c.kind, true, '.');
        std::string row4 = c.row4 == std::string("") ? std::string(80, '.') : std::string(c.row4);
        EXPECT_EQ(g.Row(3).substr(0, 6), c.row3) << c.kind;
        EXPECT_EQ(g.Row(4).substr(0, row4.size()), row4) << c.kind;
    }
}

// ---- lines and characters ----------------------------------------------------

TEST(ScreenLines, InsertAndDeleteWithinTheMargins) {
    ScreenFixture f;
    for (int r = 1; r <= 24; ++r) f.At(r, 1, std::to_string(r));
    f.s.term.bottomMargin = 8;
    GotoRowCol(f.s, 4, 3);
    InsertLines(f.s, 2);
    EXPECT_EQ(f.Row(3), "3");
    EXPECT_EQ(f.Row(4), "");
    EXPECT_EQ(f.Row(5), "");
    EXPECT_EQ(f.Row(6), "4");
    EXPECT_EQ(f.Row(8), "6");
    EXPECT_EQ(f.Row(9), "9");
    DeleteLines(f.s, 3);
    EXPECT_EQ(f.Row(4), "5");
    EXPECT_EQ(f.Row(5), "6");
    EXPECT_EQ(f.Row(6), "");
    EXPECT_EQ(f.Row(9), "9");
    for (int r = 1; r <= 24; ++r) EXPECT_EQ(f.Shown(r), f.Row(r)) << r;
    GotoRowCol(f.s, 12, 1);  // below the bottom margin: nothing moves
    InsertLines(f.s, 1);
    EXPECT_EQ(f.Row(12), "12");
}

TEST(ScreenLines, HugeAndOddCountsStayInsideTheLineAndTheRing) {
    struct Case {
        const char* name;
        void (*op)(Screen&, int);
    };
    const Case cases[] = {{"InsertLines", InsertLines},   {"DeleteLines", DeleteLines},
                          {"InsertChars", InsertChars},   {"DeleteChars", DeleteChars},
                          {"EraseChars", EraseChars},     {"ScrollRegionUp", ScrollRegionUp},
                          {"ScrollRegionDown", ScrollRegionDown},
                          {"ShiftScreenLeft", ShiftScreenLeft}, {"ShiftScreenRight", ShiftScreenRight},
                          {"InsertLinesProtected", InsertLinesProtected},
                          {"DeleteLinesProtected", DeleteLinesProtected},
                          {"InsertCharsProtected", InsertCharsProtected},
                          {"DeleteCharsProtected", DeleteCharsProtected}};
    for (const Case& c : cases) {
        for (int n : {INT_MAX, INT_MIN, -1, 0, 1000}) {
            ScreenFixture f;
            for (int r = 1; r <= 24; ++r) f.At(r, 1, std::string(80, char('A' + r % 26)));
            GotoRowCol(f.s, 20, 70);
            f.s.term.cursorCol = 81;  // a pending wrap as well
            c.op(f.s, n);
            for (int r = 1; r <= 24; ++r) EXPECT_EQ(f.Shown(r), f.Row(r)) << c.name << " " << n;
            EXPECT_EQ(f.Row(), 20) << c.name;
        }
    }
}

TEST(ScreenChars, InsertDeleteAndShift) {
    ScreenFixture f;
    f.At(2, 1, "abcdef");
    GotoRowCol(f.s, 2, 2);
    InsertChars(f.s, 2);
    EXPECT_EQ(f.Row(2), "a  bcdef");
    DeleteChars(f.s, 3);
    EXPECT_EQ(f.Row(2), "acdef");
    f.At(3, 78, "xyz");
    GotoRowCol(f.s, 3, 77);
    InsertChars(f.s, 2);  // the last cells fall off
    EXPECT_EQ(f.Row(3), std::string(79, ' ') + "x");
    ShiftLeft(f.s, 2, 2, 4, 1);
    EXPECT_EQ(f.Row(2), "ade f");
    ShiftRight(f.s, 2, 5, 3, 1);  // an empty range does nothing
    EXPECT_EQ(f.Row(2), "ade f");
    ShiftScreenLeft(f.s, 1);
    EXPECT_EQ(f.Row(2), "de f");
    ShiftScreenRight(f.s, 3);
    EXPECT_EQ(f.Row(2), "   de f");
    for (int r = 1; r <= 4; ++r) EXPECT_EQ(f.Shown(r), f.Row(r)) << r;
}

// ---- tab stops ---------------------------------------------------------------

TEST(ScreenTabs, ListOperations) {
    TabStops t = SettingsDefaultTabStops();
    EXPECT_EQ(NextTabStop(t, 1, 80), 9);
    EXPECT_EQ(NextTabStop(t, 73, 80), 80);
    EXPECT_EQ(PreviousTabStop(t, 9), 1);
    EXPECT_EQ(PreviousTabStop(t, 10), 9);
    SetTabStop(t, 12);
    EXPECT_EQ(NextTabStop(t, 9, 80), 12);
    SetTabStop(t, 12);  // no duplicate
    ClearTabStop(t, 12);
    EXPECT_EQ(NextTabStop(t, 9, 80), 17);
    ClearAllTabStops(t);
    EXPECT_EQ(NextTabStop(t, 5, 80), 80);
    EXPECT_EQ(PreviousTabStop(t, 5), 1);
    DefaultTabStops(t, 132);
    EXPECT_EQ(t.columns[0], 1);
    EXPECT_EQ(t.columns[16], 129);
    EXPECT_EQ(t.columns[17], 0);
    for (int c = 1; c <= 260; ++c) SetTabStop(t, c);  // a full list keeps its first 250
    EXPECT_EQ(t.columns[249], 250);
    SetTabStop(t, 0);
    SetTabStop(t, 300);
    EXPECT_EQ(t.columns[0], 1);
}

TEST(ScreenTabs, CursorTabs) {
    ScreenFixture f;
    GotoRowCol(f.s, 1, 3);
    TabForward(f.s, 2);
    EXPECT_EQ(f.Col(), 17);
    TabForward(f.s, INT_MAX);
    EXPECT_EQ(f.Col(), 80);
    TabBackward(f.s);
    EXPECT_EQ(f.Col(), 73);
    TabBackward(f.s, 100);
    EXPECT_EQ(f.Col(), 1);
}

// Printable ASCII written in bulk ends as the same screen as the same bytes
// through the code page, from states where the writer must take care.
TEST(ScreenWrite, AsciiRunsMatchTheCodePagePath) {
    struct Case {
        const char* name;
        void (*setup)(Screen&);
        const char* text;
    } cases[] = {
        {"plain", [](Screen&) {}, "hello, world"},
        {"pending wrap", [](Screen& s) { GotoRowCol(s, 3, 80); s.term.cursorCol = 81; }, "next line"},
        {"from the last column", [](Screen& s) { GotoRowCol(s, 3, 80); }, "wraps here"},
        {"longer than a row", [](Screen& s) { GotoRowCol(s, 24, 70); },
         "0123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890123456789"},
        {"no wrap", [](Screen& s) { GotoRowCol(s, 2, 77); s.term.wrapMode = WrapMode::NoWrap; }, "abcdefgh"},
        {"protected, kept", [](Screen& s) {
             s.buf.flags[2] = kProtectedFlag;
             s.term.writeProtection = 3;
         }, "keep"},
        {"protect on", [](Screen& s) { s.term.writeProtection = 1; s.term.protectFieldBits = 1; }, "bold"},
        {"embedded attributes", [](Screen& s) {
             GotoRowCol(s, 5, 10);
             SetFieldAttribute(s, 4, 0);
             GotoRowCol(s, 5, 20);
             SetFieldAttribute(s, 1, 0);
             GotoRowCol(s, 5, 11);
             s.term.attributeIndex = kEmbeddedAttributes;
         }, "across the field start"},
        {"explicit colour", [](Screen& s) { s.term.attributeIndex = kExplicitColour; s.term.explicitColour = 0x1E; }, "c"},
        {"status line", [](Screen& s) { GotoStatusLine(s, 75); }, "status text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenFixture bulk, cells;
        c.setup(bulk.s);
        c.setup(cells.s);
        const std::string_view text = c.text;
        const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        WriteAscii(bulk.s, bytes);
        WriteRun(cells.s, bytes, kWindowsLatin1CodePage);
        EXPECT_EQ(bulk.Row(), cells.Row());
        EXPECT_EQ(bulk.Col(), cells.Col());
        EXPECT_TRUE(bulk.s.buf.cells == cells.s.buf.cells);
        EXPECT_TRUE(bulk.s.buf.flags == cells.s.buf.flags);
        EXPECT_TRUE(bulk.s.buf.status == cells.s.buf.status);
        for (int r = 1; r <= bulk.s.buf.totalRows; ++r) EXPECT_EQ(bulk.Shown(r), cells.Shown(r)) << r;
    }
}

}  // namespace
}  // namespace qw::engine
