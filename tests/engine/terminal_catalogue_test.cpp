// The terminal-type catalogue and what selecting a type sets, for every
// type; the other families in particular.
#include <gtest/gtest.h>

#include "quillwin/version.h"
#include "engine/charsets.h"
#include "engine/terminal_types.h"
#include "engine_fixture.h"

namespace {

using namespace qw::engine;
using qw::engine::testing::EngineFixture;
using qw::engine::testing::Esc;

TEST(TerminalCatalogue, EveryTypeSelectsItsDescriptorAndDefaults) {
    struct Case {
        const char* name;
        const char* descriptor;
        uint8_t colour, emulation;
        bool keeps;
        const char* keys;       // empty: the type name + ".KYS"
        int attributeIndex;
        uint8_t g0, g2, g3;
    } cases[] = {
        {"N7900", "N7900", 4, 5, false, "", kEmbeddedAttributes, kSetAscii, kSetLatin1, kSetLatin1},
        {"N7901", "VIEWPOINT", 4, 5, false, "VWPT.KYS", 0, kSetWyseText, kSetLatin1, kSetLatin1},
        {"VIEWPOINT", "VIEWPOINT", 4, 5, false, "VWPT.KYS", 0, kSetWyseText, kSetLatin1, kSetLatin1},
        {"VT100", "VT220", 0, 0, false, "VT220.KYS", 0, kSetAscii, kSetLatin1, kSetDecSupplemental},
        {"VT220", "VT220", 0, 0, false, "", 0, kSetAscii, kSetLatin1, kSetDecSupplemental},
        {"VT320", "VT220", 0, 0, false, "VT220.KYS", 0, kSetAscii, kSetLatin1, kSetDecSupplemental},
        {"VT420", "VT220", 0, 0, false, "VT220.KYS", 0, kSetAscii, kSetLatin1, kSetDecSupplemental},
        {"LINUX", "VT220", 3, 4, true, "LINUX.KYS", kExplicitColour, kSetAscii, kSetOemHigh, kSetLatin1},
        {"QUILL", "VT220", 0, 1, true, "QUILLTIC.KYS", 0, kSetAscii, kSetLatin1, kSetLatin1},
        {"QUILLWIN", "VT220", 0, 1, false, "QUILLTIC.KYS", 0, kSetAscii, kSetLatin1, kSetLatin1},
        {"SCOANSI", "VT220", 1, 2, true, "", kExplicitColour, kSetAscii, kSetOemHigh, kSetLatin1},
        {"AT386", "VT220", 2, 3, true, "", kExplicitColour, kSetAscii, kSetOemHigh, kSetLatin1},
        {"WYSE50", "WYSE60", 4, 5, false, "WYSE60.KYS", kEmbeddedAttributes, kSetWyseText, kSetAscii, kSetLatin1},
        {"C332", "C332", 4, 5, false, "", kEmbeddedAttributes, kSetWyseText, kSetLatin1, kSetLatin1},
        {"WYSE60", "WYSE60", 4, 5, false, "", 0, kSetWyseText, kSetOemHigh, kSetLatin1},
        {"TV965", "TV965", 4, 5, false, "", 0, kSetAscii, kSetLatin1, kSetLatin1},
        {"IBM3161", "ibm3161", 4, 5, false, "IBM3161.KYS", kEmbeddedAttributes, kSetWyseText, kSetIbm3161, kSetLatin1},
    };
    ASSERT_EQ(TerminalTypes().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const TerminalType& type = TerminalTypes()[i];
        EXPECT_EQ(type.name, c.name);
        EXPECT_EQ(type.descriptor, c.descriptor) << c.name;
        EXPECT_EQ(type.keepsDisplayMode, c.keeps) << c.name;
        EXPECT_EQ(type.keysFile, c.keys) << c.name;

        EngineFixture f;
        f.s.term.protectFieldBits = 9;
        f.s.term.writeProtection = 1;
        ASSERT_TRUE(SelectTerminalType(f.in, c.name, true)) << c.name;
        EXPECT_EQ(f.in.descriptor->name, c.descriptor) << c.name;
        EXPECT_EQ(f.in.colourFamily, c.colour) << c.name;
        EXPECT_EQ(f.in.emulationFamily, c.emulation) << c.name;
        EXPECT_EQ(f.s.term.attributeIndex, c.attributeIndex) << c.name;
        EXPECT_EQ(f.in.charsets.g[0], c.g0) << c.name;
        EXPECT_EQ(f.in.charsets.gl, c.g0) << c.name;
        EXPECT_EQ(f.in.charsets.g[2], c.g2) << c.name;
        EXPECT_EQ(f.in.charsets.gr, c.g2) << c.name;
        EXPECT_EQ(f.in.charsets.g[3], c.g3) << c.name;
        EXPECT_EQ(f.s.term.protectFieldBits, 1) << c.name;
        EXPECT_EQ(f.s.term.writeProtection, 0) << c.name;
        EXPECT_EQ(f.in.family.statusText, std::u16string(qw::kDefaultStatusText16)) << c.name;
    }
}

TEST(TerminalCatalogue, WyseTypesSetPropagationAndBanks) {
    EngineFixture f("WYSE60");
    EXPECT_FALSE(f.in.family.propagate);
    f.in.family.banks = {0, 0, 0, 0};
    ASSERT_TRUE(SelectTerminalType(f.in, "WYSE50", true));
    EXPECT_TRUE(f.in.family.propagate);
    EXPECT_EQ(f.in.family.banks, (std::array<uint8_t, 4>{3, 6, 3, 6}));
    EXPECT_EQ(f.in.descriptor, FindDescriptor("WYSE60"));  // the same table
    ASSERT_TRUE(SelectTerminalType(f.in, "WYSE60", true));
    EXPECT_FALSE(f.in.family.propagate);
    ASSERT_TRUE(SelectTerminalType(f.in, "WYSE50", true));
    ASSERT_TRUE(SelectTerminalType(f.in, "IBM3161", true));
    EXPECT_FALSE(f.in.family.propagate);
}

TEST(TerminalCatalogue, UnknownNameChangesNothing) {
    EngineFixture f("WYSE60");
    f.in.config.screenCharset = 7;
    f.Feed(Esc("e0") + Esc("c@0C") + Esc("&") + Esc("z(host\r"));
    f.in.translationSets[3] = 5;
    const auto sets = f.in.translationSets;
    const auto banks = f.in.family.banks;
    const CharsetState charsets = f.in.charsets;
    for (const char* name : {"WYSE99", "wyse60", ""}) {
        EXPECT_FALSE(SelectTerminalType(f.in, name, true)) << name;
        EXPECT_EQ(f.in.type->name, "WYSE60");
        EXPECT_EQ(f.in.translationSets, sets);
        EXPECT_EQ(f.in.family.banks, banks);
        EXPECT_EQ(f.in.charsets, charsets);
        EXPECT_EQ(f.s.term.protectMode, 1);
        EXPECT_TRUE(f.in.family.ibmCompatible);
        EXPECT_TRUE(f.in.family.hostStatusOn);
    }
    // A known name resets the translation state to the screen's set.
    ASSERT_TRUE(SelectTerminalType(f.in, "TV965", true));
    EXPECT_EQ(f.in.translationSets, (std::array<uint8_t, 8>{7, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(f.in.family.hostStatusOn);
    EXPECT_EQ(f.s.term.protectMode, 0);
}

TEST(TerminalCatalogue, StatusLineRows) {
    // SCOANSI on 24 rows: 80 x 25 and no separate status line; back to a
    // type with a status line, the last row is the status line again.
    EngineFixture f("VT220", 24);
    ASSERT_TRUE(SelectTerminalType(f.in, "SCOANSI", true));
    EXPECT_EQ(f.s.buf.rows, 25);
    EXPECT_EQ(f.s.buf.columns, 80);
    EXPECT_FALSE(f.in.statusLineShown);
    ASSERT_TRUE(SelectTerminalType(f.in, "AT386", true));
    EXPECT_EQ(f.s.buf.rows, 25);
    ASSERT_TRUE(SelectTerminalType(f.in, "WYSE60", true));
    EXPECT_EQ(f.s.buf.rows, 24);
    EXPECT_TRUE(f.in.statusLineShown);
    EXPECT_EQ(f.s.term.bottomMargin, 24);
}

TEST(TerminalCatalogue, TabRules) {
    EngineFixture f("VT220");
    f.Feed(Esc("[3g") + Esc("[1;5H") + Esc("H"));  // one stop, at column 5
    ASSERT_TRUE(SelectTerminalType(f.in, "VIEWPOINT", true));  // rule 0: kept
    EXPECT_EQ(NextTabStop(f.s.term.tabs, 1, 80), 5);
    ASSERT_TRUE(SelectTerminalType(f.in, "WYSE60", true));  // rule 1: every eighth
    EXPECT_EQ(NextTabStop(f.s.term.tabs, 1, 80), 9);
    ASSERT_TRUE(SelectTerminalType(f.in, "C332", true));  // rule 2: none
    EXPECT_EQ(NextTabStop(f.s.term.tabs, 1, 80), 80);
}

TEST(TerminalCatalogue, StartUp) {
    EngineFixture f;
    f.Feed(Esc("[3g") + Esc("[1;5H") + Esc("H"));  // the settings' stops: column 5
    f.in.displayMode = 2;
    EXPECT_EQ(SelectStartupType(f.in, "WYSE60", true), "WYSE60");
    EXPECT_EQ(NextTabStop(f.s.term.tabs, 1, 80), 5);  // survive tab rule 1
    EXPECT_EQ(f.in.displayMode, 2);                   // no defaults with a settings file
    EXPECT_EQ(SelectStartupType(f.in, "wyse60", false), "VT220");
    EXPECT_EQ(f.in.displayMode, 5);
    EXPECT_EQ(SelectStartupType(f.in, "C332", true), "C332");
    EXPECT_EQ(NextTabStop(f.s.term.tabs, 1, 80), 80);  // C332 has none
}

TEST(TerminalCatalogue, SoftResetReselectsTheType) {
    EngineFixture f("WYSE50");
    f.Feed(Esc("=%%") + Esc("`6") + Esc("e.") + Esc("~4"));
    EXPECT_EQ(f.in.type->name, "WYSE50");
    EXPECT_EQ(f.CursorRow(), 1);
    EXPECT_EQ(f.CursorCol(), 1);
    EXPECT_EQ(f.s.term.protectFieldBits, 1);
    EXPECT_EQ(f.in.family.widthClearRule, 1);
}

}  // namespace
