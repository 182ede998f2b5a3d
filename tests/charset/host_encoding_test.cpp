#include "charset/host_encoding.h"

#include <gtest/gtest.h>

#include "charset/charset_state.h"
#include "charset/composition.h"
#include "charset/host_decoding.h"
#include "table_dir.h"

namespace qw::charset {
namespace {

using testing::TableDir;

TEST(Utf8Encoding, Table) {
    CharsetState state;
    struct {
        std::u16string text;
        std::string bytes;
    } cases[] = {
        {u"A", "A"},
        {u"\u00E9", "\xC3\xA9"},
        {u"\u20AC", "\xE2\x82\xAC"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},       // a surrogate pair is one sequence
        {std::u16string(1, char16_t(0xD83D)), "\xEF\xBF\xBD"},  // a lone surrogate
        {std::u16string(1, char16_t(0xDE00)) + u"A", "\xEF\xBF\xBD" "A"},
    };
    for (const auto& c : cases) EXPECT_EQ(EncodeHostText(state, c.text, kUtf8), c.bytes);
    EXPECT_EQ(EncodeHostChar(state, 0xD83D, kUtf8), "\xEF\xBF\xBD");
}

TEST(HostEncoding, CodePages) {
    CharsetState state;
    EXPECT_EQ(EncodeHostChar(state, 0x20AC, 1252), "\x80");
    EXPECT_EQ(EncodeHostChar(state, 0x0081, 1252), "\x81");
    EXPECT_EQ(EncodeHostChar(state, 0x0439, 1251), "\xE9");
    EXPECT_EQ(EncodeHostChar(state, 0x3042, 932), "\x82\xA0");
    EXPECT_EQ(EncodeHostChar(state, 0x00E9, kIso), "\xE9");
    EXPECT_EQ(EncodeHostChar(state, 0x2502, kOem), "\xB3");     // the OEM set uses the OEM code page
    // No mapping: the decomposition instead (A with dot below -> "A?").
    EXPECT_EQ(EncodeHostChar(state, 0x1EA0, 1252), "A?");
    EXPECT_EQ(EncodeHostChar(state, 0x1EA4, 1252), "\xC2?");     // A-circumflex with acute
    EXPECT_EQ(EncodeHostChar(state, 0x4E00, 1252), "?");
    // Not a code page: the low byte.
    EXPECT_EQ(EncodeHostChar(state, 0x01E9, kNone), "\xE9");
    EXPECT_EQ(EncodeHostChar(state, 0x0141, CharsetId(12345)), "\x41");
}

TEST(HostEncoding, ByteTableSets) {
    TableDir dir;
    dir.Write("i-8859-2.uni", "2\nA1 0104\nE9 00E9\n");
    CharsetState state = dir.State();
    EXPECT_EQ(EncodeHostChar(state, 'x', IsoPart(2)), "x");
    EXPECT_EQ(EncodeHostChar(state, 0x0104, IsoPart(2)), "\xA1");
    // Neither A with dot below nor the dot below: "A?".
    EXPECT_EQ(EncodeHostChar(state, 0x1EA0, IsoPart(2)), "A?");
    // e with circumflex and acute decomposes to e-circumflex, which decomposes again.
    EXPECT_EQ(EncodeHostChar(state, 0x1EBF, IsoPart(2)), "e??");
    EXPECT_EQ(EncodeHostChar(state, 0x4E00, IsoPart(2)), "?");
    // A missing table: "?" for everything outside ASCII.
    EXPECT_EQ(EncodeHostChar(state, 0x00E9, IsoPart(3)), "?");
    EXPECT_EQ(EncodeHostChar(state, 'a', IsoPart(3)), "a");
}

TEST(HostEncoding, NamedTableOverstrikesAccents) {
    TableDir dir;
    dir.Write("screen.uni", "3\nB4 00B4\nA4A1 3000\nE9 00E9\n");
    CharsetState state = dir.State();
    state.config.screenTableName = "screen";
    state.config.backspace = 127;
    EXPECT_EQ(EncodeHostChar(state, 0x3000, kOtherCrt), "\xA4\xA1");
    EXPECT_EQ(EncodeHostChar(state, 0x00E9, kOtherCrt), "\xE9");
    EXPECT_EQ(EncodeHostChar(state, 0x00E1, kOtherCrt), "a\x7F\xB4");  // a, backspace, acute
    EXPECT_EQ(EncodeHostChar(state, 0x00E8, kOtherCrt), "e?");
    // Encoding for the printer's table is the low byte.
    EXPECT_EQ(EncodeHostChar(state, 0x3000, kOtherPrt), std::string(1, '\0'));
}

TEST(HostEncoding, T160e) {
    CharsetState state;
    EXPECT_EQ(EncodeHostChar(state, 'A', kT160e), "A");
    EXPECT_EQ(EncodeHostChar(state, 0x00C6, kT160e), "\xC1");
    EXPECT_EQ(EncodeHostChar(state, 0x02DA, kT160e), "\xC3");     // shares its byte with U+00B0
    EXPECT_EQ(EncodeHostChar(state, 0x00B2, kT160e), "\xAB" "2"); // superscript two
    EXPECT_EQ(EncodeHostChar(state, 0x208D, kT160e), "\xAD" "(");
    EXPECT_EQ(EncodeHostChar(state, 0x00E9, kT160e), "\xA7" "e");  // the diacritic first
    EXPECT_EQ(EncodeHostChar(state, 0x0449, kT160e), "\x49");      // otherwise the low byte
}

TEST(HostEncoding, Cccii) {
    TableDir dir;
    dir.Write("cccii.uni", "1\n213021 4E00\n");
    CharsetState state = dir.State();
    EXPECT_EQ(EncodeHostChar(state, 0x4E00, kCccii), "\xC0" "0F0");
    EXPECT_EQ(EncodeHostChar(state, 0x4E00, kCccii, true), "!0!");
    EXPECT_EQ(EncodeHostChar(state, 0x4E00, kCccii2), "!0!");
    EXPECT_EQ(EncodeHostChar(state, 0x2502, kCccii), "\xB3");      // code page 437
    // And back.
    EXPECT_EQ(DecodeHostChar(state, "\xC0" "0F0", kCccii).code, 0x4E00);
    TableDir empty;
    CharsetState none = empty.State();
    EXPECT_EQ(EncodeHostChar(none, 0x4E01, kCccii), "\x01");
}

TEST(HostEncoding, UsmarcWritesDiacriticsBeforeTheBase) {
    TableDir dir;
    dir.Copy("usmarc.uni");
    CharsetState state = dir.State();
    EXPECT_EQ(EncodeHostChar(state, 0x0141, kUsmarc), "\xA1");
    EXPECT_EQ(EncodeHostChar(state, 0x0301, kUsmarc), "\xE2");
    EXPECT_EQ(EncodeHostChar(state, 0x00E9, kUsmarc), "\xE2" "e");
    EXPECT_EQ(EncodeHostChar(state, 0x00B4, kUsmarc), "\xE2");       // the spacing acute's partner
    EXPECT_EQ(EncodeHostChar(state, 0x4E00, kUsmarc), "?");
    // Every character that MARC-8 can write decodes back to itself.
    for (char16_t c : {u'\u00E9', u'\u1EBF', u'\u1EB9', u'\u01D8', u'\u00C7', u'\u1E69', u'\u0144'}) {
        std::string bytes = EncodeHostChar(state, c, kUsmarc);
        DecodeResult r = DecodeHostChar(state, bytes, kUsmarc);
        EXPECT_EQ(r.status, DecodeStatus::Complete) << int(c);
        EXPECT_EQ(r.code, c) << int(c);
    }
    // A made-up combination goes back to its base and mark.
    char16_t made = DecodeHostChar(state, "\xE8" "q", kUsmarc).code;
    EXPECT_EQ(EncodeHostChar(state, made, kUsmarc), "\xE8" "q");
}

}  // namespace
}  // namespace qw::charset
