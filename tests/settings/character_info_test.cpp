#include "settings/character_info.h"

#include <gtest/gtest.h>

namespace qw::settings {
namespace {

TEST(CharacterInfo, UnicodeDatWithAbbreviations) {
    CharacterNames n;
    // 0x80 stands for "LATIN", 0x81 for "CAPITAL LETTER".
    n.LoadUnicodeDat("# names\n\x80LATIN\n\x81" "CAPITAL LETTER\n0041;\x80\x81" "A\n0041;SECOND\nzz;bad\n");
    EXPECT_EQ(n.Name(0x41), "LATIN CAPITAL LETTER A");
    EXPECT_EQ(n.Name(0x42), "");
}

TEST(CharacterInfo, UnicodeDataWithControlsAndRanges) {
    CharacterNames n;
    n.LoadUnicodeData(
        "0007;<control>;Cc;0;BN;;;;;N;BELL;;;;\n"
        "00E9;LATIN SMALL LETTER E WITH ACUTE;Ll;0;L;0065 0301;;;;N;;;00C9;;00C9\n"
        "4E00;<CJK Ideograph, First>;Lo;0;L;;;;;N;;;;;\n"
        "9FFF;<CJK Ideograph, Last>;Lo;0;L;;;;;N;;;;;\n");
    EXPECT_EQ(n.Name(7), "BELL");
    EXPECT_EQ(n.Name(0xE9), "LATIN SMALL LETTER E WITH ACUTE");
    EXPECT_EQ(n.Name(0x4E2D), "CJK UNIFIED IDEOGRAPH-4E2D");
}

TEST(CharacterInfo, Lines) {
    CharacterNames n;
    n.LoadUnicodeData("2500;BOX DRAWINGS LIGHT HORIZONTAL;So;;;;;;;;;;;\n0065;LATIN SMALL LETTER E;Ll;;;;;;;;;;;\n"
                      "0301;COMBINING ACUTE ACCENT;Mn;;;;;;;;;;;\n");
    CharacterFacts f;
    f.code = 0xE600;  // the line-drawing range
    f.line = 3;
    f.position = 7;
    f.font = "DejaVu Sans Mono";
    auto lines = CharacterInfoLines(f, n);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Unicode = 2500 (hex), 9472 (decimal) ");
    EXPECT_EQ(lines[1], "BOX DRAWINGS LIGHT HORIZONTAL");
    EXPECT_EQ(lines[2], "Line 3, position 7");
    EXPECT_EQ(lines[3], "Displayed in DejaVu Sans Mono");

    f.code = 0xE900;
    f.components = U"\u0065\u0301";
    f.font.clear();
    lines = CharacterInfoLines(f, n);
    EXPECT_EQ(lines[1], "Unicode (hex) = 0065 LATIN SMALL LETTER E, 0301 COMBINING ACUTE ACCENT");
    EXPECT_EQ(lines.back(), "Displayed in internal bitmap");
}

}  // namespace
}  // namespace qw::settings
