#include "charset/national_sets.h"

#include <gtest/gtest.h>

namespace qw::charset {
namespace {

TEST(NationalSets, NamesAndNumbers) {
    EXPECT_EQ(NationalSetFromName("FRENCH"), 3);
    EXPECT_EQ(NationalSetFromName("JAPANESE"), 12);
    EXPECT_EQ(NationalSetFromName("french"), -1);
    EXPECT_EQ(NationalSetName(11), "SLOVENIAN");
    EXPECT_EQ(NationalSetName(13), "");
}

TEST(NationalSets, FrenchBracketAndBack) {
    NationalText french = ApplyNationalSet("a[b#", 3, false);
    EXPECT_EQ(french.bytes, "a\xBA" "b\xA3");
    EXPECT_EQ(french.codePage, 1252u);
    EXPECT_EQ(UnapplyNationalSet(french.bytes, 3, false), "a[b#");
    EXPECT_EQ(UnapplyNationalSetWide(u"a\u00BAb\u00A3", 3), u"a[b#");
    // In the OEM form the replacements are bytes of code page 437.
    NationalText oem = ApplyNationalSet("[{", 3, true);
    EXPECT_EQ(oem.bytes, "\xA7\x82");   // masculine ordinal, e acute
    EXPECT_EQ(oem.codePage, 437u);
    EXPECT_EQ(UnapplyNationalSet(oem.bytes, 3, true), "[{");
}

TEST(NationalSets, SlovenianUsesItsOwnCodePages) {
    NationalText s = ApplyNationalSet("@[", kSlovenian, false);
    EXPECT_EQ(s.bytes, "\x8E\x8A");   // Z and S with caron in 1250
    EXPECT_EQ(s.codePage, 1250u);
    NationalText oem = ApplyNationalSet("@[", kSlovenian, true);
    EXPECT_EQ(oem.bytes, "\xA6\xE6");  // the same letters in 852
    EXPECT_EQ(oem.codePage, 852u);
    EXPECT_EQ(UnapplyNationalSetWide(u"\u017D\u0160", kSlovenian), u"@[");
}

TEST(NationalSets, TableForTheScreenWriter) {
    auto german = NationalSetTable(5);
    EXPECT_EQ(german['['], 0xC4);
    EXPECT_EQ(german['~'], 0xDF);
    EXPECT_EQ(german['A'], 'A');
    EXPECT_EQ(german[0xC4], 0xC4);
    auto bad = NationalSetTable(40);
    EXPECT_EQ(bad['['], '[');
    EXPECT_EQ(ApplyNationalSet("[", 40, false).bytes, "[");
}

}  // namespace
}  // namespace qw::charset
