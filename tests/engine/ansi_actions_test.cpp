#include <gtest/gtest.h>

#include "charset/charset_state.h"
#include "engine/charsets.h"
#include "engine/host_charset.h"
#include "engine_fixture.h"

namespace {

using namespace qw::engine;
using qw::engine::testing::EngineFixture;
using qw::engine::testing::Esc;

struct RowText {
    int row;
    std::string text;
};

struct Case {
    const char* what;
    std::string stream;
    std::vector<RowText> rows;
    int cursorRow = 0, cursorCol = 0;  // 0: not checked
    const char* type = "VT220";
};

void RunCase(const Case& c) {
    EngineFixture f(c.type);
    f.Feed(c.stream);
    for (const RowText& r : c.rows) EXPECT_EQ(f.Row(r.row), r.text) << c.what << ", row " << r.row;
    if (c.cursorRow) {
        EXPECT_EQ(f.CursorRow(), c.cursorRow) << c.what;
        EXPECT_EQ(f.CursorCol(), c.cursorCol) << c.what;
    }
}

const std::string kTwoLines = "abcdefgh\r\nijklmnop";

TEST(AnsiActions, CursorMotion) {
    const Case cases[] = {
        {"CUP", Esc("[5;10H"), {}, 5, 10},
        {"CUP clamps to the screen", Esc("[99;999H"), {}, 24, 80},
        {"CUP 0 is 1", Esc("[0;0H"), {}, 1, 1},
        {"HVP", Esc("[3;4f"), {}, 3, 4},
        {"CUU stops at the top margin", Esc("[5;10r") + Esc("[7;1H") + Esc("[10A"), {}, 5, 1},
        {"CUU above the region stops at row 1", Esc("[5;10r") + Esc("[3;1H") + Esc("[10A"), {}, 1, 1},
        {"CUD stops at the bottom margin", Esc("[5;10r") + Esc("[7;2H") + Esc("[99B"), {}, 10, 2},
        {"CUD below the region stops at the last row", Esc("[5;10r") + Esc("[12;2H") + Esc("[99B"), {}, 24, 2},
        {"CUF stops at the line end, 0 counts as 1", Esc("[1;70H") + Esc("[0C") + Esc("[99C"), {}, 1, 80},
        {"CUB cancels a pending wrap", Esc("[1;79H") + "ab" + Esc("[2D"), {}, 1, 78},
        {"CHA and HPA", Esc("[4;9H") + Esc("[3G") + Esc("[5`"), {}, 4, 5},
        {"VPA keeps the column", Esc("[4;9H") + Esc("[7d"), {}, 7, 9},
        {"CNL writes the line end", Esc("[4;9H") + Esc("[2E"), {}, 6, 1},
        {"CPL", Esc("[4;9H") + Esc("[2F"), {}, 2, 1},
        {"ESC F goes to the last row", Esc("[4;9H") + Esc("F"), {}, 24, 1},
        {"BS with a pending wrap", Esc("[1;79H") + "ab\bc", {{1, std::string(78, ' ') + "cb"}}, 1, 80},
        {"BS stops at column 1", "\b\b", {}, 1, 1},
        {"origin mode addresses the region", Esc("[5;10r") + Esc("[?6h") + Esc("[1;1HX") + Esc("[99;1HY"),
         {{5, "X"}, {10, "Y"}}, 10, 2},
        {"origin mode off homes", Esc("[5;10r") + Esc("[?6h") + Esc("[?6l"), {}, 1, 1},
        {"DECSTBM homes the cursor", Esc("[10;5H") + Esc("[5;15r"), {}, 1, 1},
        {"DECSTBM with top >= bottom is ignored", Esc("[10;5H") + Esc("[15;5r"), {}, 10, 5},
        {"IND and RI", Esc("[2;1H") + Esc("D") + Esc("D") + Esc("M"), {}, 3, 1},
        {"NEL", "ab" + Esc("E"), {}, 2, 1},
        {"save and restore", Esc("[5;6H") + Esc("7") + Esc("[1;1H") + Esc("8"), {}, 5, 6},
        {"SCO save and restore", Esc("[5;6H") + Esc("[s") + Esc("[1;1H") + Esc("[u"), {}, 5, 6},
        {"back index shifts at column 1", "abc" + Esc("[1;1H") + Esc("6"), {{1, " abc"}}, 1, 1},
        {"forward index", Esc("[1;5H") + Esc("9"), {}, 1, 6},
        // Reverse wraparound (with autowrap, in the VT420): BS and CUB go on
        // at the end of the row above, from the region's top to its bottom,
        // within the side margins; from a pending wrap BS only ends it.
        {"reverse wraparound: BS", Esc("[?45h") + Esc("[3;1H\b"), {}, 2, 80, "VT420"},
        {"reverse wraparound: CUB over rows", Esc("[?45h") + Esc("[3;3H") + Esc("[161D"), {}, 1, 2, "VT420"},
        {"reverse wraparound: from the region's top", Esc("[?45h") + Esc("[2;5r") + Esc("[2;1H\b"), {}, 5, 80, "VT420"},
        {"reverse wraparound: side margins", Esc("[?45h") + Esc("[?69h") + Esc("[5;10s") + Esc("[3;1H\b"), {}, 2, 10, "VT420"},
        {"reverse wraparound: a pending wrap", Esc("[?45h") + Esc("[1;79Hab\bX"), {{1, std::string(78, ' ') + "aX"}}, 1, 81,
         "VT420"},
        {"reverse wraparound needs autowrap", Esc("[?45h") + Esc("[?7l") + Esc("[3;1H\b"), {}, 3, 1, "VT420"},
        {"reverse wraparound is the VT420's", Esc("[?45h") + Esc("[3;1H\b"), {}, 3, 1},
    };
    for (const Case& c : cases) RunCase(c);
}

// Where a VT220 (and xterm set to one) differs from the column-81 model
// alone: the wrap that insert mode meets, the controls that drop a pending
// wrap, and what the resets give back.
TEST(AnsiActions, Vt220PendingWrapAndResets) {
    const std::string wrapAt79 = Esc("[1;79H") + "AB";  // pending wrap on row 1
    const std::string blank78(78, ' ');
    const Case cases[] = {
        {"insert mode wraps before it shifts", Esc("[19;77Hffdg") + Esc("[4h") + "Q",
         {{19, std::string(76, ' ') + "ffdg"}, {20, "Q"}}, 20, 2},
        {"LF drops the pending wrap", wrapAt79 + "\nC", {{1, blank78 + "AB"}, {2, std::string(79, ' ') + "C"}}, 2, 81},
        {"VT drops it", wrapAt79 + "\x0b" "C", {{2, std::string(79, ' ') + "C"}}, 2, 81},
        {"FF drops it", wrapAt79 + "\x0c" "C", {{2, std::string(79, ' ') + "C"}}, 2, 81},
        {"IND drops it", wrapAt79 + Esc("D") + "C", {{2, std::string(79, ' ') + "C"}}, 2, 81},
        {"RI drops it", Esc("[2;79H") + "AB" + Esc("M") + "C", {{1, std::string(79, ' ') + "C"}}, 1, 81},
        {"EL drops it", wrapAt79 + Esc("[K") + "C", {{1, blank78 + "AC"}, {2, ""}}, 1, 81},
        {"EL 1 drops it", wrapAt79 + Esc("[1K") + "C", {{1, std::string(79, ' ') + "C"}}, 1, 81},
        {"ED drops it", wrapAt79 + Esc("[J") + "C", {{1, blank78 + "AC"}, {2, ""}}, 1, 81},
        {"ED 2 drops it", wrapAt79 + Esc("[2J") + "C", {{1, std::string(79, ' ') + "C"}}, 1, 81},
        {"ECH drops it", wrapAt79 + Esc("[X") + "C", {{1, blank78 + "AC"}}, 1, 81},
        {"ICH drops it", wrapAt79 + Esc("[@") + "C", {{1, blank78 + "AC"}}, 1, 81},
        {"DCH drops it", wrapAt79 + Esc("[P") + "C", {{1, blank78 + "AC"}}, 1, 81},
        {"DECSEL drops it", wrapAt79 + Esc("[?K") + "C", {{1, blank78 + "AC"}}, 1, 81},
        {"DECSED drops it", wrapAt79 + Esc("[?J") + "C", {{1, blank78 + "AC"}}, 1, 81},
        {"CR keeps its meaning", wrapAt79 + "\rC", {{1, "C" + std::string(77, ' ') + "AB"}}, 1, 2},
        {"DECRC restores a pending wrap", wrapAt79 + Esc("7") + Esc("[5;5H") + Esc("8") + "C", {{2, "C"}}, 2, 2},
        {"DECSTR sets replace mode", "~" + Esc("[4h") + Esc("[!p") + Esc("[H") + "0", {{1, "0"}}, 1, 2},
        {"DECRC with nothing saved maps ASCII into GL", Esc("(0") + Esc("[5;5H") + Esc("8") + "d", {{1, "d"}}, 1, 2},
        {"DECSTR forgets the saved cursor", Esc("[5;5H") + Esc("7") + Esc("[!p") + Esc("[9;9H") + Esc("8"), {}, 1, 1},
        {"DECALN resets the region and origin mode", Esc("[5;10r") + Esc("[?6h") + Esc("#8") + Esc("[20;1H") + "x",
         {{20, "xEEEEEEE" + std::string(72, 'E')}}, 20, 2},
    };
    for (const Case& c : cases) RunCase(c);
    // The other families keep a pending wrap through a line feed.
    EngineFixture f("SCOANSI");
    f.Feed(wrapAt79 + "\n");
    EXPECT_EQ(f.CursorCol(), 81);
}

// The VT420's left and right margins (here columns 5 to 10): writing,
// motion, editing and scrolling keep inside them; the types before it have
// none, and CSI s then saves the cursor.
TEST(AnsiActions, LeftAndRightMargins) {
    const std::string lines = "abcdefghijklmnop\r\nABCDEFGHIJKLMNOP\r\n0123456789012345";
    const std::string on = Esc("[?69h") + Esc("[5;10s");
    const Case cases[] = {
        {"text wraps at the right margin", on + Esc("[5;8H") + "abcde", {{5, "       abc"}, {6, "    de"}}, 6, 7, "VT420"},
        {"the wrap waits on the margin", on + Esc("[5;8H") + "abc", {}, 5, 10, "VT420"},
        {"CUF stops at the right margin", on + Esc("[1;6H") + Esc("[99C"), {}, 1, 10, "VT420"},
        {"CUB stops at the left margin", on + Esc("[1;12H") + Esc("[99D"), {}, 1, 5, "VT420"},
        {"CR goes to the left margin", on + Esc("[1;7H") + "\r", {}, 1, 5, "VT420"},
        {"CR from left of it goes to column 1", on + Esc("[1;3H") + "\r", {}, 1, 1, "VT420"},
        {"ICH shifts up to the right margin", lines + on + Esc("[1;6H") + Esc("[2@"), {{1, "abcde  fghklmnop"}}, 1, 6, "VT420"},
        {"DCH pulls in blanks at the right margin", lines + on + Esc("[1;6H") + Esc("[2P"), {{1, "abcdehij  klmnop"}}, 1, 6,
         "VT420"},
        {"ICH outside the margins does nothing", lines + on + Esc("[1;2H") + Esc("[2@"), {{1, "abcdefghijklmnop"}}, 1, 2, "VT420"},
        {"IL moves the part between the margins", lines + on + Esc("[1;6H") + Esc("[L"),
         {{1, "abcd      klmnop"}, {2, "ABCDefghijKLMNOP"}, {3, "0123EFGHIJ012345"}}, 1, 5, "VT420"},
        {"DL", lines + on + Esc("[1;6H") + Esc("[M"),
         {{1, "abcdEFGHIJklmnop"}, {2, "ABCD456789KLMNOP"}, {3, "0123      012345"}}, 1, 5, "VT420"},
        {"LF at the bottom margin scrolls between the margins", lines + Esc("[1;3r") + on + Esc("[3;6H") + "\n",
         {{1, "abcdEFGHIJklmnop"}, {2, "ABCD456789KLMNOP"}, {3, "0123      012345"}}, 3, 6, "VT420"},
        {"RI at the top margin", lines + Esc("[1;3r") + on + Esc("[1;6H") + Esc("M"),
         {{1, "abcd      klmnop"}, {2, "ABCDefghijKLMNOP"}}, 1, 6, "VT420"},
        {"outside the margins LF at the bottom does not scroll", lines + Esc("[1;3r") + on + Esc("[3;2H") + "\n",
         {{1, "abcdefghijklmnop"}}, 3, 2, "VT420"},
        {"SU", lines + on + Esc("[S"), {{1, "abcdEFGHIJklmnop"}, {3, "0123      012345"}}, 1, 1, "VT420"},
        {"SD", lines + on + Esc("[T"), {{1, "abcd      klmnop"}, {2, "ABCDefghijKLMNOP"}}, 1, 1, "VT420"},
        {"DECBI at the left margin shifts the text right", lines + on + Esc("[1;5H") + Esc("6"),
         {{1, "abcd efghiklmnop"}}, 1, 5, "VT420"},
        {"DECFI at the right margin shifts it left", lines + on + Esc("[1;10H") + Esc("9"), {{1, "abcdfghij klmnop"}}, 1, 10,
         "VT420"},
        {"origin mode addresses from the left margin", on + Esc("[?6h") + Esc("[1;1HX") + Esc("[1;99H"), {{1, "    X"}}, 1, 10,
         "VT420"},
        {"a tab stops at the right margin", on + Esc("[1;6H") + "\t\t", {}, 1, 10, "VT420"},
        {"turned off the margins are the whole line", on + Esc("[?69l") + Esc("[1;8H") + "abcde", {{1, "       abcde"}}, 1, 13,
         "VT420"},
        {"turned off CSI s saves the cursor", Esc("[3;4H") + Esc("[s") + Esc("[H") + Esc("[u"), {}, 3, 4, "VT420"},
        {"mode 1048 saves and restores the cursor", Esc("[3;4H") + Esc("[?1048h") + Esc("[H") + Esc("[?1048l"), {}, 3, 4,
         "VT420"},
        {"the VT220 has no side margins", on + Esc("[1;8H") + "abcde", {{1, "       abcde"}}, 1, 13, "VT220"},
        {"NEL outside the margins at the bottom does not scroll", lines + Esc("[1;3r") + on + Esc("[3;12H") + Esc("E"),
         {{1, "abcdefghijklmnop"}}, 3, 5, "VT420"},
        {"CPL goes to the left margin", on + Esc("[4;8H") + Esc("[2F"), {}, 2, 5, "VT420"},
        {"DECIC inserts columns up to the right margin", lines + on + Esc("[2;6H") + Esc("[2'}"),
         {{1, "abcde  fghklmnop"}, {2, "ABCDE  FGHKLMNOP"}, {3, "01234  567012345"}}, 2, 6, "VT420"},
        {"DECDC deletes them", lines + on + Esc("[2;6H") + Esc("[2'~"), {{1, "abcdehij  klmnop"}, {3, "01234789  012345"}}, 2, 6,
         "VT420"},
        {"DECDC outside the region does nothing", lines + Esc("[1;2r") + Esc("[3;6H") + Esc("[2'~"),
         {{1, "abcdefghijklmnop"}, {3, "0123456789012345"}}, 3, 6, "VT420"},
        {"rectangles are relative to the margins in origin mode", lines + Esc("[2;3r") + on + Esc("[?6h") + Esc("[$z"),
         {{1, "abcdefghijklmnop"}, {2, "ABCD      KLMNOP"}, {3, "0123      012345"}}, 2, 5, "VT420"},
        {"strings of the host are read to their end and not shown",
         "a" + Esc("_apc text") + Esc("\\") + "b" + Esc("^pm") + Esc("\\") + "c" + Esc("Xsos\x9c") + "d", {{1, "abcd"}}, 1, 5,
         "VT420"},
        {"DECSC keeps the protection of what is written", Esc("[1\"q") + Esc("7") + Esc("[0\"q") + Esc("8") + "ab" +
                                                               Esc("[1;1H") + Esc("[?K"),
         {{1, "ab"}}, 1, 1, "VT420"},
        {"DECSERA keeps protected cells", Esc("[1\"q") + "ab" + Esc("[0\"q") + "cd" + Esc("[1;1;1;80${"), {{1, "ab"}}, 1, 5,
         "VT420"},
    };
    for (const Case& c : cases) RunCase(c);
    EngineFixture f("VT420");
    f.Feed(on + Esc("[?69$p") + Esc("P$qs") + Esc("\\") + Esc("[?6h") + Esc("[1;3H") + Esc("[6n"));
    EXPECT_EQ(f.replies.list, (std::vector<std::string>{Esc("[?69;1$y"), Esc("P1$r5;10s") + Esc("\\"), Esc("[1;3R")}));
}

TEST(AnsiActions, ErasingAndEditing) {
    const Case cases[] = {
        {"ED 1 2 is the prefix row ED 1", kTwoLines + Esc("[2;3H") + Esc("[12J"), {{1, ""}, {2, "   lmnop"}}},
        {"ED 0", kTwoLines + Esc("[1;3H") + Esc("[0J"), {{1, "ab"}, {2, ""}}},
        {"ED 2 keeps the cursor", kTwoLines + Esc("[2J"), {{1, ""}, {2, ""}}, 2, 9},
        {"EL", kTwoLines + Esc("[1;3H") + Esc("[K") + Esc("[2;3H") + Esc("[1K"), {{1, "ab"}, {2, "   lmnop"}}},
        {"EL 2", kTwoLines + Esc("[2K"), {{1, "abcdefgh"}, {2, ""}}},
        {"ICH", "abcdef" + Esc("[1;3H") + Esc("[2@"), {{1, "ab  cdef"}}},
        {"ICH clamps to the line", "abcdef" + Esc("[1;3H") + Esc("[65535@"), {{1, "ab"}}},
        {"DCH", "abcdef" + Esc("[1;3H") + Esc("[2P"), {{1, "abef"}}},
        {"ECH clamps to the line", "abcdef" + Esc("[1;3H") + Esc("[99999X"), {{1, "ab"}}},
        {"ECH", "abcdef" + Esc("[1;3H") + Esc("[2X"), {{1, "ab  ef"}}},
        {"IL moves lines down and the cursor to column 1", kTwoLines + Esc("[1;4H") + Esc("[L"),
         {{1, ""}, {2, "abcdefgh"}, {3, "ijklmnop"}}, 1, 1},
        {"DL", kTwoLines + Esc("[1;4H") + Esc("[M"), {{1, "ijklmnop"}, {2, ""}}, 1, 1},
        {"IL outside the region does nothing", kTwoLines + Esc("[5;10r") + Esc("[1;1H") + Esc("[L"),
         {{1, "abcdefgh"}}},
        {"SU and SD scroll the region", Esc("[1;1Ha") + Esc("[2;1Hb") + Esc("[3;1Hc") + Esc("[1;3r") + Esc("[S"),
         {{1, "b"}, {2, "c"}, {3, ""}}},
        {"SD", Esc("[1;1Ha") + Esc("[2;1Hb") + Esc("[1;3r") + Esc("[2T"), {{1, ""}, {3, "a"}}},
        {"line feed at the bottom of a region", Esc("[1;1Ha") + Esc("[2;1Hb") + Esc("[1;2r") + Esc("[2;1H\n"),
         {{1, "b"}, {2, ""}}},
        {"IRM", "abc" + Esc("[1;1H") + Esc("[4hX") + Esc("[4lY"), {{1, "XYbc"}}},
        {"REP repeats the last character", "a" + Esc("[3b"), {{1, "aaaa"}}},
        {"REP is bounded by the screen", "a" + Esc("[65535b"), {{1, std::string(80, 'a')}, {24, "a"}}, 24, 2},
        {"DECALN", Esc("#8"), {{1, std::string(80, 'E')}, {24, std::string(80, 'E')}}, 1, 1},
        {"erase in margins", kTwoLines + Esc("[2;3H") + Esc("[0V"), {{1, "abcdefgh"}, {2, "ij"}}},
        {"SUB writes the inverted question mark", "a\x1a" "b", {{1, "a\u00bfb"}}},
        {"DEL is ignored in the VT family", "a\x7f" "b", {{1, "ab"}}},
        {"DEL shows in the native family", "a\x7f" "b", {{1, "a\u2302b"}}, 0, 0, "QUILL"},
        {"FF is a line feed in VT220", "ab\fc", {{1, "ab"}, {2, "  c"}}},
        {"FF clears in SCOANSI", "ab\fc", {{1, "c"}}, 1, 2, "SCOANSI"},
        {"ESC c clears in VT220", "ab" + Esc("c"), {{1, ""}}, 1, 1},
        {"ESC c resets margins, origin mode, tab stops and insert mode in VT220",
         Esc("[5;10r") + Esc("[?6h") + Esc("[3g") + Esc("[4h") + Esc("c") + "a" + Esc("[2;1Hb") + Esc("[24;1H\n") +
             Esc("[1;1Hc\tx"),
         {{1, "c       x"}}, 1, 10},
        {"screen shift with '", "abc" + Esc("[2'}"), {{1, "c"}}},
        {"screen shift right with '", "abc" + Esc("[2'~"), {{1, "  abc"}}},
    };
    for (const Case& c : cases) RunCase(c);
}

TEST(AnsiActions, TabsAndModes) {
    const Case cases[] = {
        {"default tabs", "a\tb\tc", {{1, "a       b       c"}}},
        {"CHT and CBT", Esc("[3I") + "x" + Esc("[2Z") + "y", {{1, std::string(16, ' ') + "y       x"}}},
        {"TBC 3 and HTS; no stop left goes to the line end", Esc("[3g") + Esc("[1;5H") + Esc("H") + "\r\tx\ty",
         {{1, "    x" + std::string(74, ' ') + "y"}}, 1, 81},
        {"TBC 0 at the cursor", Esc("[1;9H") + Esc("[0g") + "\r\tx", {{1, "                x"}}},
        {"tab loops are bounded", Esc("[65535I") + "x", {{1, std::string(79, ' ') + "x"}}},
        {"default tab stops restored", Esc("[3g") + Esc("[?5W") + "\tx", {{1, "        x"}}},
        {"autowrap on", std::string(82, 'w'), {{2, "ww"}}, 2, 3},
        {"autowrap off", Esc("[?7l") + std::string(81, 'a') + "Z", {{1, std::string(79, 'a') + "Z"}, {2, ""}}},
        {"list forms apply each mode", Esc("[?7;1h") + std::string(81, 'q'), {{2, "q"}}},
        {"mode 20 adds line feeds", Esc("[20h") + "a\rb", {{1, "a"}, {2, "b"}}},
        {"80 and 132 columns clear and home", "abc" + Esc("[?3h") + Esc("[1;200H") + "x", {{1, std::string(131, ' ') + "x"}}},
        {"soft reset", Esc("[5;10r") + Esc("[?6h") + Esc("!p") + Esc("[1;1Hx"), {{1, "x"}}},
        {"soft reset, the VT form", Esc("[5;10r") + Esc("[?6h") + Esc("[!p") + Esc("[1;1Hx"), {{1, "x"}}},
        {"unknown sequences vanish", "a" + Esc("[?1234h") + Esc("[>0c") + Esc("[1 q") + Esc("x") + "b", {{1, "ab"}}},
        {"an unknown device control string vanishes with its data",
         "a" + Esc("Pz0;1") + "data" + Esc("\\") + "b" + Esc("P1+x") + "more\x9c" "c", {{1, "abc"}}},
    };
    for (const Case& c : cases) RunCase(c);
}

TEST(AnsiActions, CharacterSets) {
    const Case cases[] = {
        {"DEC Special Graphics until ESC ( B", Esc("(0") + "lqk_" + Esc("(B") + "lqk",
         {{1, "\u250c\u2500\u2510 lqk"}}},
        {"shift out to G1", Esc(")0") + "\x0eq\x0fq", {{1, "\u2500q"}}},
        {"G1 defaults to line drawing", "\x0ex\x0f", {{1, "\u2502"}}},
        {"single shifts", Esc("*0") + Esc("Nqq") + Esc("Oq"), {{1, "\u2500q\u00f1"}}},
        {"national replacement sets", Esc("(A") + "#" + Esc("(K") + "[\\]" + Esc("(B") + "#", {{1, "\u00a3\u00c4\u00d6\u00dc#"}}},
        {"designation with an intermediate", Esc("(%5") + "(W", {{1, "\u00a4\u0152"}}},
        {"DEC Technical in G3", Esc("+>") + Esc("o") + "D", {{1, "\u0394"}}},
        {"GR invoked from G1", Esc(")0") + Esc("~") + "\xf1", {{1, "\u2500"}}},
        {"96-character Latin-1 in G2", Esc(".A") + "\xe9", {{1, "\u00e9"}}},
        {"save and restore keep the sets", Esc("(0") + Esc("7") + Esc("(B") + "q" + Esc("8") + "q", {{1, "\u2500"}}, 1, 2},
    };
    for (const Case& c : cases) RunCase(c);
}

TEST(AnsiActions, Rectangles) {
    const std::string text = Esc("[1;1H") + "abcdefgh" + Esc("[2;1H") + "ijklmnop" + Esc("[3;1H") + "qrstuvwx";
    const Case cases[] = {
        {"fill", text + Esc("[88;2;3;3;5$x"), {{1, "abcdefgh"}, {2, "ijXXXnop"}, {3, "qrXXXvwx"}}},
        {"fill, 0 is the last column", text + Esc("[46;1;7;1;0$x"), {{1, "abcdef" + std::string(74, '.')}}},
        {"erase", text + Esc("[2;2;3;3$z"), {{2, "i  lmnop"}, {3, "q  tuvwx"}}},
        {"copy", text + Esc("[1;1;2;3;1;5;10;1$v"), {{5, "         abc"}, {6, "         ijk"}}},
        {"bounds beyond the screen are clipped", text + Esc("[35;3;79;999;999$x"),
         {{3, "qrstuvwx" + std::string(70, ' ') + "##"}, {24, std::string(78, ' ') + "##"}}},
        {"page selection out of range is ignored", text + Esc("[9z"), {{1, "abcdefgh"}}},
    };
    for (const Case& c : cases) RunCase(c);
}

TEST(AnsiActions, RectangleAttributes) {
    EngineFixture f;
    f.Feed("ab cd" + Esc("[1;1;1;5;1;7$r"));
    const ColourTable& t = f.s.term.colourTable;
    EXPECT_EQ(f.Attr(1, 1), t[1 | 4]);
    EXPECT_EQ(f.Attr(1, 3), t[0]);  // blanks keep theirs
    f.Feed(Esc("[1;1;1;2;7$t"));
    EXPECT_EQ(f.Attr(1, 1), t[1]);
    EXPECT_EQ(f.Attr(1, 4), t[1 | 4]);
}

TEST(AnsiActions, VtRendition) {
    EngineFixture f;
    const ColourTable& t = f.s.term.colourTable;
    struct Step {
        std::string sgr;
        int index;         // attribute index afterwards
        uint16_t colour;   // explicit colour when index is 255
    } steps[] = {
        {"[1m", 1, 0},
        {"[4;5m", 1 | 8 | 2, 0},
        {"[m", 0, 0},
        {"[;1m", 1, 0},
        {"[7;22m", 4, 0},
        {"[0;31m", 255, uint16_t((t[0] & ~0x07) | 4)},
        {"[44m", 255, uint16_t((t[0] & ~0x77) | 4 | 0x10)},
        // Over an explicit colour, the eight colours in the attribute's order.
        {"[33m", 255, uint16_t((t[0] & ~0x77) | 6 | 0x10)},
        {"[31;46m", 255, uint16_t((t[0] & ~0x77) | 4 | 0x30)},
        {"[44m", 255, uint16_t((t[0] & ~0x77) | 4 | 0x10)},
        {"[1m", 255, uint16_t((t[0] & ~0x77) | 4 | 0x10 | 8)},
        {"[7m", 255, uint16_t(((t[0] & 0xFF00)) | 0xC1)},
        {"[39;49m", 255, uint16_t((t[0] & 0xFF00) | 0x07)},
        {"[0m", 0, 0},
        {"[92;101m", 255, uint16_t((t[0] & 0xFF00) | 0x0A | 0xC0)},
        {"[0;8m", 255, 0},
        // An extended colour makes the colour explicit, its nearest one.
        {"[0;38;5;196;1m", 255, uint16_t((t[0] & ~0x0F) | 12)},
        {"[0;48;2;10;20;30;4m", 255, uint16_t((t[0] & ~0x70) | 0x200)},
    };
    for (const Step& s : steps) {
        f.Feed(Esc(s.sgr));
        EXPECT_EQ(f.s.term.attributeIndex, s.index) << s.sgr;
        if (s.index == 255) {
            EXPECT_EQ(f.s.term.explicitColour, s.colour) << s.sgr;
        }
    }
}

TEST(AnsiActions, FamilyRenditions) {
    {
        EngineFixture f("AT386");
        f.Feed(Esc("[31;44m"));
        EXPECT_EQ(f.s.term.explicitColour & 0xFF, 0x14);
        f.Feed(Esc("[7m"));
        EXPECT_EQ(f.s.term.explicitColour & 0xFF, 0x70);
        f.Feed(Esc("[0m"));
        EXPECT_EQ(f.s.term.explicitColour & 0xFF, 0x07);
    }
    {
        EngineFixture f("SCOANSI");
        f.Feed(Esc("[2;1;4m"));  // normal pair: blue on red
        EXPECT_EQ(f.s.term.explicitColour & 0xFF, 0x41);
        f.Feed(Esc("[1;7m"));     // bold then reverse of the pair
        EXPECT_EQ(f.s.term.explicitColour & 0xFF, 0x94);
        f.Feed(Esc("[0m"));
        EXPECT_EQ(f.s.term.explicitColour & 0xFF, 0x41);
        f.Feed(Esc("[=2F") + Esc("[=0G"));
        EXPECT_EQ(f.s.term.explicitColour & 0xFF, 0x02);
    }
    {
        EngineFixture f("LINUX");
        f.Feed(Esc("[32m") + Esc("[1m"));
        EXPECT_EQ(f.s.term.explicitColour & 0xFF, 0x0A);
        f.Feed(Esc("[4m"));  // underline shows in the underline colour
        EXPECT_EQ(f.s.term.explicitColour & 0xFF, 0x0F);
        f.Feed(Esc("[1;3]") + Esc("[24;22m"));
        EXPECT_EQ(f.s.term.explicitColour & 0xFF, 0x0A);
        f.Feed(Esc("[0m"));
        EXPECT_EQ(f.s.term.explicitColour & 0xFF, 0x07);
    }
}

TEST(AnsiActions, HostStatusLine) {
    EngineFixture f;
    f.Feed(Esc("[2$~") + Esc("[1$}") + "job 42 running" + Esc("[0$}") + "after");
    EXPECT_EQ(f.in.statusKind, 2);
    EXPECT_EQ(f.in.hostStatusText, "job 42 running");
    EXPECT_EQ(f.Row(1), "after");
    EngineFixture g;  // not host-writable: nothing is collected
    g.Feed(Esc("[1$}") + "text");
    EXPECT_EQ(g.Row(1), "text");
}

TEST(AnsiActions, MouseModesAndPositionReport) {
    EngineFixture f;
    f.Feed(Esc("[3Y"));
    EXPECT_EQ(f.in.mouse.mode(), qw::engine::MouseReporting::kOwn);
    f.in.mouse.Button(qw::engine::MouseButton::Left, true, 4, 2, {});
    f.Feed(Esc("[492Z"));
    ASSERT_EQ(f.replies.list.size(), 1u);
    EXPECT_EQ(f.replies.list[0], "\x1b[\x1f" "0#!");
    f.Feed(Esc("[0Y"));
    EXPECT_EQ(f.in.mouse.mode(), qw::engine::MouseReporting::kOff);
    f.Feed(Esc("[?2004h"));
    EXPECT_TRUE(f.in.bracketedPaste);
    f.Feed(Esc("[?2004l"));
    EXPECT_FALSE(f.in.bracketedPaste);
}

TEST(AnsiActions, Modes) {
    EngineFixture f;
    f.Feed(Esc("[?1h") + Esc("[?25l") + Esc("[?1000h") + Esc("[?67h") + Esc("[2h") + Esc("[12l") + Esc("[1\"q"));
    EXPECT_TRUE(f.in.cursorKeysApplication);
    EXPECT_FALSE(f.s.term.cursorVisible);
    EXPECT_EQ(f.in.mouse.mode(), qw::engine::MouseReporting::kButtonEvents);
    EXPECT_TRUE(f.in.backspaceSendsBs);
    EXPECT_FALSE(f.in.hostReady);
    EXPECT_FALSE(f.in.fullDuplex);
    EXPECT_EQ(f.s.term.writeProtection, 2);
    f.Feed(Esc("[?1;67l") + Esc("[?25h") + Esc("[?1000l") + Esc("[2;12h") + Esc("[0\"q"));
    EXPECT_FALSE(f.in.cursorKeysApplication);
    EXPECT_TRUE(f.s.term.cursorVisible);
    EXPECT_EQ(f.in.mouse.mode(), qw::engine::MouseReporting::kOff);
    EXPECT_FALSE(f.in.backspaceSendsBs);
    EXPECT_TRUE(f.in.fullDuplex);
    EXPECT_EQ(f.s.term.writeProtection, 0);
    f.Feed(Esc("]P1ff8000") + Esc("]Pzzzzzzz"));
    EXPECT_EQ(f.in.palette[1], 0xff8000u);
    EXPECT_EQ(f.in.paletteChanged, 2);
}

}  // namespace

