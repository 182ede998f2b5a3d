// The terminal families with fixed-prefix sequences, driven through the
// receive step as a host would drive them.
#include <gtest/gtest.h>

#include "engine/charsets.h"
#include "engine/interpreter.h"
#include "engine/tokens.h"
#include "engine_fixture.h"

namespace {

using namespace qw::engine;
using qw::engine::testing::EngineFixture;
using qw::engine::testing::Esc;

// Bold 1, blink 2, reverse 4, underline 8.
uint16_t Combination(const EngineFixture& f, int index) { return f.s.term.colourTable[size_t(index)]; }

TEST(FamilyScreens, CursorAndScreenEffects) {
    struct Case {
        const char* type;
        std::string input;
        int row, col;              // cursor afterwards
        int checkRow;
        std::string text;          // that row's text
    } cases[] = {
        // Binary addresses: ESC = with "!" "!" is row 2, column 2.
        {"WYSE60", Esc("=!!") + "X", 2, 3, 2, " X"},
        {"WYSE50", Esc("=&*") + "Y", 7, 12, 7, "          Y"},
        {"TV965", Esc("=$)"), 5, 10, 1, ""},
        {"TV965", Esc("[5;10H"), 5, 10, 1, ""},
        {"VIEWPOINT", Esc("a05R010C") + "Z", 5, 11, 5, "         Z"},
        {"ibm3161", "", 1, 1, 1, ""},  // the descriptor is not a type name
        {"IBM3161", Esc("Y%(") + "Q", 6, 10, 6, "        Q"},
        // N7900: ^K with "C" is row 4; ^P with 0x12 column 13 (BCD 12 + 1).
        {"N7900", "\x0b" "C" "\x10\x12" "X", 4, 14, 4, "            X"},
        // N7900 ESC 1: column first, 0-based; a row of 49 or more less 48.
        {"N7900", Esc("1") + "\x04" "2" "X", 3, 6, 3, "    X"},
        // C332 ESC @: column, then row, both less 31.
        {"C332", Esc("@#$") + "K", 5, 5, 5, "   K"},
        {"C332", Esc("X%") + Esc("Y)") + "R", 6, 11, 6, "         R"},
        // Cursor motions that wrap.
        {"WYSE60", "AB\x08\x08\x08", 1, 1, 1, "AB"},
        {"WYSE60", "\r\n\x08", 1, 80, 1, ""},
        {"WYSE60", "\x0b", 24, 1, 1, ""},
        {"N7900", "\x1a", 24, 1, 1, ""},
        {"IBM3161", "\x08", 1, 80, 1, ""},
        {"IBM3161", Esc("A") , 24, 1, 1, ""},
        {"IBM3161", Esc("Y7o") + Esc("C") , 24, 1, 1, ""},
        {"C332", Esc("Yo") + Esc("C") + Esc("C"), 2, 2, 1, ""},
        {"TV965", "\n\n" + Esc("[D"), 2, 80, 1, ""},
        {"TV965", "\x0b", 1, 1, 1, ""},
        // Home and next line.
        {"WYSE60", "abc\x1e" "X", 1, 2, 1, "Xbc"},
        {"WYSE60", "abc\x1f" "X", 2, 2, 2, "X"},
        {"VIEWPOINT", "abc\x01" "X", 1, 2, 1, "Xbc"},
        // Clears.
        {"WYSE60", "abc\x1a", 1, 1, 1, ""},
        {"N7900", "abc\x0c", 1, 1, 1, ""},
        {"TV965", "abc\x0c" "X", 1, 6, 1, "abc X"},  // ^L moves right in TV965
        {"WYSE60", "abc" + Esc(".*"), 1, 1, 1, std::string(80, '*')},
        {"WYSE60", "abcdef\r" + Esc("=  ") + "\x0c\x0c" + Esc("T"), 1, 3, 1, "ab"},
        // Lines and characters.
        {"WYSE60", "one\r\ntwo\r\n\x0b\x0b" + Esc("E"), 1, 1, 2, "one"},
        {"WYSE60", "one\r\ntwo" + Esc("=  ") + Esc("R"), 1, 1, 1, "two"},
        {"VIEWPOINT", "abc\r" + Esc("Q"), 1, 1, 1, " abc"},
        {"C332", "abc\r" + Esc("N") + "\x04", 1, 2, 1, "♦abc"},
        {"WYSE60", "abc\r" + Esc("cM"), 1, 1, 1, " abc"},
        {"N7900", "abc\r" + Esc("F") + "X" + Esc("F") + "Y", 1, 3, 1, "XYbc"},
        // ESC e ) gives 25 rows at the current width.
        {"WYSE60", Esc("e)") + Esc("=8 ") + "L", 25, 2, 25, "L"},
    };
    for (const Case& c : cases) {
        EngineFixture f(c.type);
        f.Feed(c.input);
        EXPECT_EQ(f.CursorRow(), c.row) << c.type << " " << c.input;
        EXPECT_EQ(f.CursorCol(), c.col) << c.type << " " << c.input;
        EXPECT_EQ(f.Row(c.checkRow), c.text) << c.type << " " << c.input;
    }
}

TEST(FamilyScreens, ScrollingAndBlockMode) {
    EngineFixture f("VIEWPOINT");
    f.Feed("top" + Esc("=7 ") + Esc("N") + "\n" + "X");
    EXPECT_EQ(f.Row(1), "Xop");  // no scrolling: line feed at the bottom goes to row 1
    f.Feed(Esc("O") + Esc("=7 ") + "\n");
    EXPECT_EQ(f.Row(1), "");  // scrolled again

    EngineFixture tv("TV965");
    tv.Feed("top" + Esc("&") + Esc("=7 ") + "\n");
    EXPECT_EQ(tv.Row(1), "top");  // block mode does not scroll
    tv.Feed(Esc("'") + Esc("=7 ") + "\n");
    EXPECT_EQ(tv.Row(1), "");
}

TEST(FamilyAttributes, CharacterAndEmbeddedAttributes) {
    {
        // WYSE60: ESC G 4 is reverse, ESC G 0 normal again; nothing takes a cell.
        EngineFixture f("WYSE60");
        f.Feed(Esc("G4") + "AB" + Esc("G0") + "C");
        EXPECT_EQ(f.Row(1), "ABC");
        EXPECT_EQ(f.Attr(1, 1), Combination(f, 4));
        EXPECT_EQ(f.Attr(1, 2), Combination(f, 4));
        EXPECT_EQ(f.Attr(1, 3), Combination(f, 0));
    }
    {
        // WYSE50 takes the same sequence as an embedded attribute: a field
        // start that takes a cell, and runs to the end of the screen.
        EngineFixture f("WYSE50");
        f.Feed("abc\r" + Esc("G4"));
        EXPECT_EQ(f.Row(1), " bc");
        EXPECT_EQ(f.CursorCol(), 2);
        EXPECT_EQ(f.Attr(1, 3), Combination(f, 4));
        EXPECT_EQ(f.Attr(2, 1), Combination(f, 4));
    }
    {
        // ibm3161 ESC 4 "H" is bold.
        EngineFixture f("IBM3161");
        f.Feed(Esc("4H") + "B" + Esc("4@") + "n");
        EXPECT_EQ(f.Attr(1, 1), Combination(f, 1));
        EXPECT_EQ(f.Attr(1, 2), Combination(f, 0));
    }
    {
        // N7900 ESC 0: the masks 01 02 10 20 04 make 0x10 reverse and 0x20
        // underline; 0x04 invisible.
        EngineFixture f("N7900");
        f.Feed(Esc("0") + "\x30" "AB");
        EXPECT_EQ(f.Row(1), " AB");
        EXPECT_EQ(f.Attr(1, 2), Combination(f, 12));
        EXPECT_EQ(f.s.term.writeProtection, 3);
    }
    {
        // VIEWPOINT ESC G keeps the cells' protection; protected cells show
        // the field's attribute with the protect-field bits (here dim).
        EngineFixture f("VIEWPOINT");
        f.Feed("ab" + Esc(")") + "PQ" + Esc("(") + Esc("=  ") + Esc("G4"));
        EXPECT_EQ(f.Row(1), " bPQ");
        EXPECT_EQ(f.CursorCol(), 2);
        EXPECT_EQ(f.Attr(1, 2), Combination(f, 4));
        EXPECT_EQ(f.Attr(1, 3), Combination(f, 5));
        EXPECT_TRUE(FlagsAt(f.s, 1, 3) & kProtectedFlag);
        EXPECT_FALSE(FlagsAt(f.s, 1, 2) & kProtectedFlag);
    }
    {
        // C332 ESC ! with the protect bit makes the field protected.
        EngineFixture f("C332");
        f.Feed(Esc("!") + "\x02" "AB");
        EXPECT_TRUE(FlagsAt(f.s, 1, 3) & kProtectedFlag);
    }
    {
        // TV965: an invisible attribute is an explicit colour with the ink
        // of the paper.
        EngineFixture f("TV965");
        f.Feed(Esc("G1") + "S");
        const uint16_t a = f.Attr(1, 1);
        EXPECT_EQ(a & 0x0F, (a >> 4) & 7);
    }
}

TEST(FamilyAttributes, WriteProtectionAndProtectFieldBits) {
    EngineFixture f("WYSE60");
    f.Feed(Esc("`6") + Esc(")") + "P" + Esc("(") + "u");
    EXPECT_TRUE(FlagsAt(f.s, 1, 1) & kProtectedFlag);
    EXPECT_FALSE(FlagsAt(f.s, 1, 2) & kProtectedFlag);
    EXPECT_EQ(f.Attr(1, 1), Combination(f, 4));  // protected cells show the protect-field bits
    f.Feed(Esc("`A") + Esc("`B") + Esc("`E"));
    EXPECT_EQ(f.s.term.protectFieldBits, 2 | 8);

    EngineFixture v("VIEWPOINT");
    v.Feed("\x0e" "P" "\x0f" "u");
    EXPECT_TRUE(FlagsAt(v.s, 1, 1) & kProtectedFlag);
    EXPECT_FALSE(FlagsAt(v.s, 1, 2) & kProtectedFlag);
}

TEST(FamilyProtectMode, ErasuresKeepProtectedCells) {
    // VIEWPOINT in protect mode: ESC ; clears only the unprotected cells and
    // leaves the cursor on the first unprotected cell.
    EngineFixture f("VIEWPOINT");
    f.Feed(Esc(")") + "Name:" + Esc("(") + "joe" + Esc("=! ") + Esc(")") + "Age:" + Esc("(") + "42");
    f.Feed(Esc("&") + Esc(";"));
    EXPECT_EQ(f.Row(1), "Name:");
    EXPECT_EQ(f.Row(2), "Age:");
    EXPECT_EQ(f.CursorRow(), 1);
    EXPECT_EQ(f.CursorCol(), 6);

    // Cursor motions end on unprotected cells: home skips the label.
    f.Feed(Esc("{"));
    EXPECT_EQ(f.CursorCol(), 6);
    // So does a line end, read on its own or amid text.
    f.Feed("\r");
    EXPECT_EQ(f.CursorCol(), 6);
    f.Feed("x\ry");
    EXPECT_EQ(f.Row(1), "Name:y");
    // Erase to end of line keeps protected cells.
    f.Feed("xyz" + Esc("=! ") + Esc("K"));
    EXPECT_EQ(f.Row(2), "Age:");
    // Out of protect mode the clear is complete.
    f.Feed(Esc("'") + Esc(";"));
    EXPECT_EQ(f.Row(1), "");

    // WYSE60 ESC T in protect mode stops at the first protected cell.
    EngineFixture w("WYSE60");
    w.Feed("abc" + Esc(")") + "P" + Esc("(") + "def\r" + Esc("&") + Esc("T"));
    EXPECT_EQ(w.Row(1), "   Pdef");
    // ESC . fills the unprotected cells with its character.
    w.Feed(Esc(".#"));
    EXPECT_EQ(w.Row(1).substr(0, 6), "###P##");
}

TEST(FamilyProtectMode, ClearToNormal) {
    EngineFixture f("WYSE60");
    f.Feed(Esc("G4") + Esc(")") + Esc("&") + Esc("q") + "abc" + Esc("+"));
    EXPECT_EQ(f.Row(1), "");
    EXPECT_EQ(f.s.term.attributeIndex, 0);
    EXPECT_EQ(f.s.term.writeProtection, 0);
    EXPECT_EQ(f.s.term.protectMode, 0);
    EXPECT_FALSE(f.s.term.insertMode);
}

TEST(FamilyGraphics, GlyphSets) {
    struct Case {
        const char* type;
        std::string input;
        const char* text;
    } cases[] = {
        // ESC H ^B: graphics; "2" ":" "3" are corner, line, corner.
        {"WYSE50", Esc("H\x02") + "2:3" + Esc("H\x03") + "2", "┌─┐2"},
        {"WYSE60", Esc("H0") + "0", "┬0"},  // one graphic, then text again
        {"WYSE60", Esc("\x01") + "x", "␁x"},  // ESC with a byte below 33
        {"VIEWPOINT", Esc("H\x02") + "\x21" + "7", "␁█"},
        {"IBM3161", "\xea\xf1\xeb", "┘─┐"},
        {"IBM3161", Esc(">@") + "\xea", "j"},  // G1 (and GR with it) back to ASCII
        {"N7900", Esc("(") + "@DHL" + Esc(")") + "@", "┌┐└┘@"},
        {"C332", "\x0e" "@AB" "\x0f" "@", "─│┼@"},
        {"TV965", Esc("$") + "ABC" + Esc("%") + "A", "╰╭╮A"},
    };
    for (const Case& c : cases) {
        EngineFixture f(c.type);
        f.Feed(c.input);
        EXPECT_EQ(f.Row(1), c.text) << c.type;
    }
    // The two low bits of an N7900 graphic select the combination.
    EngineFixture n("N7900");
    n.Feed(Esc("(") + "A");
    EXPECT_EQ(n.s.term.attributeIndex, 1);
    EXPECT_EQ(n.Attr(1, 1), Combination(n, 1));
}

TEST(FamilyGraphics, BanksLoadTheSets) {
    EngineFixture f("WYSE60");
    EXPECT_EQ(f.in.family.banks, (std::array<uint8_t, 4>{3, 6, 3, 6}));
    f.Feed(Esc("c@1C") + Esc("cB1") + "j");
    EXPECT_EQ(f.in.charsets.g[0], kSetIbm3161);
    EXPECT_EQ(f.Row(1), "┘");
    f.Feed(Esc("c@2F") + Esc("cC2") + Esc("cE") + "A" + Esc("cD") + "j");
    EXPECT_EQ(f.Row(1), "┘╰┘");
    // A selector the family lacks changes nothing.
    f.Feed(Esc("c@0z"));
    EXPECT_EQ(f.in.family.banks[0], 3);

    EngineFixture t("TV965");
    t.Feed(Esc("x@05") + Esc("xB0"));
    EXPECT_EQ(t.in.charsets.g[0], kSetOemHigh);
}

TEST(FamilyPages, PagesRoundTrip) {
    // ESC w 3 then ESC w 0: page 3 and back, both screens intact.
    EngineFixture f("WYSE60");
    f.Feed("page zero");
    f.Feed(Esc("w3"));
    EXPECT_EQ(f.s.currentPage, 3);
    EXPECT_EQ(f.Row(1), "");
    f.Feed("page three");
    f.Feed(Esc("w0"));
    EXPECT_EQ(f.s.currentPage, 0);
    EXPECT_EQ(f.Row(1), "page zero");
    f.Feed(Esc("K"));  // next page
    EXPECT_EQ(f.Row(1), "");
    EXPECT_EQ(f.s.currentPage, 1);
    f.Feed(Esc("J") + Esc("J"));  // previous page twice: before page 0 comes 7
    EXPECT_EQ(f.s.currentPage, 7);
    f.Feed(Esc("-3!%"));  // page "3" - 17 with the cursor at row 2, column 6
    EXPECT_EQ(f.s.currentPage, 3);
    EXPECT_EQ(f.Row(1), "page three");
    EXPECT_EQ(f.CursorRow(), 2);
    EXPECT_EQ(f.CursorCol(), 6);
    EXPECT_EQ(f.in.type->name, "WYSE60");
}

TEST(FamilyReplies, Reports) {
    struct Case {
        const char* type;
        std::string input;
        std::string reply;
    } cases[] = {
        // Cursor at row 5, column 10: chr(5 + 31), chr(10 + 31).
        {"TV965", Esc("=$)") + Esc("[6n"), "$)\r"},
        {"TV965", Esc("=$)") + Esc("?"), "$)\r"},
        {"TV965", Esc("=$)") + Esc("/"), "0$)\r"},
        {"WYSE60", Esc("=$)") + Esc("b"), "05R010C"},
        {"VIEWPOINT", Esc("=$)") + Esc("b"), "05R010C"},
        {"C332", Esc("@($") + Esc("Z"), "$("},  // column 9, row 5
        {"WYSE60", Esc(" "), "60\r"},
        {"TV965", Esc("M"), "TVS965 1.0\r"},
        {"WYSE60", Esc("w2") + Esc("w`"), std::string("2") + char(32) + char(32) + "\r"},
        {"C332", Esc("%"), "B"},
        {"C332", Esc("(") + Esc("%"), "F"},
        {"C332", Esc("y"), "\x1b"},
        // The line up to the cursor, then CR.
        {"WYSE60", "hello world" + Esc("=  ") + "\x0c\x0c\x0c\x0c\x0c" + Esc("4"), "hello\r"},
        {"WYSE60", "ab" + Esc(")") + "PQ" + Esc("(") + "c" + Esc("&") + Esc("4"), "ab\x1c" "c\r"},
        {"WYSE60", "ab" + Esc(")") + "PQ" + Esc("(") + "c" + Esc("&") + Esc("6"),
         "ab\x1b)PQ\x1b(c\r"},
        {"WYSE60", "xyz\r" + Esc("M"), "x"},
        // The answerback: ACK alone when only enabled, the text and ACK when
        // also concealed, nothing when disabled.
        {"WYSE60", "\x05", "\x06"},
        {"WYSE60", Esc("c;hi|\x19") + Esc("e!") + "\x05", "hi\r\x06"},
        {"VIEWPOINT", Esc("e6") + Esc("c<"), ""},
    };
    for (const Case& c : cases) {
        EngineFixture f(c.type);
        f.Feed(c.input);
        std::string all;
        for (const std::string& r : f.replies.list) all += r;
        EXPECT_EQ(all, c.reply) << c.type << " " << c.input;
    }
}

TEST(FamilyReplies, SendLineMovesOnUnlessProtected) {
    EngineFixture f("WYSE60");
    f.Feed("abc" + Esc("4"));
    EXPECT_EQ(f.CursorRow(), 2);
    EXPECT_EQ(f.CursorCol(), 1);
}

TEST(FamilyRectangles, Fills) {
    EngineFixture f("WYSE60");
    // ESC c F: from the cursor to row 2, column 4 with "#".
    f.Feed(Esc("=  ") + Esc("cF!##"));
    EXPECT_EQ(f.Row(1), "####");
    EXPECT_EQ(f.Row(2), "####");
    EXPECT_EQ(f.Row(3), "");
    // ESC c N: 2 columns by 3 rows of the same character from row 5.
    f.Feed(Esc("=$ ") + Esc("cN\x21\x22"));
    EXPECT_EQ(f.Row(5), "##");
    EXPECT_EQ(f.Row(7), "##");
    EXPECT_EQ(f.Row(8), "");

    // TV965 ESC H fills with write protection on.
    EngineFixture t("TV965");
    t.Feed(Esc("=  ") + Esc("H\x21\x20"));
    EXPECT_TRUE(FlagsAt(t.s, 1, 2) & kProtectedFlag);
    EXPECT_FALSE(FlagsAt(t.s, 1, 3) & kProtectedFlag);
}

TEST(FamilyStatus, HostStatusLineAndLabels) {
    EngineFixture f("WYSE60");
    f.Feed(Esc("z(Ready\r"));
    EXPECT_EQ(f.in.hostStatusText, "Ready");
    EXPECT_TRUE(f.in.family.hostStatusOn);

    // A label field: ESC z "1" text CR goes to columns 11-20.
    f.Feed(Esc("z1Save\r"));
    EXPECT_EQ(f.in.family.statusText.substr(10, 10), u"Save      ");
    // Fields 13 to 15 start beyond the screen's 80 columns: nothing is
    // written past the status text or the screen.
    f.Feed(Esc("z=Far\r") + Esc("z?Away\r"));
    EXPECT_EQ(f.in.family.statusText.size(), size_t(kStatusTextLength));
    EXPECT_EQ(f.in.family.statusText.substr(80, 52), std::u16string(52, u' '));

    // On 132 columns the fields are 8 wide from column n * 132 / 16 + 2;
    // field 15 is cut at the end of the text.
    f.Feed(Esc("`;") + Esc("z?Last\r"));
    EXPECT_EQ(f.in.family.statusText.substr(124, 8), u"Last    ");

    // A key definition goes to the key programming of the host layer.
    f.Feed(Esc("zAabc\x7f"));
    ASSERT_FALSE(f.host.tokens.empty());
    EXPECT_EQ(f.host.tokens.back(), Token::KEY_PROGRAM);
    EXPECT_EQ(f.host.texts.back(), "abc");

    // A label without CR is 8 characters long, 9 in IBM-compatible mode.
    EngineFixture l("WYSE60");
    l.Feed(Esc("z2") + "12345678X" + Esc("e0") + Esc("z3") + "123456789Y");
    EXPECT_EQ(l.in.family.statusText.substr(20, 20), u"12345678  123456789 ");
    EXPECT_EQ(l.Row(1), "XY");

    EngineFixture t("TV965");
    t.Feed(Esc("fone\r"));
    EXPECT_EQ(t.in.hostStatusText, " one");
    t.Feed(Esc("_11two\x19"));
    EXPECT_EQ(t.in.hostStatusText, " two");
    t.Feed(Esc("h"));
    EXPECT_FALSE(t.in.family.hostStatusOn);

    EngineFixture c("C332");
    c.Feed(Esc("d") + "status" "\x1d");
    EXPECT_EQ(c.in.hostStatusText, "status");
    c.Feed(Esc("(") + Esc("K"));
    EXPECT_FALSE(c.in.family.hostStatusOn);
    EXPECT_TRUE(c.in.hostReady);
}

TEST(FamilyModes, ColumnsRowsAndCursor) {
    EngineFixture f("WYSE60");
    f.Feed("keep" + Esc("`;"));
    EXPECT_EQ(f.s.buf.columns, 132);
    EXPECT_EQ(f.Row(1), "keep");  // WYSE60 never clears on a width change
    f.Feed(Esc("`0"));
    EXPECT_FALSE(f.s.term.cursorVisible);
    f.Feed(Esc("`3"));
    EXPECT_TRUE(f.s.term.cursorVisible);
    EXPECT_EQ(f.in.family.cursorShape, CursorShape::Underline);
    EXPECT_TRUE(f.in.family.cursorBlinking);
    f.Feed(Esc("d."));
    EXPECT_EQ(f.s.term.wrapMode, WrapMode::NoWrap);
    f.Feed(Esc("DH"));
    EXPECT_FALSE(f.in.fullDuplex);

    EngineFixture n("N7900");
    n.Feed("gone" + Esc("`;"));
    EXPECT_EQ(n.Row(1), "");  // N7900 always clears

    EngineFixture c("C332");
    c.Feed(Esc("[?62;3h") + Esc("[?63h"));
    EXPECT_EQ(c.in.family.cursorShape, CursorShape::Underline);
    EXPECT_FALSE(c.in.family.cursorBlinking);
    EXPECT_FALSE(c.in.fullDuplex);
    c.Feed(Esc("[?3h"));
    EXPECT_EQ(c.s.buf.columns, 132);
}

TEST(FamilyModes, C332SwitchesToVt220AndBack) {
    EngineFixture f("C332");
    f.Feed(Esc("[?E2"));
    EXPECT_EQ(f.in.type->name, "VT220");
    f.Feed(Esc("[?E1"));
    EXPECT_EQ(f.in.type->name, "C332");

    // A new page while switched brings C332 back.
    f.Feed(Esc("[?E2") + Esc("[2z"));
    EXPECT_EQ(f.s.currentPage, 2);
    EXPECT_EQ(f.in.type->name, "C332");
}

TEST(FamilyMatching, IgnoredRowsSwallowNothingListed) {
    struct Case {
        const char* type;
        std::string input;
        const char* text;
    } cases[] = {
        // ESC [ = 5 l is ignored, not taken as ESC [ l (insert lines).
        {"TV965", "one" + Esc("[=5l") + "two", "onetwo"},
        // An address whose bytes begin an ignored sequence keeps the text after it.
        {"TV965", Esc("= !") + "hello", " hello"},
        // Ignored sequences take their parameter byte with them.
        {"VIEWPOINT", "a" + Esc("eX") + "b", "ab"},
        {"WYSE60", "a" + Esc("A11") + "b", "ab"},
        {"WYSE60", "a" + Esc("^1") + "b", "ab"},
        // A WYSE60 ESC with an unknown byte: the byte is read again.
        {"WYSE60", "a" + Esc("%") + "b", "a%b"},
        {"N7900", "a" + Esc("g\x03") + "b\x7f", "ab"},
        // The ZMODEM headers before the lone CAN.
        {"WYSE60", "a\x18" "B09b", "ab"},
        {"WYSE60", "a\x18" "Xb", "aXb"},
    };
    for (const Case& c : cases) {
        EngineFixture f(c.type);
        f.Feed(c.input);
        EXPECT_EQ(f.Row(1), c.text) << c.type << " " << c.input;
    }
    // ESC = SP r begins like the ignored ESC = SP r SP ~ SP c: an address
    // to the last column, whose text wraps to row 2.
    EngineFixture a("TV965");
    a.Feed(Esc("= r") + " ~ x");
    EXPECT_EQ(a.Row(2), "~ x");
    // The cursor read of TV965 is answered at once.
    EngineFixture t("TV965");
    t.Feed(Esc("?"));
    EXPECT_EQ(t.replies.list.size(), 1u);
}

TEST(FamilyMatching, HandOffs) {
    struct Case {
        const char* type;
        std::string input;
        Token token;
    } cases[] = {
        {"WYSE60", "\x18" "B00", Token::ZMODEM_START},
        {"VIEWPOINT", "\x18", Token::CAN_DETECT},
        {"C332", "\x02", Token::TRANSFER_STATUS},
        {"WYSE60", Esc("cU"), Token::RELOAD_KEYS},
        {"IBM3161", Esc(" t"), Token::RELOAD_KEYS},
        {"N7900", Esc("3"), Token::AUTO_PRINT_ON},
        {"IBM3161", "\x10\x12", Token::AUTO_PRINT_ON},
        {"TV965", Esc("@"), Token::PRINT_CONTROLLER_ON},
        {"WYSE60", "\x17" "12", Token::BLOCK_END},
        {"WYSE60", Esc("cAdata\x19"), Token::CHAR_DEFINITION},
        {"TV965", Esc("|1abc\x19"), Token::KEY_PROGRAM},
        {"C332", Esc("r2name\x1d"), Token::FILE_LINE_OUTPUT},
    };
    for (const Case& c : cases) {
        EngineFixture f(c.type);
        f.Feed(c.input);
        ASSERT_EQ(f.host.tokens.size(), 1u) << c.type << " " << c.input;
        EXPECT_EQ(f.host.tokens[0], c.token) << c.type << " " << c.input;
    }
}

}  // namespace
