#include "charset/host_decoding.h"

#include <gtest/gtest.h>

#include <vector>

#include "charset/charset_state.h"
#include "charset/composition.h"
#include "table_dir.h"
#include "text/supplementary.h"

namespace qw::charset {
namespace {

using testing::TableDir;

// What the bytes decode to, written out: characters as U+XXXX, plain bytes
// (the caller's own) as "b:XX".
std::string Trace(CharsetState& state, std::string_view bytes, CharsetId id) {
    HostDecoder decoder{id, {}};
    std::vector<DecodedItem> items;
    for (char b : bytes) FeedHostByte(state, decoder, uint8_t(b), items);
    std::string out;
    char buf[16];
    for (const auto& item : items) {
        if (item.isChar)
            snprintf(buf, sizeof buf, "U+%04X ", unsigned(qw::text::UnitCodePoint(item.code)));
        else
            snprintf(buf, sizeof buf, "b:%02X ", unsigned(item.byte));
        out += buf;
    }
    if (!decoder.pending.empty()) out += "pending";
    return out;
}

struct Case {
    const char* bytes;
    const char* expected;
};

TEST(Utf8Decoding, Table) {
    const Case cases[] = {
        {"\xC3\xA9", "U+00E9 "},
        {"\xE2\x82\xAC", "U+20AC "},
        {"A", "b:41 "},
        // A broken prefix gives 0xFFFF and the offending byte is processed afresh.
        {"\xC3" "A", "U+FFFF b:41 "},
        {"\xE2\x82\x1B[m", "U+FFFF b:1B b:5B b:6D "},
        {"\xE2" "\xC3\xA9", "U+FFFF U+00E9 "},
        // Overlong forms, surrogates and code points past U+10FFFF are rejected.
        {"\xC0\x9B", "U+FFFF "},
        {"\xE0\x80\xAF", "U+FFFF "},
        {"\xED\xA0\x80", "U+FFFF "},
        {"\xF4\x90\x80\x80", "U+FFFF "},
        {"\xFF", "U+FFFF "},
        // Beyond the 16-bit range: the unit that stands for the character.
        {"\xF0\x9F\x98\x80", "U+1F600 "},
        // A stray continuation byte is the caller's.
        {"\x80", "b:80 "},
        {"\xE2\x82", "pending"},
    };
    CharsetState state;
    for (const auto& c : cases) EXPECT_EQ(Trace(state, c.bytes, kUtf8), c.expected) << c.bytes;
}

TEST(HostDecoding, EuroByteMeansTheEuroInEverySet) {
    CharsetState state;
    state.config.euroByte = 0x80;
    for (CharsetId id : {kUtf8, kNone, kUsmarc, IsoPart(2), CharsetId(1251), CharsetId(437)}) {
        DecodeResult r = DecodeHostChar(state, "\x80", id);
        EXPECT_EQ(r.status, DecodeStatus::Complete) << id;
        EXPECT_EQ(r.code, 0x20AC) << id;
    }
    EXPECT_EQ(DecodeHostChar(state, "\x81", CharsetId(1252)).code, 0x0081);
}

TEST(HostDecoding, WindowsCodePages) {
    CharsetState state;
    const Case cases[] = {
        {"\x80", "U+20AC "},          // 0x80-0x9F complete in the code page
        {"\xE9", "b:E9 "},            // the emulation writes the rest itself
        {"\x1B", "b:1B "},
    };
    for (const auto& c : cases) EXPECT_EQ(Trace(state, c.bytes, 1252), c.expected) << c.bytes;
    // Vietnamese 1258 has combining marks of its own: they complete.
    EXPECT_EQ(Trace(state, "\xEC", 1258), "U+0301 ");
    // Double-byte code pages: the lead byte waits for its trail byte.
    EXPECT_EQ(Trace(state, "\x82\xA0", 932), "U+3042 ");
    EXPECT_EQ(Trace(state, "\xB0\xA1", 936), "U+554A ");
    EXPECT_EQ(Trace(state, "\x82", 932), "pending");
    // A control after a lead byte ends the broken character and is not lost.
    EXPECT_EQ(Trace(state, "\x82\x1B", 932), "U+FFFF b:1B ");
}

TEST(HostDecoding, PassThroughSets) {
    CharsetState state;
    for (CharsetId id : {kNone, kDec, kOem, SetId(12)})
        EXPECT_EQ(Trace(state, "\xE9", id), "b:E9 ") << id;
}

TEST(HostDecoding, T160e) {
    TableDir dir;
    dir.Write("t160e.uni", "2\n0C22 3042\n0x0101 0x4E00\n");
    CharsetState state = dir.State();
    const Case cases[] = {
        {"\x1B[12;34_", "U+3042 "},
        {"\x1B[1;1_", "U+4E00 "},
        {"\x1B[1;2_", "U+FFFF "},                           // no entry
        {"\x1B[12;", "pending"},
        {"\x1B[1x", "b:1B b:5B b:31 b:78 "},                 // not a T160E character
        {"\x1B[;5_", "b:1B b:5B b:3B b:35 b:5F "},            // malformed number
        {"\x1B" "A", "b:1B b:41 "},
        {"x", "b:78 "},
    };
    for (const auto& c : cases) EXPECT_EQ(Trace(state, c.bytes, kT160e), c.expected) << c.bytes;
}

TEST(HostDecoding, Cccii) {
    TableDir dir;
    // 0x213021 is in the table; 0x273021 (layer 2 of it, 6 higher) is not.
    dir.Write("cccii.uni", "3\n213021 4E00\n21302B 4E01\n5F3021 4E02\n");
    CharsetState state = dir.State();
    // Transport form: "0" -> 0x21, "A" -> 0x2B, "a" -> 0x45; others b - 65.
    EXPECT_EQ(Trace(state, "\xC0" "0F0", kCccii), "U+4E00 ");   // 0x213021
    EXPECT_EQ(Trace(state, "\xC0" "0FA", kCccii), "U+4E01 ");   // 0x21302B
    // Missing codes are looked for in the other layers: downwards first ...
    EXPECT_EQ(Trace(state, "\xC0" "6F0", kCccii), "U+4E00 ");   // 0x273021 -> 0x213021
    // ... then upwards (0x593021 -> 0x5F3021).
    EXPECT_EQ(Trace(state, "\xC0" "uF0", kCccii), "U+4E02 ");
    EXPECT_EQ(Trace(state, "\xC0" "zF0", kCccii), "U+FFFF ");
    EXPECT_EQ(Trace(state, "\xC0" "0\x1B", kCccii), "U+FFFF b:1B ");
    EXPECT_EQ(Trace(state, "\xB3", kCccii), "U+2502 ");          // code page 437
    EXPECT_EQ(Trace(state, "A", kCccii), "b:41 ");
    // CCCII-2: the three bytes as they are.
    EXPECT_EQ(Trace(state, "!0!", kCccii2), "U+4E00 ");
    EXPECT_EQ(Trace(state, "!\r", kCccii2), "b:21 b:0D ");
}

TEST(HostDecoding, Usmarc) {
    TableDir dir;
    dir.Copy("usmarc.uni");
    CharsetState state = dir.State();
    EXPECT_EQ(Trace(state, "\xE2" "e", kUsmarc), "U+00E9 ");
    EXPECT_EQ(Trace(state, "\xA1", kUsmarc), "U+0141 ");
    EXPECT_EQ(Trace(state, "\xE2\xE2", kUsmarc), "pending");
    EXPECT_EQ(Trace(state, "\xE2\xE2\xE2\xE2\xE2", kUsmarc), "b:E2 pending");
    EXPECT_EQ(Trace(state, "\xE2\x1B", kUsmarc), "U+FFFF b:1B ");   // the ESC is not swallowed
    EXPECT_EQ(Trace(state, "A", kUsmarc), "b:41 ");
    // Two marks above: recorded top first, composed inner first (e, circumflex, acute).
    EXPECT_EQ(Trace(state, "\xE2\xE3" "e", kUsmarc), "U+1EBF ");
    // A pair that Unicode does not precompose gets a code of its own, the
    // same one every time.
    std::string first = Trace(state, "\xE8" "q", kUsmarc);
    EXPECT_EQ(first, "U+E900 ");
    EXPECT_EQ(Trace(state, "\xE8" "q", kUsmarc), first);
    EXPECT_EQ(Decompose(state, 0xE900), u"q\u0308");
}

TEST(HostDecoding, ByteTableSets) {
    TableDir dir;
    dir.Write("i-8859-2.uni", "1\nA1 0104\n");
    CharsetState state = dir.State();
    EXPECT_EQ(Trace(state, "\xA1\xA2" "A", IsoPart(2)), "U+0104 U+FFFF b:41 ");
    // A missing table: every byte from 0x80 decodes to 0xFFFF.
    for (int b = 0x80; b < 0x100; ++b)
        ASSERT_EQ(DecodeHostChar(state, std::string(1, char(b)), IsoPart(3)).code, 0xFFFF) << b;
}

TEST(HostDecoding, NamedTableWithLeadBytes) {
    TableDir dir;
    dir.Write("big.uni", "3\nA4A1 3000\nA4 00A4\n81 0444\n");
    CharsetState state = dir.State();
    state.config.screenTableName = "big";
    EXPECT_EQ(Trace(state, "\xA4\xA1\x81", kOtherCrt), "U+3000 U+0444 ");
    EXPECT_EQ(Trace(state, "\xA4", kOtherCrt), "pending");
    // The printer's table is another name; without one the bytes pass.
    EXPECT_EQ(Trace(state, "\x81", kOtherPrt), "b:81 ");
    state.config.printerTableName = "big";
    EXPECT_EQ(Trace(state, "\x81", kOtherPrt), "U+0444 ");
}

TEST(HostDecoding, DecodeHostTextUsesTheCodePageForPlainBytes) {
    CharsetState state;
    EXPECT_EQ(DecodeHostText(state, "caf\xC3\xA9", kUtf8), u"caf\u00E9");
    EXPECT_EQ(DecodeHostText(state, "\x80\xE9", 1252), u"\u20AC\u00E9");
    EXPECT_EQ(DecodeHostText(state, "\xE9", 1251), u"\u0439");
    EXPECT_EQ(DecodeHostText(state, "\xC3", kUtf8), u"\uFFFF");
}

}  // namespace
}  // namespace qw::charset
