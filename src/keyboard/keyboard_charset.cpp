#include "keyboard/keyboard_charset.h"

#include "charset/host_encoding.h"

namespace qw::keyboard {

void UseCharsets(KeyboardServices& services, charset::CharsetState& state,
                 std::function<charset::CharsetId()> hostCharset) {
    services.encodeForHost = [&state, hostCharset = std::move(hostCharset)](char32_t c) {
        std::u16string text;
        if (c > 0xFFFF) {
            text = {static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)),
                    static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
        } else {
            text = {static_cast<char16_t>(c)};
        }
        const std::string bytes = charset::EncodeHostText(state, text, hostCharset());
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    };
}

}  // namespace qw::keyboard
