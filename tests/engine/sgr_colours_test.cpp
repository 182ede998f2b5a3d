// The host's extended colours, dim, italic and strike-through, as they reach
// the cells.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "platform/cell_colours.h"

using namespace qw::engine;
using namespace qw::engine::testing;
using qw::platform::CellColours;
using qw::platform::ColourPair;
using qw::platform::GivenColour;

namespace {

constexpr uint32_t kNone = 0;

ColourPair PairAt(const EngineFixture& f, int row, int col) { return CellColours().At(ColoursAt(f.s, row, col)); }

TEST(SgrColours, EveryFormReachesTheCell) {
    struct Case {
        const char* sgr;
        uint32_t fg, bg;
        int fgColour;  // nearest attribute colour (without its bright bit), -1 unchecked
    } cases[] = {
        {"38;5;196", GivenColour(0xFF0000), kNone, 4},
        {"48;5;21", kNone, GivenColour(0x0000FF), -1},
        {"38;5;232", GivenColour(0x080808), kNone, 0},
        {"38;5;34", GivenColour(0x00AF00), kNone, 2},
        {"38;2;1;2;3", GivenColour(0x010203), kNone, 0},
        {"48;2;255;255;0", kNone, GivenColour(0xFFFF00), -1},
        {"38:2::10:20:30", GivenColour(0x0A141E), kNone, -1},
        {"38:2:10:20:30", GivenColour(0x0A141E), kNone, -1},
        {"48:5:208", kNone, GivenColour(0xFF8700), -1},
        {"38;5;196;48;5;21", GivenColour(0xFF0000), GivenColour(0x0000FF), 4},
        // More numbers than the eight colours ever needed.
        {"0;1;3;9;38;2;10;20;30;48;2;40;50;60", GivenColour(0x0A141E), GivenColour(0x28323C), -1},
        // The first sixteen indexed colours are the palette's: no extended colour.
        {"38;5;1", kNone, kNone, 4},
        {"38;5;9", kNone, kNone, 4},
        {"38:5:", kNone, kNone, 0},
        // Malformed: nothing, and their numbers are not renditions of their own.
        {"38;2;300;0;0", kNone, kNone, -1},
        {"38;5;256", kNone, kNone, -1},
        {"38;5", kNone, kNone, -1},
        {"38;2;1;2", kNone, kNone, -1},
        {"38:5", kNone, kNone, -1},
        {"38::1:2:3", kNone, kNone, -1},
        {"38:7:1:2:3", kNone, kNone, -1},
    };
    for (const Case& c : cases) {
        EngineFixture f;
        f.Feed(Esc(std::string("[") + c.sgr + "mx"));
        const ColourPair p = PairAt(f, 1, 1);
        EXPECT_EQ(p.fg, c.fg) << c.sgr;
        EXPECT_EQ(p.bg, c.bg) << c.sgr;
        EXPECT_EQ(f.display.ColoursAt(1, 1), ColoursAt(f.s, 1, 1)) << c.sgr;  // the window's image too
        if (c.fgColour >= 0) {
            EXPECT_EQ(f.Attr(1, 1) & 0x07, c.fgColour) << c.sgr;
        }
    }
}

TEST(SgrColours, MalformedFormsTakeNoOtherRendition) {
    EngineFixture f;
    const uint16_t plain = f.s.term.colourTable[0];
    for (const char* sgr : {"[38;5mx", "[48;5mx", "[38;2;1;2mx", "[38:5mx"}) {
        f.Feed(Esc("[H") + Esc(sgr));
        EXPECT_EQ(f.Attr(1, 1) & qw::platform::kAttrColourBits, plain) << sgr;  // the 5 is not blink
    }
    EngineFixture g;
    g.Feed(Esc("[38;2;300;0;0;4mx"));
    EXPECT_EQ(g.s.term.attributeIndex, 8);  // the number after the colour still applies
}

TEST(SgrColours, LaterNumbersChangeTheExtendedColours) {
    struct Case {
        const char* then;
        uint32_t fg, bg;
    } cases[] = {
        {"0", kNone, kNone},
        {"39", kNone, GivenColour(0x0000FF)},
        {"49", GivenColour(0xFF0000), kNone},
        {"32", kNone, GivenColour(0x0000FF)},
        {"103", GivenColour(0xFF0000), kNone},
        {"7", GivenColour(0x0000FF), GivenColour(0xFF0000)},
        {"1", GivenColour(0xFF0000), GivenColour(0x0000FF)},
        {"8", GivenColour(0x0000FF), GivenColour(0x0000FF)},
    };
    for (const Case& c : cases) {
        EngineFixture f;
        f.Feed(Esc("[38;5;196;48;5;21m") + Esc(std::string("[") + c.then + "mx"));
        const ColourPair p = PairAt(f, 1, 1);
        EXPECT_EQ(p.fg, c.fg) << c.then;
        EXPECT_EQ(p.bg, c.bg) << c.then;
    }
}

TEST(SgrColours, SavedWithTheCursorAndFillingErasures) {
    EngineFixture f;
    f.Feed(Esc("[38;5;196;3m") + Esc("7") + Esc("[0m") + Esc("8") + "x");
    EXPECT_EQ(PairAt(f, 1, 1).fg, GivenColour(0xFF0000));
    EXPECT_TRUE(f.Attr(1, 1) & qw::platform::kAttrItalic);
    // The VT types erase in the normal attribute, without renditions, but
    // an extended background fills what is erased.
    struct Case {
        const char* what;
        std::string bytes;
        int row, col;
    } cases[] = {
        {"EL", Esc("[1;1H") + Esc("[K"), 1, 5},
        {"ED", Esc("[2;1H") + Esc("[J"), 3, 5},
        {"ECH", Esc("[4;1H") + Esc("[3X"), 4, 3},
        {"DCH", Esc("[5;1H") + Esc("[P"), 5, 80},
        {"scrolled in", Esc("[24;1H") + "\n", 24, 1},
    };
    for (const Case& c : cases) {
        EngineFixture g;
        g.Feed(Esc("[9;38;5;100;48;5;21m") + c.bytes);
        EXPECT_EQ(g.Attr(c.row, c.col), g.s.term.colourTable[0]) << c.what;
        EXPECT_EQ(PairAt(g, c.row, c.col), (ColourPair{0, GivenColour(0x0000FF)})) << c.what;
        EXPECT_EQ(g.display.ColoursAt(c.row, c.col), ColoursAt(g.s, c.row, c.col)) << c.what;
        g.Feed(Esc("[0m") + c.bytes);
        EXPECT_EQ(ColoursAt(g.s, c.row, c.col), 0) << c.what;
    }
}

// Plain text skips writing the colours of lines that never had any: the
// lines that had some, wherever their cells went, must still lose them.
TEST(SgrColours, PlainTextOverMovedColouredCellsClearsThem) {
    const std::string coloured = Esc("[1;1H") + Esc("[48;5;21mx") + Esc("[0m");
    struct Case {
        const char* what;
        std::string moves;
        int row, col;
    } cases[] = {
        {"in place", "", 1, 1},
        {"inserted lines", Esc("[1;1H") + Esc("[L"), 2, 1},
        {"deleted lines", Esc("[2;1H") + Esc("[L") + Esc("[1;1H") + Esc("[M"), 2, 1},
        {"a scrolled region", Esc("[1;1H") + Esc("[L") + Esc("[1;10r") + Esc("[10;1H") + "\n" + Esc("[r"), 1, 1},
        {"a copied rectangle", Esc("[1;1;1;1;1;3;5;1$v"), 3, 5},
        {"the review ring turning", std::string(2000, '\n'), 24, 1},
        {"a new line length", Esc("[?3h"), 1, 1},
    };
    for (const Case& c : cases) {
        EngineFixture f;
        f.Feed(coloured + c.moves + Esc("[" + std::to_string(c.row) + ";" + std::to_string(c.col) + "H") + "y");
        EXPECT_EQ(ColoursAt(f.s, c.row, c.col), 0) << c.what;
        EXPECT_EQ(f.display.ColoursAt(c.row, c.col), 0) << c.what;
    }
    // The copy keeps its colours until then.
    EngineFixture f;
    f.Feed(coloured + Esc("[1;1;1;1;1;3;5;1$v"));
    EXPECT_EQ(PairAt(f, 3, 5).bg, GivenColour(0x0000FF));
}

TEST(SgrColours, Renditions) {
    using namespace qw::platform;
    struct Case {
        const char* sgr;
        uint16_t bits;
    } cases[] = {
        {"2", kAttrDim},
        {"3", kAttrItalic},
        {"9", kAttrStrike},
        {"2;3;9", kAttrDim | kAttrItalic | kAttrStrike},
        {"2;3;9;22", kAttrItalic | kAttrStrike},
        {"2;3;9;23", kAttrDim | kAttrStrike},
        {"2;3;9;29", kAttrDim | kAttrItalic},
        {"2;3;9;0", 0},
        {"1;3", kAttrItalic},  // with a combination of the colour table
        {"31;9", kAttrStrike}, // with an explicit colour
    };
    for (const Case& c : cases) {
        EngineFixture f;
        f.Feed(Esc(std::string("[") + c.sgr + "mx"));
        EXPECT_EQ(f.Attr(1, 1) & kAttrRenditions, c.bits) << c.sgr;
    }
}

TEST(SgrColours, ColourFamilies) {
    {
        // LINUX: 38;5 is a colour; 38 alone keeps its underline.
        EngineFixture f("LINUX");
        f.Feed(Esc("[38;5;196mx") + Esc("[0;38mx"));
        EXPECT_EQ(PairAt(f, 1, 1).fg, GivenColour(0xFF0000));
        EXPECT_EQ(ColoursAt(f.s, 1, 2), 0);
        EXPECT_TRUE(f.in.colours.underline);
    }
    {
        // SCOANSI shows reverse with its flag: the extended colours exchange
        // as the flag comes and goes.
        EngineFixture f("SCOANSI");
        f.Feed(Esc("[38;5;196m") + Esc("[7mx") + Esc("[27mx"));
        EXPECT_EQ(PairAt(f, 1, 1).bg, GivenColour(0xFF0000));
        EXPECT_EQ(PairAt(f, 1, 2).fg, GivenColour(0xFF0000));
        // Its erasures take the current colours.
        f.Feed(Esc("[48;5;21m") + Esc("[K"));
        EXPECT_EQ(CellAt(f.s, 1, 3).attr & 0x70, 0x10);
    }
    {
        EngineFixture f("AT386");
        f.Feed(Esc("[48;2;0;128;0mx"));
        EXPECT_EQ(PairAt(f, 1, 1).bg, GivenColour(0x008000));
    }
}

TEST(SgrColours, PairTableIsBoundedAndShared) {
    qw::platform::ColourPairTable t;
    EXPECT_EQ(t.Intern(ColourPair{}), 0);
    const uint16_t a = t.Intern(ColourPair{GivenColour(1), 0});
    EXPECT_EQ(t.Intern(ColourPair{GivenColour(1), 0}), a);
    EXPECT_NE(t.Intern(ColourPair{0, GivenColour(1)}), a);
    for (uint32_t k = 2; t.Size() < qw::platform::ColourPairTable::kCapacity; ++k) t.Intern(ColourPair{GivenColour(k), 0});
    // Full: a new pair has no entry, the cell falls back to its attribute.
    EXPECT_EQ(t.Intern(ColourPair{0, GivenColour(7)}), 0);
    EXPECT_EQ(t.Intern(ColourPair{GivenColour(1), 0}), a);
}

TEST(SgrColours, NearestColour) {
    const auto& pal = qw::platform::AttributePalette();
    struct Case {
        uint32_t rgb;
        int expected;
    } cases[] = {{0x000000, 0}, {0xFFFFFF, 15}, {0xFF1010, 12}, {0x101090, 1}, {0xB0B0B0, 7}, {0x20E020, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(qw::platform::NearestColour(c.rgb, pal.data(), 16), c.expected) << std::hex << c.rgb;
}

}  // namespace
