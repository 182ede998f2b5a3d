#include "engine/terminal_types.h"

#include <gtest/gtest.h>

#include "engine/charsets.h"
#include "engine_fixture.h"

namespace {

using namespace qw::engine;
using qw::engine::testing::EngineFixture;

TEST(TerminalTypes, CatalogueNamesEveryType) {
    const char* names[] = {"N7900", "N7901", "VIEWPOINT", "VT100", "VT220", "VT320", "VT420", "LINUX", "QUILL",
                           "QUILLWIN", "SCOANSI", "AT386", "WYSE50", "C332", "WYSE60", "TV965", "IBM3161"};
    ASSERT_EQ(TerminalTypes().size(), std::size(names));
    for (size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(TerminalTypes()[i].name, names[i]);
    EXPECT_EQ(FindTerminalType("vt220"), nullptr);  // names compare exactly
}

TEST(TerminalTypes, SelectionOfTheAnsiTypes) {
    struct Case {
        const char* name;
        uint8_t colour, emulation;
        int attributeIndex;
        uint8_t g2, g3;
        WrapMode wrap;
    } cases[] = {
        {"VT100", kColourVt, kEmulationVt, 0, kSetLatin1, kSetDecSupplemental, WrapMode::WrapCrLf},
        {"VT420", kColourVt, kEmulationVt, 0, kSetLatin1, kSetDecSupplemental, WrapMode::WrapCrLf},
        {"QUILL", kColourVt, kEmulationNative, 0, kSetLatin1, kSetLatin1, WrapMode::WrapCrLf},
        {"SCOANSI", kColourSco, kEmulationSco, kExplicitColour, kSetOemHigh, kSetLatin1, WrapMode::Wrap},
        {"AT386", kColourAt386, kEmulationAt386, kExplicitColour, kSetOemHigh, kSetLatin1, WrapMode::Wrap},
        {"LINUX", kColourLinux, kEmulationLinux, kExplicitColour, kSetOemHigh, kSetLatin1, WrapMode::WrapCrLf},
    };
    for (const Case& c : cases) {
        EngineFixture f;
        f.s.term.originMode = true;
        f.s.term.topMargin = 5;
        ASSERT_TRUE(SelectTerminalType(f.in, c.name, true)) << c.name;
        EXPECT_EQ(f.in.colourFamily, c.colour) << c.name;
        EXPECT_EQ(f.in.emulationFamily, c.emulation) << c.name;
        EXPECT_EQ(f.s.term.attributeIndex, c.attributeIndex) << c.name;
        EXPECT_EQ(f.in.charsets.g[0], kSetAscii) << c.name;
        EXPECT_EQ(f.in.charsets.g[1], kSetDecGraphics) << c.name;
        EXPECT_EQ(f.in.charsets.g[2], c.g2) << c.name;
        EXPECT_EQ(f.in.charsets.g[3], c.g3) << c.name;
        EXPECT_EQ(f.in.charsets.gr, c.g2) << c.name;
        EXPECT_EQ(f.s.term.wrapMode, c.wrap) << c.name;
        EXPECT_FALSE(f.s.term.originMode) << c.name;
        EXPECT_EQ(f.s.term.topMargin, 1) << c.name;
        EXPECT_EQ(f.s.term.bottomMargin, f.s.buf.rows) << c.name;
    }
}

TEST(TerminalTypes, PcConsoleTypesUseTwentyFiveRows) {
    EngineFixture f;
    ASSERT_TRUE(SelectTerminalType(f.in, "SCOANSI", true));
    EXPECT_EQ(f.s.buf.rows, 25);
    EXPECT_EQ(f.s.buf.columns, 80);
    EXPECT_FALSE(f.in.statusLineShown);
    EXPECT_TRUE(f.s.term.eraseUsesCurrentAttribute);
    EXPECT_EQ(f.s.term.colourTable[0], 0x07);
}

TEST(TerminalTypes, DisplayModeDefaults) {
    EngineFixture f;
    f.in.displayMode = 2;
    ASSERT_TRUE(SelectTerminalType(f.in, "QUILL", true));
    EXPECT_EQ(f.in.displayMode, 2);  // QUILL keeps the display mode
    ASSERT_TRUE(SelectTerminalType(f.in, "VT100", true));
    EXPECT_EQ(f.in.displayMode, 5);
}

TEST(TerminalTypes, ConvertColourTable) {
    EngineFixture f;
    f.s.term.colourTable.fill(0x9F);  // blink, bright white on blue shown bright
    f.in.displayMode = 2;
    ConvertColourTable(f.in, 2, 5);
    EXPECT_EQ(f.s.term.colourTable[0], 0x19F);
    EXPECT_EQ(f.in.displayMode, 5);
    ConvertColourTable(f.in, 5, 5);
    EXPECT_EQ(f.s.term.colourTable[0], 0x19F);
}

TEST(TerminalTypes, FailedSelectionChangesNothing) {
    EngineFixture f;
    f.Feed("\x1b[5;10r\x1b(0");
    const CharsetState before = f.in.charsets;
    EXPECT_FALSE(SelectTerminalType(f.in, "VT999", true));
    EXPECT_FALSE(SelectTerminalType(f.in, "vt100", true));
    EXPECT_EQ(f.in.type->name, "VT220");
    EXPECT_EQ(f.s.term.topMargin, 5);
    EXPECT_EQ(f.in.charsets, before);
}

TEST(TerminalTypes, TabRuleAndMultiByteSet) {
    EngineFixture f;
    f.Feed("\x1b[3g");
    f.in.charsets.g[2] = kSetMultiByte;
    ASSERT_TRUE(SelectTerminalType(f.in, "VT320", true));
    EXPECT_EQ(NextTabStop(f.s.term.tabs, 1, 80), 9);  // tab rule 1: every eighth column
    EXPECT_EQ(f.in.charsets.g[2], kSetMultiByte);
}

}  // namespace
