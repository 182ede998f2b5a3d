#include "charset/composition.h"

#include <gtest/gtest.h>

#include "charset/charset_state.h"

namespace qw::charset {
namespace {

TEST(Compose, CanonicalPrivateAndDynamic) {
    CharsetState state;
    EXPECT_EQ(Compose(state, u"A\u0300", false), 0x00C0);
    EXPECT_EQ(Compose(state, u"\u00EA\u0301", false), 0x1EBF);
    EXPECT_EQ(Compose(state, u"s\u0300", false), 0xFFFF);   // private codes need allow-new
    EXPECT_EQ(Compose(state, u"s\u0300", true), 0xE801);
    EXPECT_EQ(Compose(state, u"i\uFE20", true), 0xE866);
    EXPECT_EQ(Compose(state, u"u\uFE21", true), 0xE865);
    EXPECT_EQ(Compose(state, u"q\u0308", true), 0xE900);
    EXPECT_EQ(Compose(state, u"q\u0301", true), 0xE901);
    EXPECT_EQ(Compose(state, u"q\u0308", true), 0xE900);
    // Marks stack on private codes.
    EXPECT_EQ(Compose(state, u"\uE801\u0323", true), 0xE902);
    EXPECT_EQ(Decompose(state, 0xE902), u"s\u0300\u0323");
    EXPECT_EQ(Compose(state, u"A", true), 0xFFFF);
    EXPECT_EQ(state.dynamicCombinations.size(), 3u);
}

TEST(Compose, TheDynamicListStopsAtTheEndOfItsRange) {
    CharsetState state;
    for (int i = 0; i < 0x700; ++i)
        ASSERT_EQ(Compose(state, std::u16string{char16_t(0x4E00 + i), 0x0301}, true), 0xE900 + i);
    EXPECT_EQ(state.dynamicCombinations.size(), 0x700u);
    EXPECT_EQ(Decompose(state, 0xEFFF), (std::u16string{char16_t(0x4E00 + 0x6FF), 0x0301}));
    // Full: a new pair gives its base character; known ones still compose.
    EXPECT_EQ(Compose(state, u"\u9000\u0301", true), 0x9000);
    EXPECT_EQ(Compose(state, u"\u4E00\u0301", true), 0xE900);
    EXPECT_EQ(state.dynamicCombinations.size(), 0x700u);
}

TEST(Decompose, Table) {
    CharsetState state;
    EXPECT_EQ(Decompose(state, 0x00C0), u"A\u0300");
    EXPECT_EQ(Decompose(state, 0x1EA4), u"\u00C2\u0301");  // one step
    EXPECT_EQ(Decompose(state, 0xE84C), u"A\u030B");
    EXPECT_EQ(Decompose(state, 0xE84D), u"\uE84D");         // not assigned
    EXPECT_EQ(Decompose(state, 0xE9AB), u"\uE9AB");         // not made yet
    EXPECT_EQ(Decompose(state, 'A'), u"A");
}

TEST(Decompose, ACycleOfMadeUpCodesEnds) {
    CharsetState state;
    // A host may name codes that do not exist yet as bases.
    EXPECT_EQ(Compose(state, u"\uE901\u0301", true), 0xE900);
    EXPECT_EQ(Compose(state, u"\uE900\u0301", true), 0xE901);
    std::u16string parts = Decompose(state, 0xE900);
    EXPECT_LT(parts.size(), 40u);
    EXPECT_EQ(parts.back(), 0x0301);
}

TEST(Marks, RangesAndSpacingPartners) {
    EXPECT_TRUE(IsCombiningMark(0x0300));
    EXPECT_TRUE(IsCombiningMark(0x0362));
    EXPECT_FALSE(IsCombiningMark(0x0363));
    EXPECT_TRUE(IsCombiningMark(0xFE23));
    EXPECT_FALSE(IsCombiningMark('a'));
    EXPECT_TRUE(IsAboveMark(0x0301));
    EXPECT_FALSE(IsAboveMark(0x0323));
    EXPECT_FALSE(IsAboveMark(0x0327));
    EXPECT_EQ(SpacingFormOf(0x0301), 0x00B4);
    EXPECT_EQ(SpacingFormOf(0x0323), 0);
    EXPECT_EQ(CombiningFormOf(0x00B4), 0x0301);
    EXPECT_EQ(CombiningFormOf(0x0301), 0x0384);
    EXPECT_EQ(CombiningFormOf('a'), 0);
}

TEST(DisplayForm, LineDrawingPrivateCombinationsAndZeroWidthSpace) {
    CharsetState state;
    Compose(state, u"q\u0308", true);
    EXPECT_EQ(DisplayForm(state, u"a\uE600\uE6C4\u200Bb\uE801\uE900\u00E9"),
              u"a\u2500\u25C4bs\u0300q\u0308\u00E9");
}

}  // namespace
}  // namespace qw::charset
