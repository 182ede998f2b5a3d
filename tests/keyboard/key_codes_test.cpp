#include "keyboard/key_codes.h"

#include <gtest/gtest.h>

#include <set>

namespace qw::keyboard {
namespace {

struct NameCase {
    const char* name;
    KeyCode code;
};

TEST(KeyNames, NameToCode) {
    const NameCase cases[] = {
        {"F7", 321},   {"SF13", 480}, {"^f20", 479}, {"F11", 389},  {"sf11", 391},
        {"^f11", 393}, {"af11", 395}, {"sf20", 446}, {"sa+", 446},  {"Left", 331},
        {"^a", 1},     {"^A", 1},     {"^_", 31},    {"aHom", 407}, {"sRit", 445},
        {"nPDn", 497}, {"num*", 458}, {"pad/", 506}, {"nEnt", 429}, {"pEnt", 500},
        {"esc", 27},   {"altq", 272}, {"ALT1", 376}, {"alt=", 387}, {"altm", 306},
        {"f10", 324},  {"af10", 369}, {"f13", 464},  {"NLOK", 285}, {"Btab", 271},
        // not key names
        {"^2", 0},     {"f21", 0},    {"sf0", 0},    {"", 0},       {"xyz", 0},
        {"f1x", 0},    {"num0", 0},   {"alt", 0},    {"0102", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(CodeOf(c.name), c.code) << c.name;
}

TEST(KeyNames, CodeToName) {
    const NameCase cases[] = {
        {"Esc", 27},  {"f7", 321},   {"sf13", 480}, {"^f20", 479}, {"f11", 389},
        {"Left", 331}, {"^A", 1},    {"^_", 31},    {"aHom", 407}, {"nPDn", 497},
        {"num*", 458}, {"pad/", 506}, {"nEnt", 429}, {"pEnt", 500}, {"sf20", 446},
        {"nBlk", 492}, {"altq", 272}, {"alt1", 376}, {"00", 256},  {"Tab", 9},
        {"41", 'A'},  {"0102", 258},
        {"01FF", 511},
    };
    for (const auto& c : cases) EXPECT_EQ(NameOf(c.code), c.name) << c.code;
}

// Every code with a real name reads back as itself, and names are at most
// four characters.
TEST(KeyNames, EveryNamedCodeRoundTrips) {
    int named = 0;
    for (unsigned code = 1; code <= 511; ++code) {
        const std::string name = NameOf(static_cast<KeyCode>(code));
        ASSERT_LE(name.size(), 4u) << code;
        const bool hex = name.find_first_not_of("0123456789ABCDEF") == std::string::npos;
        // Hexadecimal fallbacks are not names (and "F1" for 241 reads as F1).
        if (hex && code != 256) continue;
        ++named;
        EXPECT_EQ(CodeOf(name), code) << name;
    }
    EXPECT_GT(named, 200);
}

TEST(KeyNames, AltNamesFollowTheLayout) {
    KeyboardLayout azerty = UsLayout();
    azerty.chars[0x10] = 'a';
    azerty.chars[0x1E] = 'q';
    EXPECT_EQ(NameOf(272, azerty), "alta");
    EXPECT_EQ(CodeOf("alta", azerty), 272);
    EXPECT_EQ(CodeOf("altq", azerty), 286);
    KeyboardLayout none;
    EXPECT_EQ(NameOf(272, none), "0110");
    EXPECT_EQ(CodeOf("altq", none), 0);
}

TEST(KeyCodes, NormalizeMapsKeypadKeysToTheirMeaning) {
    const std::pair<KeyCode, KeyCode> cases[] = {
        {458, '*'}, {463, '/'}, {429, 13}, {500, 13}, {487, 327}, {488, 328},
        {499, 339}, {501, '*'}, {506, '/'}, {328, 328}, {'a', 'a'}, {486, 486},
    };
    for (auto [in, out] : cases) EXPECT_EQ(Normalize(in), out) << in;
}

TEST(KeyCodes, FunctionKeyFamilies) {
    EXPECT_TRUE(IsFunctionKey(key::kF9, 323));
    EXPECT_TRUE(IsFunctionKey(key::kF9, 348));
    EXPECT_TRUE(IsFunctionKey(key::kF9, 358));
    EXPECT_TRUE(IsFunctionKey(key::kF9, 368));
    EXPECT_FALSE(IsFunctionKey(key::kF9, 324));
    EXPECT_TRUE(IsFunctionKey(key::kF11, 391));
    EXPECT_TRUE(IsFunctionKey(key::kF11, 393));
    EXPECT_FALSE(IsFunctionKey(key::kF11, 395));
    EXPECT_TRUE(IsFunctionKey(key::kF12, 394));
    EXPECT_FALSE(IsFunctionKey(key::kF12, 391));
}

TEST(KeyCodes, OrderedListHas150DistinctExtendedKeys) {
    std::set<KeyCode> seen(OrderedKeys().begin(), OrderedKeys().end());
    EXPECT_EQ(seen.size(), kOrderedKeyCount);
    EXPECT_GE(*seen.begin(), 256);
    EXPECT_EQ(OrderedKeys().front(), key::kF1);
    EXPECT_EQ(OrderedKeys().back(), key::kNumLock);
    EXPECT_EQ(OrderedKeyIndex(389), 10);
    EXPECT_EQ(OrderedKeyIndex('a'), -1);
}

}  // namespace
}  // namespace qw::keyboard
