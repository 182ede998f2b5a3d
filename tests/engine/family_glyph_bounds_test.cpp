#include <gtest/gtest.h>

#include "engine/charsets.h"

using namespace qw::engine;

// Every byte the host can send, through every family glyph set: each gives a
// character and none reads outside its table (the sanitizers watch).
TEST(FamilyGlyphs, EveryByteOfEverySetGivesACharacter) {
    for (int code = 0; code < 32; ++code)
        for (int b = 0; b < 256; ++b) (void)FamilyGlyph(uint8_t(code), uint8_t(b));
    // N7900 graphics: the twelve glyph groups, blank beyond them.
    EXPECT_EQ(FamilyGlyph(kSetN7900Graphics, 0x30), 0x20);
    EXPECT_EQ(FamilyGlyph(kSetN7900Graphics, 0x7F), 0x20);
    EXPECT_NE(FamilyGlyph(kSetN7900Graphics, 0x40), 0);
}
