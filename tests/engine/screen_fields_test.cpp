#include <gtest/gtest.h>

#include <random>
#include <utility>

#include "engine/screen_buffer.h"
#include "screen_fixture.h"

namespace qw::engine {
namespace {

using testing::ScreenFixture;

// Row 2: "Name:" protected, an unprotected field, "Age:" protected.
struct FormFixture : ScreenFixture {
    FormFixture() {
        s.term.writeProtection = 2;
        At(2, 1, "Name:");
        At(2, 20, "Age:");
        s.term.writeProtection = 0;
    }
};

TEST(ScreenFields, NextUnprotectedSkipsProtectedCellsBothWays) {
    FormFixture f;
    GotoRowCol(f.s, 2, 2);
    EXPECT_TRUE(NextUnprotected(f.s, 1));
    EXPECT_EQ(f.Col(), 6);
    GotoRowCol(f.s, 2, 21);
    EXPECT_TRUE(NextUnprotected(f.s, -1));
    EXPECT_EQ(f.Col(), 19);
    GotoRowCol(f.s, 2, 7);
    EXPECT_TRUE(NextUnprotected(f.s, 1));  // already unprotected: stays
    EXPECT_EQ(f.Col(), 7);

    ScreenFixture all;
    all.s.term.writeProtection = 1;
    for (int r = 1; r <= 24; ++r) all.At(r, 1, std::string(80, '#'));
    GotoRowCol(all.s, 3, 3);
    EXPECT_FALSE(NextUnprotected(all.s, 1));
    EXPECT_EQ(all.Row(), 3);
    EXPECT_EQ(all.Col(), 3);
}

TEST(ScreenFields, EmbeddedAttributeFlowsToTheNextFieldStart) {
    ScreenFixture f;
    auto& t = f.s.term;
    f.At(4, 1, "aaaaaaaaaaaaaaaaaaaa");
    GotoRowCol(f.s, 4, 3);
    SetFieldAttribute(f.s, 4, 0);  // reverse
    EXPECT_EQ(f.Col(), 4);
    GotoRowCol(f.s, 4, 10);
    SetFieldAttribute(f.s, 8, 0);  // underline
    EXPECT_EQ(FlagsAt(f.s, 4, 3), kFieldStartFlag);
    EXPECT_EQ(CellAt(f.s, 4, 3).ch, 32);
    EXPECT_EQ(CellAt(f.s, 4, 9).attr, t.colourTable[4]);
    EXPECT_EQ(CellAt(f.s, 4, 11).attr, t.colourTable[8]);
    EXPECT_EQ(CellAt(f.s, 5, 1).attr, t.colourTable[8]);  // on to the next rows
    EXPECT_EQ(f.display.At(4, 11).attr, t.colourTable[8]);

    // Typing in the first field takes its attribute.
    t.attributeIndex = kEmbeddedAttributes;
    t.writeProtection = 3;
    f.At(4, 5, "x");
    EXPECT_EQ(CellAt(f.s, 4, 5).attr, t.colourTable[4]);

    // Writing over the second field start removes it: the reverse field
    // flows on over the written cells up to the next field start.
    GotoRowCol(f.s, 4, 15);
    SetFieldAttribute(f.s, 1, 1);  // a bold field further on
    f.At(4, 9, "yz");
    EXPECT_EQ(FlagsAt(f.s, 4, 10) & kFieldStartFlag, 0);
    for (int c = 9; c <= 14; ++c) EXPECT_EQ(CellAt(f.s, 4, c).attr, t.colourTable[4]) << c;
    EXPECT_EQ(CellAt(f.s, 4, 16).attr, t.colourTable[1]);
    EXPECT_EQ(f.display.At(4, 14).attr, t.colourTable[4]);
}

TEST(ScreenFields, ProtectedAndInvisibleFields) {
    ScreenFixture f;
    GotoRowCol(f.s, 1, 1);
    SetFieldAttribute(f.s, 32 | 16, 0);
    uint16_t attr = CellAt(f.s, 1, 2).attr;
    EXPECT_EQ(attr & 7, (attr >> 4) & 7);
    EXPECT_EQ(FlagsAt(f.s, 1, 2), kProtectedFlag);
    EXPECT_EQ(FlagsAt(f.s, 1, 1), kFieldStartFlag | kProtectedFlag);
    GotoRowCol(f.s, 2, 1);
    SetFieldAttribute(f.s, 0, 0);  // ends the protected field
    EXPECT_EQ(FlagsAt(f.s, 2, 2), 0);
    EXPECT_EQ(FlagsAt(f.s, 1, 80), kProtectedFlag);
}

TEST(ScreenFields, FieldTabGoesPastTheNextFieldStart) {
    ScreenFixture f;
    GotoRowCol(f.s, 3, 10);
    SetFieldAttribute(f.s, 32, 0);  // protected field from column 10
    GotoRowCol(f.s, 3, 30);
    SetFieldAttribute(f.s, 0, 0);  // unprotected from column 31
    GotoRowCol(f.s, 3, 2);
    FieldTab(f.s, false);
    EXPECT_EQ(f.Row(), 3);
    EXPECT_EQ(f.Col(), 31);  // the protected field is skipped
    FieldTab(f.s, true);  // next tab stop (33) is nearer than any field
    EXPECT_EQ(f.Col(), 33);
    FieldTab(f.s, false);  // round past the last row to row 1... and on to row 3
    EXPECT_EQ(f.Row(), 3);
    EXPECT_EQ(f.Col(), 31);
}

TEST(ScreenFields, FieldTabCostIsBoundedByTheLine) {
    // At 255x254 a field tab with tab stops looks at no more cells than the
    // line holds; at the line's end (no stop ahead) the first tab may search
    // the screen once to learn that it has no field, the next ones do not.
    struct Case {
        const char* what;
        bool fieldBehind;  // a field start before the cursor, then erased
        bool fieldAhead;   // a field start on the next row
    } cases[] = {
        {"no field", false, false},
        {"a field erased", true, false},
        {"a field on the next row", false, true},
    };
    const uint64_t screenCells = 255 * 254;
    for (const Case& c : cases) {
        ScreenFixture f(0, 254);
        ASSERT_TRUE(SetScreenSize(f.s, "255x254"));
        if (c.fieldBehind) {
            GotoRowCol(f.s, 1, 1);
            SetFieldAttribute(f.s, 0, 0);
            ClearScreen(f.s);
        }
        if (c.fieldAhead) {
            GotoRowCol(f.s, 3, 100);
            SetFieldAttribute(f.s, 0, 0);
        }
        GotoRowCol(f.s, 2, 1);
        for (int tab = 1; tab <= 1000; ++tab) {
            const uint64_t before = f.s.cellsSearched;
            FieldTab(f.s, true);
            const uint64_t cost = f.s.cellsSearched - before;
            if (tab == 1 || cost <= 255) continue;
            ADD_FAILURE() << c.what << ": tab " << tab << " looked at " << cost << " cells";
            break;
        }
        EXPECT_LE(f.s.cellsSearched, screenCells + 1000 * 255) << c.what;
        // The tab at the line's end goes to the field, or stays.
        EXPECT_EQ(f.Row(), c.fieldAhead ? 3 : 2) << c.what;
        EXPECT_GE(f.Col(), c.fieldAhead ? 101 : 255) << c.what;
    }
}

// The field tab as defined, cell by cell over the whole screen: where it
// leaves the cursor.
std::pair<int, int> FieldTabByDefinition(const Screen& s, bool useTabStops) {
    const int len = s.buf.lineLength, count = s.buf.rows * len;
    const int col = std::min(s.term.cursorCol, len);
    const int start = (s.term.cursorRow - 1) * len + col - 1;
    auto flags = [&](int d) {
        const int p = (start + d) % count;
        return FlagsAt(s, p / len + 1, p % len + 1);
    };
    int best = -1, i = 1;
    while (i < count && !(flags(i) & kFieldStartFlag)) ++i;
    for (; i < count; ++i)
        if (!(flags(i) & (kFieldStartFlag | kProtectedFlag))) {
            best = i;
            break;
        }
    const int tab = NextTabStop(s.term.tabs, col, len);
    if (useTabStops && tab > col && (best < 0 || tab - col < best)) best = tab - col;
    if (best <= 0) return {s.term.cursorRow, s.term.cursorCol};
    const int p = (start + best) % count;
    return {p / len + 1, p % len + 1};
}

TEST(ScreenFields, FieldTabAgreesWithItsDefinitionWhateverMovesTheLines) {
    // Field starts made, scrolled through a small ring, moved by line and
    // character editing, erased, saved and restored, copied, and the line
    // length changed: after each step a tab from anywhere lands where the
    // definition says.
    ScreenFixture f(kMinScreenMemory);
    std::mt19937 random(18);
    auto pick = [&](int n) { return int(random() % unsigned(n)) + 1; };
    for (int step = 0; step < 3000; ++step) {
        Screen& s = f.s;
        GotoRowCol(s, pick(s.buf.rows), pick(s.buf.lineLength));
        switch (pick(11)) {
        case 1: case 2: SetFieldAttribute(s, pick(2) == 1 ? 32 : 0, 0); break;
        case 3: GotoRowCol(s, s.buf.rows, 1); LineFeed(s); break;
        case 4: InsertLines(s, pick(3)); break;
        case 5: DeleteLines(s, pick(3)); break;
        case 6: pick(8) == 1 ? ClearScreen(s) : EraseToLineEnd(s); break;
        case 7: pick(2) == 1 ? InsertChars(s, pick(4)) : DeleteChars(s, pick(4)); break;
        case 8: f.Put("text"); break;
        case 9:
            if (!RestoreRect(s)) SaveRect(s, Rect{1, 1, pick(s.buf.rows), pick(s.buf.lineLength)});
            break;
        case 10: ASSERT_TRUE(SetLineLength(s, s.buf.lineLength == 80 ? 132 : 80)); break;
        case 11: CopyRect(s, 0, Rect{pick(4), pick(8), pick(24), pick(80)}, 0, pick(s.buf.rows), pick(40)); break;
        }
        GotoRowCol(s, pick(s.buf.rows), pick(s.buf.lineLength));
        const bool useTabStops = pick(2) == 1;
        const std::pair<int, int> want = FieldTabByDefinition(s, useTabStops);
        FieldTab(s, useTabStops);
        ASSERT_EQ(std::make_pair(f.Row(), f.Col()), want) << "step " << step;
    }
}

TEST(ScreenFields, ProtectedLineAndCharacterEditing) {
    ScreenFixture f;
    for (int r = 1; r <= 8; ++r) f.At(r, 1, std::to_string(r));
    f.s.term.writeProtection = 1;
    f.At(6, 10, "P");
    f.s.term.writeProtection = 0;
    GotoRowCol(f.s, 3, 1);
    InsertLinesProtected(f.s, 5);
    EXPECT_EQ(f.Row(3), "");
    EXPECT_EQ(f.Row(5), "");
    EXPECT_EQ(f.Row(6).substr(0, 1), "6");  // the protected row stays
    EXPECT_EQ(f.Row(7), "7");
    DeleteLinesProtected(f.s, 1);
    EXPECT_EQ(f.Row(5), "");
    EXPECT_EQ(f.Row(6).substr(9, 1), "P");

    f.At(10, 1, "abcdefgh");
    GotoRowCol(f.s, 10, 5);
    SetFieldAttribute(f.s, 0, 1);  // field start at column 5
    GotoRowCol(f.s, 10, 2);
    InsertCharsProtected(f.s, 2);
    EXPECT_EQ(f.Row(10), "a  b fgh");
    DeleteCharsProtected(f.s, 1);
    EXPECT_EQ(f.Row(10), "a b  fgh");
}

TEST(ScreenRects, FillSaveRestore) {
    ScreenFixture f;
    for (int r = 1; r <= 24; ++r) f.At(r, 1, std::string(80, char('a' + r % 26)));
    Rect r{5, 10, 7, 20};
    ASSERT_TRUE(SaveRect(f.s, r));
    FillRect(f.s, r, Cell{'#', 0x1F});
    EXPECT_EQ(f.Row(6).substr(8, 14), "g" + std::string(11, '#') + "gg");
    EXPECT_EQ(f.Shown(6), f.Row(6));
    ASSERT_TRUE(SaveRect(f.s, Rect{6, 1, 6, 500}));  // clipped to the line
    FillRect(f.s, Rect{-3, -3, 100, 500}, Cell{'.', 0});
    EXPECT_EQ(f.Row(24), std::string(80, '.'));
    EXPECT_TRUE(RestoreRect(f.s));
    EXPECT_EQ(f.Row(6).substr(8, 14), "g" + std::string(11, '#') + "gg");
    EXPECT_TRUE(RestoreRect(f.s));
    EXPECT_EQ(f.Row(6), std::string(80, 'g'));
    EXPECT_EQ(f.Row(5).substr(0, 22), std::string(9, '.') + std::string(11, 'f') + "..");
    EXPECT_FALSE(RestoreRect(f.s));
    EXPECT_FALSE(SaveRect(f.s, Rect{5, 5, 4, 4}));  // empty
    FillRect(f.s, Rect{1, 1, 1, 1}, Cell{0x2588, 0});  // line glyphs are stored as such here too
    EXPECT_EQ(CellAt(f.s, 1, 1).ch, 0xE688);
    for (int i = 0; i < kMaxSavedRects; ++i) EXPECT_TRUE(SaveRect(f.s, r));
    EXPECT_FALSE(SaveRect(f.s, r));
}

TEST(ScreenOverlay, TheHostScreenComesBackWhole) {
    ScreenFixture f;
    f.At(1, 1, "host text");
    f.s.term.topMargin = 3;
    f.s.term.bottomMargin = 20;
    int top = f.s.buf.topLine;
    EnterOverlay(f.s);
    MessageState m = SaveMessageState(f.s);
    f.s.term.topMargin = 1;
    f.s.term.bottomMargin = 24;
    ClearScreen(f.s);
    WriteString(f.s, "HELP\r\n");
    for (int i = 0; i < 30; ++i) WriteString(f.s, "more\r\n");
    EXPECT_EQ(f.Shown(24), "");
    EXPECT_EQ(f.Shown(23), "more");
    RestoreMessageState(f.s, m);
    LeaveOverlay(f.s);
    EXPECT_FALSE(f.s.overlay);
    EXPECT_EQ(f.Row(1), "host text");
    EXPECT_EQ(f.Shown(1), "host text");
    EXPECT_EQ(f.Shown(23), "");
    EXPECT_EQ(f.s.buf.topLine, top);
    EXPECT_EQ(f.s.term.topMargin, 3);
    EXPECT_EQ(f.s.term.bottomMargin, 20);
    EXPECT_EQ(f.Row(), 1);
    EXPECT_EQ(f.Col(), 10);
}

}  // namespace
}  // namespace qw::engine
