#include "keyboard/keyboard_charset.h"

#include <gtest/gtest.h>

#include "keyboard/key_dispatch.h"

namespace qw::keyboard {
namespace {

using Bytes = std::vector<uint8_t>;

struct KeyboardCharsets : ::testing::Test {
    charset::CharsetState state;
    charset::CharsetId host = charset::kUtf8;
    uint32_t codePage = 1252;
    KeyboardState kb;
    std::vector<Bytes> writes;
    void SetUp() override {
        UseCharsets(kb.services, state, [this] { return host; }, [this] { return codePage; });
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

TEST_F(KeyboardCharsets, DoubleByteKeyboardCodePage) {
    kb.config.keyboardUtf8 = false;
    codePage = 932;  // Shift-JIS: 0x93 0xFA is U+65E5
    Type({0x93, 0xFA, 0xB1});  // and 0xB1 alone is U+FF71
    EXPECT_EQ(writes, (std::vector<Bytes>{{0xE6, 0x97, 0xA5}, {0xEF, 0xBD, 0xB1}}));
    codePage = 1252;
    writes.clear();
    Type({0xE9});
    EXPECT_EQ(writes, (std::vector<Bytes>{{0xC3, 0xA9}}));
}

}  // namespace
}  // namespace qw::keyboard
