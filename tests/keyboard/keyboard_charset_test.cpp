#include "keyboard/keyboard_charset.h"

#include <gtest/gtest.h>

#include "keyboard/key_dispatch.h"

namespace qw::keyboard {
namespace {

using Bytes = std::vector<uint8_t>;

struct KeyboardCharsets : ::testing::Test {
    charset::CharsetState state;
    charset::CharsetId host = charset::kUtf8;
    KeyboardState kb;
    std::vector<Bytes> writes;
    void SetUp() override {
        UseCharsets(kb.services, state, [this] { return host; });
        kb.services.send = [this](std::span<const uint8_t> b) {
            writes.emplace_back(b.begin(), b.end());
            return true;
        };
    }
    void Type(std::initializer_list<KeyCode> codes) {
        for (KeyCode c : codes) PumpKey(kb, c, true);
        while (TransmitKeys(kb)) {
        }
    }
};

TEST_F(KeyboardCharsets, TypedCharactersGoOutInTheHostSet) {
    Type({0xC3, 0xA9});  // é typed as UTF-8
    host = 1252;
    Type({0xC3, 0xA9});
    EXPECT_EQ(writes, (std::vector<Bytes>{{0xC3, 0xA9}, {0xE9}}));
}

}  // namespace
}  // namespace qw::keyboard
