#include "keyboard/key_map.h"

#include <gtest/gtest.h>

namespace qw::keyboard {
namespace {

using Bytes = std::vector<uint8_t>;
Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

std::vector<KeyCode> Order(const KeyMap& map) {
    std::vector<KeyCode> out;
    for (const auto& e : map.entries) out.push_back(e.code);
    return out;
}

TEST(KeyMap, EntriesFollowKeyMapOrder) {
    KeyMap map;
    // 258 is in no list (sorted last), Up after the function keys, F11 after F10.
    for (KeyCode c : std::initializer_list<KeyCode>{258, 328, 'z', 389, 315, 'a', 324})
        ASSERT_TRUE(Define(map, c, B("x"), false, KeyLayer::kUser));
    EXPECT_EQ(Order(map), (std::vector<KeyCode>{'a', 'z', 315, 324, 389, 328, 258}));
}

TEST(KeyMap, KeysChangedFollowsRealUserChangesOnly) {
    KeyMap map;
    Define(map, 315, B("one"), false, KeyLayer::kUser);
    EXPECT_TRUE(map.keysChanged);
    map.keysChanged = false;
    Define(map, 315, B("one"), true, KeyLayer::kUser);  // same bytes
    EXPECT_FALSE(map.keysChanged);
    Define(map, 315, B("two"), false, KeyLayer::kHost);
    EXPECT_FALSE(map.keysChanged);
    Define(map, 316, {}, false, KeyLayer::kUser);  // deleting nothing
    EXPECT_FALSE(map.keysChanged);
    Define(map, 315, {}, false, KeyLayer::kUser);
    EXPECT_TRUE(map.keysChanged);
    ASSERT_EQ(map.entries.size(), 1u);
    EXPECT_EQ(map.entries[0].layer, KeyLayer::kHost);
}

TEST(KeyMap, NewerLayerWinsAndHostLayerClears) {
    KeyMap map;
    Define(map, 315, B("host"), false, KeyLayer::kHost);
    Define(map, 315, B("user"), false, KeyLayer::kUser);
    EXPECT_EQ(Fetch(map, 315)->data, B("user"));
    Define(map, 315, B("host2"), false, KeyLayer::kHost);
    EXPECT_EQ(Fetch(map, 315)->data, B("host2"));
    ClearHostLayer(map);
    EXPECT_EQ(Fetch(map, 315)->data, B("user"));
    EXPECT_EQ(map.entries.size(), 1u);
}

TEST(KeyMap, OverlongDefinitionIsRefused) {
    KeyMap map;
    Define(map, 'q', B("keep"), false, KeyLayer::kUser);
    EXPECT_TRUE(Define(map, 'q', Bytes(kMaxDefinitionLength, 'x'), false, KeyLayer::kUser));
    EXPECT_FALSE(Define(map, 'q', Bytes(kMaxDefinitionLength + 1, 'x'), false, KeyLayer::kUser));
    EXPECT_EQ(Fetch(map, 'q')->data.size(), kMaxDefinitionLength);
}

}  // namespace
}  // namespace qw::keyboard
