// Characters beyond U+FFFF as the units cells hold.
#include "text/supplementary.h"

#include <gtest/gtest.h>

#include "text/width.h"

namespace qw::text {
namespace {

TEST(SupplementaryUnits, StandForTheirCharacterAndItsWidth) {
    struct Case {
        char32_t c;
        bool wide;
    } cases[] = {
        {0x1F600, true},   // an emoji
        {0x20000, true},   // CJK extension B
        {0x1D400, false},  // mathematical bold capital A
        {0x10FFFF, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(unsigned(c.c));
        const char16_t unit = CellUnit(c.c);
        EXPECT_TRUE(IsSupplementaryUnit(unit));
        EXPECT_EQ(CellUnit(c.c), unit) << "the same unit every time";
        EXPECT_EQ(UnitCodePoint(unit), c.c);
        EXPECT_EQ(IsWide(unit), c.wide);
        std::u16string text;
        AppendUnit(text, unit);
        EXPECT_EQ(text.size(), 2u);
        EXPECT_EQ(CellUnits(text), std::u16string(1, unit));
    }
}

TEST(SupplementaryUnits, TheSixteenBitRangeIsItselfAndBadInputIsTheReplacement) {
    EXPECT_EQ(CellUnit(U'A'), u'A');
    EXPECT_EQ(CellUnit(0x4E2D), u'\u4E2D');
    EXPECT_EQ(CellUnit(0xD800), u'\uFFFD');  // a surrogate is no character
    EXPECT_EQ(CellUnit(0x110000), u'\uFFFD');
    EXPECT_EQ(UnitCodePoint(u'\u00E9'), U'\u00E9');
    EXPECT_EQ(UnitCodePoint(0xDFFF), U'\uFFFD');  // never given out
    EXPECT_EQ(CellUnits(u"a\xD800" "b\xDC00"), u"a\uFFFDb\uFFFD");
    std::u16string text;
    AppendUnit(text, u'x');
    EXPECT_EQ(text, u"x");
}

TEST(SupplementaryUnits, AFullTableGivesTheReplacementAndKeepsWhatItHas) {
    const char16_t first = CellUnit(0x1F601);
    for (char32_t c = 0x30000; c < 0x30000 + kSupplementaryCapacity; ++c) CellUnit(c);
    EXPECT_EQ(CellUnit(0x31000), u'\uFFFD');
    EXPECT_EQ(CellUnit(0x1F601), first);
    EXPECT_EQ(UnitCodePoint(first), U'\U0001F601');
}

}  // namespace
}  // namespace qw::text