namespace {

bool HasOscRows(const TerminalDescriptor& d) {
    for (const SequenceEntry& e : d.sequences)
        if (e.token == uint16_t(Token::OSC_STRING)) return true;
    return false;
}

TEST(AnsiActions, OperatingSystemCommandsEndAtTheirTerminatorHoweverLong) {
    // Every type with these commands: a title ended by BEL, ESC \ or 0x9C,
    // short, longer than any sequence and of a megabyte, fed whole, in the
    // receive ring's pieces and (when short) byte by byte. None of it
    // reaches the screen, the text after it is shown, and the title keeps
    // its first 255 characters.
    const std::string terminators[] = {"\a", Esc("\\"), "\x9c"};
    int types = 0;
    for (const TerminalType& type : TerminalTypes()) {
        EngineFixture probe(type.name);
        if (!HasOscRows(*probe.in.descriptor)) continue;
        ++types;
        for (const std::string& end : terminators) {
            for (size_t length : {size_t(11), size_t(300), size_t(1) << 20}) {
                std::string title;
                for (size_t i = 0; i < length; ++i) title += char('a' + i % 26);
                const std::string stream = "ab" + Esc("]2;") + title + end + "cd\r\nef";
                for (size_t chunk : {SIZE_MAX, size_t(8192), size_t(1)}) {
                    if (chunk == 1 && length > 300) continue;
                    EngineFixture f(type.name);
                    f.Feed(stream, chunk);
                    const std::string where = std::string(type.name) + " length " + std::to_string(length) +
                                              " chunk " + std::to_string(chunk) + " end " + std::to_string(end.size());
                    EXPECT_EQ(f.Row(1), "abcd") << where;
                    EXPECT_EQ(f.Row(2), "ef") << where;
                    EXPECT_EQ(f.CursorCol(), 3) << where;
                    EXPECT_EQ(f.in.title, std::u16string(title.begin(), title.begin() + std::min<size_t>(length, 255)))
                        << where;
                }
            }
        }
    }
    EXPECT_EQ(types, 9);  // the types of the ANSI descriptor
}

TEST(AnsiActions, OperatingSystemCommandsBrokenOffOrInUtf8) {
    EngineFixture f;
    f.Feed(Esc("]2;kept\a") + Esc("]2;gone\x18") + "x" + Esc("]0;gone too") + Esc("[3C") + "y" + Esc("]1;icon\a"));
    EXPECT_EQ(f.Row(1), "x   y");  // CAN abandons it; ESC and another byte start a sequence
    EXPECT_EQ(f.in.title, u"kept");
    f.Feed(Esc("]2;a\rb\nc\a"));  // controls inside do nothing
    EXPECT_EQ(f.in.title, u"abc");
    EXPECT_EQ(f.CursorRow(), 1);

    // In UTF-8 a 0x9C byte is part of a character, not the terminator.
    qw::charset::CharsetState cs;
    UseHostCharset(f.in, cs, kSetLatin1, qw::charset::kIso);
    f.Feed(Esc("%G") + Esc("]2;\xe2\x80\x9cq\xe2\x80\x9d\a") + "z");
    EXPECT_EQ(f.in.title, u"\u201cq\u201d");
    EXPECT_EQ(f.Row(1), "x   yz");
}

TEST(AnsiActions, DesignationTable) {
    qw::charset::CharsetState cs;
    EngineFixture f;
    UseHostCharset(f.in, cs, kSetLatin1, qw::charset::kIso);
    f.Feed(Esc("-B"));  // ISO 8859-2 into G1: a code page of the table
    EXPECT_EQ(f.in.charsets.g[1], kSetMultiByte);
    EXPECT_EQ(f.in.hostCharset, 28592);
    f.Feed(Esc("(Z"));  // no VISCII table here: the Spanish national set
    EXPECT_EQ(f.in.charsets.g[0], kSetAscii);
    EXPECT_EQ(f.in.charsets.national[0], kNrcSpanish);
    f.Feed(Esc("(0") + "q");  // not in the table: DEC Special Graphics
    EXPECT_EQ(f.Row(1), "\u2500");
}

}  // namespace

namespace {

TEST(AnsiActions, PagesKeepTheirTextAndType) {
    EngineFixture f;
    f.Feed("first page" + Esc("[1z"));
    EXPECT_EQ(f.Row(1), "");
    ASSERT_TRUE(SelectTerminalType(f.in, "QUILL", true));
    f.Feed("second" + Esc("[0z"));
    EXPECT_EQ(f.Row(1), "first page");
    EXPECT_EQ(f.in.type->name, "VT220");
    f.Feed(Esc("[1z"));
    EXPECT_EQ(f.Row(1), "second");
    EXPECT_EQ(f.in.type->name, "QUILL");
}

}  // namespace
