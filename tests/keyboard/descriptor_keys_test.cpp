#include "keyboard/descriptor_keys.h"

#include <gtest/gtest.h>

#include "vt220_keys.h"

namespace qw::keyboard {
namespace {

TEST(DescriptorKeys, Vt220KeysByKeyCode) {
    const auto keys = testing::Vt220Keys();
    ASSERT_EQ(keys.size(), 19u);
    const TerminalKeys t{keys, false, 8};
    using B = std::vector<uint8_t>;
    EXPECT_EQ(HostSequence(t, key::kHome), (B{0x1B, '[', '1', '~'}));
    // Delete is not the table's: each family has its own (xterm_keys).
    EXPECT_EQ(HostSequence(t, key::kDel), B{});
    EXPECT_EQ(HostSequence(t, 320), (B{0x1B, '[', '1', '7', '~'}));
    EXPECT_EQ(HostSequence(t, key::kF10), (B{0x1B, '[', '2', '1', '~'}));
    EXPECT_EQ(DefaultKeyCode(engine::DefaultKey::BackTab), key::kBackTab);
    EXPECT_EQ(DefaultKeyCode(engine::DefaultKey::CtrlHome), key::kCtrlHome);
    EXPECT_EQ(DefaultKeyCode(engine::DefaultKey::F5), key::kF5);
}

}  // namespace
}  // namespace qw::keyboard
