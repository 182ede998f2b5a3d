// Characters two cells wide through writing, wrapping and every edit.
#include <gtest/gtest.h>

#include "charset/charset_state.h"
#include "charset/composition.h"
#include "text/supplementary.h"
#include "engine/host_charset.h"
#include "engine_fixture.h"

using namespace qw::engine;
using namespace qw::engine::testing;

namespace {

// A UTF-8 screen, 80 columns.
struct WideFixture {
    qw::charset::CharsetState cs;
    EngineFixture f;
    explicit WideFixture(std::string_view type = "VT220") : f(type) {
        UseHostCharset(f.in, cs, kSetLatin1, qw::charset::kIso);
        f.Feed(Esc("%G"));
    }
};

// Cells first..last of a row: W the left half of a wide character, '.' its
// right half, else the character itself (ASCII here).
std::string Layout(const Screen& s, int row, int first, int last) {
    std::string out;
    for (int c = first; c <= last; ++c) {
        const Cell cell = CellAt(s, row, c);
        if (qw::platform::IsWideLead(cell)) out += 'W';
        else if (qw::platform::IsWideTail(cell)) out += '.';
        else out += cell.ch < 128 ? char(cell.ch) : '?';
    }
    return out;
}

TEST(WideCharacters, WritingWrappingAndEditing) {
    const std::string zhong = "\xe4\xb8\xad", wen = "\xe6\x96\x87", zi = "\xe5\xad\x97";
    struct Case {
        const char* what;
        std::string bytes;
        int row, first, last;
        const char* layout;
        int cursorCol = 0;  // 0: not checked
    } cases[] = {
        {"two cells, the cursor after them", "a" + zhong + "b", 1, 1, 5, "aW.b ", 5},
        {"fits the last two columns", Esc("[1;79H") + zhong, 1, 79, 80, "W.", 81},
        {"one column left: wraps whole", Esc("[1;80H") + zhong, 1, 80, 80, " "},
        {"the wrapped character", Esc("[1;80H") + zhong, 2, 1, 3, "W. ", 3},
        {"without wrap: the last two columns", Esc("[?7l") + Esc("[1;80H") + zhong, 1, 78, 80, " W.", 80},
        {"without wrap: the next one over its right half", Esc("[?7l") + Esc("[1;80H") + zhong + "x", 1, 78, 80, "  x"},
        {"over the left half", zhong + Esc("[1;1H") + "x", 1, 1, 3, "x  "},
        {"over the right half", zhong + Esc("[1;2H") + "x", 1, 1, 3, " x "},
        {"wide over two halves", zhong + wen + Esc("[1;2H") + zi, 1, 1, 5, " W.  "},
        {"ECH on a right half", zhong + wen + Esc("[1;2H") + Esc("[1X"), 1, 1, 4, "  W."},
        {"EL from a right half", "ab" + zhong + Esc("[1;4H") + Esc("[K"), 1, 1, 4, "ab  "},
        {"EL to a left half", zhong + wen + Esc("[1;3H") + Esc("[1K"), 1, 1, 4, "    "},
        {"ICH on a right half", "a" + zhong + "b" + Esc("[1;3H") + Esc("[@"), 1, 1, 5, "a   b"},
        {"ICH on a left half moves the pair", "a" + zhong + "b" + Esc("[1;2H") + Esc("[@"), 1, 1, 5, "a W.b"},
        {"ICH moves a pair to the end", Esc("[1;78H") + zhong + Esc("[1;1H") + Esc("[@"), 1, 78, 80, " W."},
        {"ICH pushes a right half out", Esc("[1;79H") + zhong + Esc("[1;1H") + Esc("[@"), 1, 79, 80, "  "},
        {"DCH on a left half", "a" + zhong + "b" + Esc("[1;2H") + Esc("[P"), 1, 1, 4, "a b "},
        {"DCH on a right half", "a" + zhong + "b" + Esc("[1;3H") + Esc("[P"), 1, 1, 4, "a b "},
        {"DCH moves a pair", "ab" + zhong + Esc("[1;1H") + Esc("[P"), 1, 1, 4, "bW. "},
        {"a run wraps at the one that no longer fits", Esc("[1;76H") + zhong + wen + zi, 1, 76, 80, "W.W. "},
        {"the run's wrapped character", Esc("[1;76H") + zhong + wen + zi, 2, 1, 3, "W. ", 3},
        {"a run without wrap ends in the last two columns", Esc("[?7l") + Esc("[1;77H") + zhong + wen + zi, 1, 77, 80,
         "W.W.", 80},
        {"narrow and wide together to the last column", Esc("[1;75H") + "a" + zhong + "b" + wen, 1, 75, 80, "aW.bW.",
         81},
        {"narrow and wide together: the wide one that no longer fits wraps", Esc("[1;77H") + "a" + zhong + "b" + wen, 1,
         77, 80, "aW.b"},
        {"narrow and wide together: the wrapped one", Esc("[1;77H") + "a" + zhong + "b" + wen, 2, 1, 3, "W. ", 3},
        {"narrow and wide together without wrap", Esc("[?7l") + Esc("[1;76H") + "a" + zhong + "b" + wen, 1, 76, 80,
         "aW.W.", 80},
        {"a mark between narrow and wide ones", "a" + zhong + "e\xcc\x81" + wen + "x", 1, 1, 7, "aW.?W.x", 8},
        {"a run from a right half", zhong + wen + Esc("[1;2H") + zi + zhong, 1, 1, 6, " W.W. ", 6},
        {"insert mode makes room for both cells", "ab" + Esc("[4h") + Esc("[1;1H") + zhong, 1, 1, 4, "W.ab"},
        {"fullwidth forms are wide", "\xef\xbc\xa1", 1, 1, 2, "W."},
        {"ambiguous ones are not", "\xc2\xa7" "x", 1, 1, 2, "?x"},
        {"an emoji beyond U+FFFF", "a\xf0\x9f\x98\x80" "b", 1, 1, 4, "aW.b", 5},
        {"a CJK ideograph of extension B", "\xf0\xa0\x80\x80", 1, 1, 3, "W. ", 3},
        {"a narrow one beyond U+FFFF", "\xf0\x9d\x90\x80" "x", 1, 1, 2, "?x", 3},
        {"an emoji wraps whole", Esc("[1;80H") + "\xf0\x9f\x98\x80", 2, 1, 2, "W.", 3},
        {"a mark joins a wide character", zhong + "\xcc\x81" "x", 1, 1, 3, "W.x", 4},
        {"a mark joins an emoji", "\xf0\x9f\x98\x80\xcc\x81" "x", 1, 1, 3, "W.x", 4},
        {"a mark joins a narrow character", "e\xcc\x81" "x", 1, 1, 2, "?x", 3},
        {"a mark with nothing before it takes a cell", "\xcc\x81" "x", 1, 1, 2, "?x", 3},
        {"a mark joins the last column before the wrap", Esc("[1;80H") + "e\xcc\x81" "x", 2, 1, 1, "x", 2},
        {"insert mode makes no room for a mark", "ab" + Esc("[4h") + Esc("[1;2H") + "\xcc\x81", 1, 1, 3, "?b ", 2},
    };
    for (const Case& c : cases) {
        for (std::size_t chunk : {std::size_t(1), SIZE_MAX}) {
            SCOPED_TRACE(std::string(c.what) + (chunk == 1 ? ", byte by byte" : ""));
            WideFixture w;
            w.f.Feed(c.bytes, chunk);
            EXPECT_EQ(Layout(w.f.s, c.row, c.first, c.last), c.layout);
            if (c.cursorCol) {
                EXPECT_EQ(w.f.CursorCol(), c.cursorCol);
            }
            // The window's image holds what the buffer holds.
            for (int col = c.first; col <= c.last; ++col)
                EXPECT_EQ(w.f.display.At(c.row, col), CellAt(w.f.s, c.row, col)) << col;
        }
    }
}

// The rectangle operations and the program's status-line writer: an edge
// through a character two cells wide leaves no half of it.
TEST(WideCharacters, RectangleEdgesAndTheStatusLineWriterPairThem) {
    const std::string zhong = "\xe4\xb8\xad", wen = "\xe6\x96\x87";
    const std::string start = "a" + zhong + wen + "b";  // a W. W. b in columns 1-6
    const std::string guarded = Esc("[1\"q");
    const std::string open = Esc("[0\"q");
    struct Case {
        const char* what;
        std::string bytes;
        const char* layout;  // columns 1-6
    } cases[] = {
        {"DECFRA through both pairs", start + Esc("[120;1;3;1;4$x"), "a xx b"},
        {"DECFRA over a whole pair", start + Esc("[120;1;2;1;3$x"), "axxW.b"},
        {"DECERA through both pairs", start + Esc("[1;3;1;4$z"), "a    b"},
        {"DECSERA through both pairs", start + Esc("[1;3;1;4${"), "a    b"},
        {"DECSERA keeps a protected pair whole",
         "a" + guarded + zhong + open + wen + "b" + Esc("[1;3;1;4${"), "aW.  b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WideFixture w("VT420");
        w.f.Feed(c.bytes);
        EXPECT_EQ(Layout(w.f.s, 1, 1, 6), c.layout);
        for (int col = 1; col <= 6; ++col) EXPECT_EQ(w.f.display.At(1, col), CellAt(w.f.s, 1, col)) << col;
    }

    struct WriterCase {
        const char* what;
        int col;
        std::u16string text;
        int first, last;
        const char* layout;
    } writes[] = {
        {"two cells each", 1, u"a\u4E2D\U0001F600b", 1, 7, "aW.W.b "},
        {"the last column left: column 1", 80, u"\u4E2D", 1, 2, "W."},
        {"over a right half", 2, u"x", 1, 4, " xW."},
    };
    for (const WriterCase& c : writes) {
        SCOPED_TRACE(c.what);
        WideFixture w;
        Screen& s = w.f.s;
        GotoStatusLine(s, 1);
        WriteWide(s, u"\u6587\u6587", 0x70);
        GotoStatusLine(s, c.col);
        WriteWide(s, c.text, 0x70);
        EXPECT_EQ(Layout(s, s.buf.totalRows, c.first, c.last), c.layout);
        if (c.col == 80) {
            EXPECT_EQ(CellAt(s, s.buf.totalRows, 80).ch, u' ');
        }
    }
    WideFixture w;
    GotoStatusLine(w.f.s, 1);
    WriteWide(w.f.s, u"\U0001F600", 0x70);
    EXPECT_EQ(qw::text::UnitCodePoint(CellAt(w.f.s, w.f.s.buf.totalRows, 1).ch), U'\U0001F600');
}

// A cell's character as text: the combinations made for the run spelled out.
std::u16string Spelled(const qw::charset::CharsetState& cs, char16_t unit) {
    std::u16string out;
    if (unit < 0xE800 || unit > 0xEFFF) {
        qw::text::AppendUnit(out, unit);
        return out;
    }
    for (char16_t part : qw::charset::Decompose(cs, unit)) out += Spelled(cs, part);
    return out;
}

// What the cells hold: the character itself, beyond U+FFFF too, and a
// mark joined to its base.
TEST(WideCharacters, CellsKeepTheCharacterAndItsMarks) {
    struct Case {
        const char* what;
        std::string bytes;
        std::u16string text;  // of cell 1, as it is copied
        const char* row;      // row 1 as UTF-8
    } cases[] = {
        {"an emoji", "\xf0\x9f\x98\x80", u"\U0001F600", "\xf0\x9f\x98\x80"},
        {"extension B", "\xf0\xa0\x80\x80", u"\U00020000", "\xf0\xa0\x80\x80"},
        {"the precomposed form", "e\xcc\x81", u"\u00e9", "\xc3\xa9"},
        {"a wide base and its mark", "\xe4\xb8\xad\xcc\x81", u"\u4e2d\u0301", nullptr},
        {"an emoji and its mark", "\xf0\x9f\x98\x80\xcc\x81", u"\U0001F600\u0301", nullptr},
        {"two marks", "q\xcc\x81\xcc\xa3", u"q\u0301\u0323", nullptr},
    };
    for (const Case& c : cases) {
        for (std::size_t chunk : {std::size_t(1), SIZE_MAX}) {
            SCOPED_TRACE(std::string(c.what) + (chunk == 1 ? ", byte by byte" : ""));
            WideFixture w;
            w.f.Feed(c.bytes, chunk);
            EXPECT_EQ(Spelled(w.cs, CellAt(w.f.s, 1, 1).ch), c.text);
            if (c.row) {
                EXPECT_EQ(w.f.Row(1), c.row);
            }
        }
    }
}

// The rectangle checksum counts a character beyond U+FFFF by the low byte
// of its code point, as it counts every other, not by its cell's unit.
TEST(WideCharacters, ChecksumCountsTheCodePoint) {
    WideFixture w("VT420");
    w.f.Feed("\xf0\x9f\x99\x81" + Esc("[1;0;1;1;1;1*y"));  // U+1F641
    EXPECT_EQ(w.f.replies.list, std::vector<std::string>({Esc("P1!~FFBF") + Esc("\\")}));
}

TEST(WideCharacters, TextOfTheRowHasEachCharacterOnce) {
    WideFixture w;
    w.f.Feed("a\xe4\xb8\xad" "b");
    EXPECT_EQ(w.f.Row(1), "a\xe4\xb8\xad" "b");
}

}  // namespace
