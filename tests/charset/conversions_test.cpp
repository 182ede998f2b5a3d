// Whole-string conversions, the byte tables of the screen writer and the
// keyboard, and the designation table.
#include <gtest/gtest.h>

#include "charset/byte_tables.h"
#include "charset/charset_state.h"
#include "charset/designations.h"
#include "charset/text_conversion.h"
#include "table_dir.h"

namespace qw::charset {
namespace {

using testing::TableDir;

TEST(TextConversion, Utf8) {
    EXPECT_EQ(Utf8ToWide("caf\xC3\xA9 \xF0\x9F\x98\x80"), u"caf\u00E9 \U0001F600");
    EXPECT_EQ(Utf8ToWide("\xC0\x9B"), u"\uFFFD\uFFFD");
    EXPECT_EQ(Utf8ToWide(""), u"");
    EXPECT_EQ(WideToUtf8(u"\u20AC\U0001F600"), "\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(TextConversion, AnsiOemAndKinds) {
    EXPECT_EQ(AnsiToWide("\x80\xE9"), u"\u20AC\u00E9");
    EXPECT_EQ(OemToWide("\xB3\x82"), u"\u2502\u00E9");
    EXPECT_EQ(WideToOem(u"\u00E9\u20AC"), "\x82?");
    EXPECT_EQ(WideToAnsi(u"\u4E00"), "?");
    EXPECT_EQ(ConvertText("\xE9", TextKind::Ansi, TextKind::Utf8), "\xC3\xA9");
    EXPECT_EQ(ConvertText("\xC3\xA9", TextKind::Utf8, TextKind::Oem), "\x82");
    EXPECT_EQ(ConvertText("\x82", TextKind::Oem, TextKind::Ansi), "\xE9");
    EXPECT_EQ(ConvertText("\x82", TextKind::Oem, TextKind::None), "\x82");
    std::string buffer = "caf\xE9";
    ConvertBufferInPlace(buffer, TextKind::Ansi, TextKind::Oem);
    EXPECT_EQ(buffer, "caf\x82");
    ConvertBufferInPlace(buffer, TextKind::Oem, TextKind::Utf8);  // not ANSI/OEM: unchanged
    EXPECT_EQ(buffer, "caf\x82");
}

TEST(TextConversion, UpperCase) {
    EXPECT_EQ(UpperCaseWide(u"abc\u00E9\u03B1\u0436\u2170\u24D0"), u"ABC\u00C9\u0391\u0416\u2160\u24B6");
}

TEST(ByteTables, CodePages) {
    CharsetState state;
    const ByteTable* t1252 = CodePageTable(state, 1252);
    ASSERT_NE(t1252, nullptr);
    EXPECT_EQ((*t1252)[0x80], 0x20AC);
    EXPECT_EQ((*t1252)[0x81], 0x0081);
    EXPECT_EQ((*t1252)[0x41], 0x0041);
    EXPECT_EQ(CodePageTable(state, 0), t1252);   // the ANSI code page
    const ByteTable* oem = CodePageTable(state, 437);
    EXPECT_EQ((*oem)[0x01], 0x0001);
    EXPECT_EQ((*oem)[0x7F], 0x007F);
    EXPECT_EQ((*oem)[0xE6], 0x00B5);
    const ByteTable* glyphs = CodePageTable(state, 437, true);
    EXPECT_EQ((*glyphs)[0x01], 0x263A);
    EXPECT_EQ((*glyphs)[0x7F], 0x2302);
    EXPECT_EQ((*glyphs)[0x00], 0x0000);
    EXPECT_EQ((*CodePageTable(state, 1252, true))[0x01], 0x0001);  // glyphs only for OEM pages
    EXPECT_EQ((*CodePageTable(state, 932))[0x82], 0xFFFF);        // a lead byte
    EXPECT_EQ((*CodePageTable(state, 932))[0xB1], 0xFF71);        // half-width katakana
    EXPECT_EQ(CodePageTable(state, 12345), nullptr);
}

TEST(ByteTables, ScreenWriterHook) {
    CharsetState state;
    ScreenByteDecoder decode{&state};
    uint16_t out = 0;
    ASSERT_TRUE(decode(437, 0x03, out));
    EXPECT_EQ(out, 0x2665);   // the heart glyph
    ASSERT_TRUE(decode(1251, 0xE9, out));
    EXPECT_EQ(out, 0x0439);
    ASSERT_TRUE(decode(1251, 0xEA, out));
    EXPECT_EQ(out, 0x043A);
    ASSERT_TRUE(decode(28596, 0xA1, out));
    EXPECT_EQ(out, 0xFFFD);   // not in ISO 8859-6
    EXPECT_FALSE(decode(12345, 0x41, out));
    EXPECT_FALSE(decode(-1, 0x41, out));
    ASSERT_TRUE(decode(1252, 0x80, out));
    EXPECT_EQ(out, 0x20AC);
}

TEST(ByteTables, KeyboardCodePage) {
    CodePageAssembler sjis{932};
    EXPECT_FALSE(AssembleCodePageByte(sjis, 0x82));
    EXPECT_EQ(AssembleCodePageByte(sjis, 0xA0), 0x3042);
    EXPECT_EQ(AssembleCodePageByte(sjis, 'a'), u'a');
    EXPECT_FALSE(AssembleCodePageByte(sjis, 0x81));
    EXPECT_EQ(AssembleCodePageByte(sjis, 0x20), 0xFFFD);
    CodePageAssembler cyrillic{1251};
    EXPECT_EQ(AssembleCodePageByte(cyrillic, 0xE9), 0x0439);
}

TEST(Designations, FileFirstThenCodePage) {
    TableDir dir;
    dir.Write("VISCII.uni", "1\nC5 1EA0\n");
    dir.Write("ANSEL_GREEK.uni", "1\nC5 03B1\n");
    CharsetState state = dir.State();
    DesignatedSet s = LookUpDesignation(state, "Z");
    EXPECT_EQ(s.kind, DesignatedSet::Kind::Table);
    EXPECT_EQ(s.tableName, "VISCII");
    s = LookUpDesignation(state, "$B");
    EXPECT_EQ(s.kind, DesignatedSet::Kind::CodePage);
    EXPECT_EQ(s.codePage, 932u);
    EXPECT_EQ(LookUpDesignation(state, "-L").codePage, 28595u);
    EXPECT_EQ(LookUpDesignation(state, "-V").kind, DesignatedSet::Kind::None);  // no file, no code page
    EXPECT_EQ(LookUpDesignation(state, "B").kind, DesignatedSet::Kind::None);   // a DEC set
    EXPECT_EQ(LookUpDesignation(state, "S").kind, DesignatedSet::Kind::Table);
    state.config.anselDesignations = false;
    EXPECT_EQ(LookUpDesignation(state, "S").kind, DesignatedSet::Kind::None);
}

}  // namespace
}  // namespace qw::charset
