#include "text/case.h"

#include <gtest/gtest.h>

namespace qw::text {
namespace {

TEST(Case, AsciiUpperChangesOnlyAsciiLetters) {
    EXPECT_EQ(AsciiUpper("set term vt220"), "SET TERM VT220");
    // UTF-8 and Latin-1 bytes pass unchanged, so names keep their bytes.
    EXPECT_EQ(AsciiUpper("caf\xC3\xA9 \xE9"), "CAF\xC3\xA9 \xE9");
    EXPECT_EQ(AsciiUpper("[a-z]{}`@"), "[A-Z]{}`@");
    EXPECT_TRUE(EqualsAsciiUpper("Default", "DEFAULT"));
    EXPECT_FALSE(EqualsAsciiUpper("Defaults", "DEFAULT"));
    EXPECT_FALSE(EqualsAsciiUpper("d\xC3\xA9", "D\xC3\x89"));
}

TEST(Case, UpperSimpleIsTheUnicodeMapping) {
    EXPECT_EQ(UpperSimple(u"abc\u00E9\u03B1\u0436\u2170\u24D0"), u"ABC\u00C9\u0391\u0416\u2160\u24B6");
    // One unit for one unit: sharp s has no simple upper case, surrogates stay.
    EXPECT_EQ(UpperSimple(u"\u00DF\U0001044E"), u"\u00DF\U0001044E");
}

}  // namespace
}  // namespace qw::text
