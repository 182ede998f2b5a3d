#include "keyboard/keyboard_charset.h"

#include "charset/byte_tables.h"
#include "charset/host_encoding.h"

namespace qw::keyboard {

void UseCharsets(KeyboardServices& services, charset::CharsetState& state,
                 std::function<charset::CharsetId()> hostCharset,
                 std::function<uint32_t()> keyboardCodePage) {
    services.encodeForHost = [&state, hostCharset](char32_t c) {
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
    services.decodeKeyboard = [keyboardCodePage](std::span<const uint8_t> bytes) -> std::optional<char32_t> {
        charset::CodePageAssembler assembler{keyboardCodePage(), -1};
        std::optional<char16_t> c;
        for (uint8_t b : bytes) c = charset::AssembleCodePageByte(assembler, b);
        if (!c) return std::nullopt;
        return static_cast<char32_t>(*c);
    };
    services.isLeadByte = [keyboardCodePage](uint8_t b) {
        charset::CodePageAssembler assembler{keyboardCodePage(), -1};
        return !charset::AssembleCodePageByte(assembler, b).has_value();
    };
}

}  // namespace qw::keyboard
