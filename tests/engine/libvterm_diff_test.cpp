// The engine and libvterm fed the same host streams must show the same
// screen text and cursor, apart from the deliberate differences below.
//
// Deliberate differences (streams avoid them or the comparison allows them):
// - Insert and delete lines move the cursor to column 1 here, as the VT102
//   and later terminals do; libvterm leaves the column alone. Streams place
//   the cursor at column 1 before IL and DL.
// - A pending wrap: the engine keeps the cursor at column 81 while the wrap
//   is pending, libvterm at column 80 with a flag; columns are compared
//   with the pending wrap counted as the last column.
// - DEC Special Graphics "y" and "z" are U+2264 and U+2265 (the published
//   mapping); libvterm uses U+2A7D and U+2A7E. Compared as the same glyph.
// - Only text and the cursor are compared: colours differ in representation.
#include <gtest/gtest.h>

#include <string>

#include "engine_fixture.h"

#ifdef QW_HAVE_LIBVTERM
#include <vterm.h>
#endif

namespace {

using qw::engine::testing::EngineFixture;
using qw::engine::testing::Esc;

std::string Numbered(int rows) {
    std::string s = Esc("[H") + Esc("[2J");
    for (int r = 1; r <= rows; ++r) s += Esc("[" + std::to_string(r) + ";1H") + "line " + std::to_string(r) + " abcdefghijklmnopqrstuvwxyz";
    return s;
}

struct Stream {
    const char* name;
    std::string bytes;
};

const Stream kCorpus[] = {
    {"cursor motion", Numbered(24) + Esc("[5;10H") + "A" + Esc("[3A") + "B" + Esc("[99B") + "C" + Esc("[20D") + "D" +
                          Esc("[99C") + "E" + Esc("[0;0H") + "F" + Esc("[12G") + "G" + Esc("[7d") + "H" + Esc("[2E") +
                          "I" + Esc("[3F") + "J" + Esc("7") + Esc("[20;70H") + "K" + Esc("8") + "L" + Esc("[999;999H") + "M"},
    {"erasing", Numbered(24) + Esc("[3;10H") + Esc("[K") + Esc("[4;10H") + Esc("[1K") + Esc("[5;10H") + Esc("[2K") +
                    Esc("[6;5H") + Esc("[7X") + Esc("[12;20H") + Esc("[1J") + Esc("[20;10H") + Esc("[J")},
    {"insert and delete", Numbered(24) + Esc("[2;5H") + Esc("[3@") + "ins" + Esc("[3;5H") + Esc("[4P") + Esc("[4;1H") +
                              Esc("[2L") + Esc("[10;1H") + Esc("[3M") + Esc("[15;70H") + Esc("[20@") + Esc("[16;3H") +
                              Esc("[200P") + Esc("[20;1H") + Esc("[99L")},
    {"scrolling regions", Numbered(24) + Esc("[5;15r") + Esc("[15;1H") + "\n\n\nafter three" + Esc("[5;1H") + Esc("M") +
                              Esc("M") + "top" + Esc("[2S") + Esc("[1T") + Esc("[r") + Esc("[24;1H") + "\n\nbottom" +
                              Esc("[3;6r") + Esc("[?6h") + Esc("[1;1Horigin") + Esc("[99;1Hlast") + Esc("[?6l") + Esc("[r")},
    {"wrap", std::string(85, 'a') + "\r\n" + std::string(80, 'b') + "\rc\r\n" + std::string(80, 'd') + Esc("[A") + "e" +
                 "\r\n" + Esc("[?7l") + std::string(90, 'f') + "g\r\n" + Esc("[?7h") + Esc("[24;75H") + std::string(20, 'h')},
    {"tabs", "a\tb\tc\r\n" + Esc("[3g") + Esc("[2;5H") + Esc("H") + Esc("[2;30H") + Esc("H") + "\r\tx\ty\r\n" + Esc("[2I") +
                 "z" + Esc("[Z") + "w" + Esc("[0g") + "\r\n\t\tv" + Esc("[?5W")},
    {"line drawing", Esc("(0") + "lqqqqqqk\r\nx      x\r\nmqqwqqqj\r\n`afgjklmnopqrstuvwxyz{|}~" + Esc("(B") + "\r\n" + Esc(")0") +
                         "plain\x0eqqq\x0fplain"},
    {"controls in sequences", Esc("[5;5H") + "A" + Esc("[2\bC") + "B" + Esc("[3\r;4H") + "C" + Esc("[0005;0010H") + "D"},
};

#ifdef QW_HAVE_LIBVTERM
struct Vterm {
    VTerm* vt = vterm_new(24, 80);
    VTermScreen* screen;
    Vterm() {
        vterm_set_utf8(vt, 0);
        screen = vterm_obtain_screen(vt);
        vterm_screen_reset(screen, 1);
    }
    ~Vterm() { vterm_free(vt); }
    std::string Row(int row) {
        std::u16string units;
        for (int c = 0; c < 80; ++c) {
            VTermScreenCell cell;
            vterm_screen_get_cell(screen, VTermPos{row - 1, c}, &cell);
            uint32_t ch = cell.chars[0] ? cell.chars[0] : 32;
            if (ch == 0x2A7D || ch == 0x2A7E) ch -= 0x2A7D - 0x2264;
            units += char16_t(ch < 0x10000 ? ch : 0xFFFD);
        }
        std::string out;
        for (char16_t u : units) {
            if (u < 0x80) out += char(u);
            else if (u < 0x800) { out += char(0xC0 | (u >> 6)); out += char(0x80 | (u & 0x3F)); }
            else { out += char(0xE0 | (u >> 12)); out += char(0x80 | ((u >> 6) & 0x3F)); out += char(0x80 | (u & 0x3F)); }
        }
        return out.erase(out.find_last_not_of(' ') + 1);
    }
};
#endif

TEST(LibvtermDifferential, SameScreenAndCursor) {
#ifndef QW_HAVE_LIBVTERM
    GTEST_SKIP() << "libvterm-dev is not installed";
#else
    for (const Stream& s : kCorpus) {
        EngineFixture f;
        f.Feed(s.bytes);
        Vterm v;
        vterm_input_write(v.vt, s.bytes.data(), s.bytes.size());
        for (int r = 1; r <= 24; ++r) EXPECT_EQ(f.Row(r), v.Row(r)) << s.name << ", row " << r;
        VTermPos pos;
        vterm_state_get_cursorpos(vterm_obtain_state(v.vt), &pos);
        EXPECT_EQ(f.CursorRow(), pos.row + 1) << s.name;
        EXPECT_EQ(std::min(f.CursorCol(), 80), pos.col + 1) << s.name;
    }
#endif
}

}  // namespace
