#include "text/utf8.h"

#include <gtest/gtest.h>

#include <vector>

namespace qw::text {
namespace {

std::span<const uint8_t> Bytes(std::string_view s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

TEST(Utf8, EncodesEveryLengthAndReplacesWhatIsNoCharacter) {
    const struct {
        char32_t c;
        std::string_view bytes;
    } cases[] = {
        {U'A', "A"},          {0x7F, "\x7F"},         {0xE9, "\xC3\xA9"},
        {0x7FF, "\xDF\xBF"},  {0x20AC, "\xE2\x82\xAC"}, {0xFFFF, "\xEF\xBF\xBF"},
        {0x1F600, "\xF0\x9F\x98\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xD800, "\xEF\xBF\xBD"}, {0xDFFF, "\xEF\xBF\xBD"}, {0x110000, "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8(c.c), c.bytes) << std::hex << uint32_t(c.c);
    EXPECT_EQ(Utf8(U"a\u00E9\U0001F600"), "a\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8(std::u32string{U'x', char32_t(0xD800)}), "x\xEF\xBF\xBD");
}

TEST(Utf8, DecodesOnlyWholeValidSequences) {
    const struct {
        std::string_view bytes;
        size_t length;
        char32_t c;
    } cases[] = {
        {"A", 1, U'A'},
        {"\xC3\xA9x", 2, 0xE9},
        {"\xE2\x82\xAC", 3, 0x20AC},
        {"\xF0\x9F\x98\x80", 4, 0x1F600},
        {"\xC0\x80", 0, 0},          // overlong
        {"\xE0\x80\xAF", 0, 0},      // overlong
        {"\xED\xA0\x80", 0, 0},      // surrogate
        {"\xF4\x90\x80\x80", 0, 0},  // above U+10FFFF
        {"\xE2\x82", 0, 0},          // cut short
        {"\xE2(\xAC", 0, 0},         // broken by a byte that does not continue
        {"\x80", 0, 0},              // stray continuation
        {"\xFF", 0, 0},
    };
    for (const auto& c : cases) {
        char32_t got = 0;
        EXPECT_EQ(DecodeUtf8At(Bytes(c.bytes), 0, got), c.length) << testing::PrintToString(c.bytes);
        if (c.length) {
            EXPECT_EQ(got, c.c);
        }
    }
    char32_t got = 0;
    EXPECT_EQ(DecodeUtf8At(Bytes("ab"), 2, got), 0u);  // past the end
}

TEST(Utf8, SequenceLengthFromTheLeadByte) {
    const std::vector<std::pair<uint8_t, size_t>> cases = {
        {0x00, 1}, {0x7F, 1}, {0x80, 0}, {0xBF, 0}, {0xC0, 0}, {0xC1, 0}, {0xC2, 2},
        {0xDF, 2}, {0xE0, 3}, {0xEF, 3}, {0xF0, 4}, {0xF4, 4}, {0xF5, 0}, {0xFF, 0}};
    for (auto [lead, n] : cases) EXPECT_EQ(Utf8SequenceLength(lead), n) << int(lead);
}

TEST(Utf8, TextKeepsOrDropsStrayBytes) {
    EXPECT_EQ(DecodeUtf8("caf\xC3\xA9 \xE9t\xE9", true), U"caf\u00E9 \u00E9t\u00E9");
    EXPECT_EQ(DecodeUtf8("caf\xC3\xA9 \xE9t\xE9", false), U"caf\u00E9 t");
    EXPECT_EQ(DecodeUtf8("\xF0\x9F\x98", true), U"\u00F0\u009F\u0098");
}

TEST(Utf8, Utf16BothWays) {
    EXPECT_EQ(Utf16(U'\u00E9'), u"\u00E9");
    EXPECT_EQ(Utf16(char32_t(0x1F600)), u"\xD83D\xDE00");
    EXPECT_EQ(Utf16(U"a\U0001F600b"), u"a\U0001F600b");
    EXPECT_EQ(Utf16ToUtf8(u"\u20AC\U0001F600"), "\xE2\x82\xAC\xF0\x9F\x98\x80");
    // A lone surrogate, leading or trailing, is no character.
    EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xD800), u'x'}), "\xEF\xBF\xBDx");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{u'x', char16_t(0xDC00)}), "x\xEF\xBF\xBD");
}

TEST(Utf8, BoundariesOfCutText) {
    const std::string_view s = "a\xC3\xA9\xE2\x82\xAC";  // a, e-acute, euro
    const std::vector<std::pair<size_t, size_t>> boundary = {{0, 0}, {1, 1}, {2, 1}, {3, 3}, {4, 3},
                                                             {5, 3}, {6, 6}, {99, 6}};
    for (auto [n, at] : boundary) EXPECT_EQ(Utf8Boundary(s, n), at) << n;

    const std::vector<std::pair<std::string_view, size_t>> tail = {
        {"", 0}, {"ab", 0}, {"a\xC3", 1}, {"a\xC3\xA9", 0}, {"\xE2\x82", 2},
        {"\xE2\x82\xAC", 0}, {"x\xF0\x9F\x98", 3}, {"\xF0\x9F\x98\x80", 0}};
    for (auto [text, n] : tail) EXPECT_EQ(IncompleteUtf8Tail(text), n) << testing::PrintToString(text);
}

}  // namespace
}  // namespace qw::text
