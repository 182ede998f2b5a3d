#include "keyboard/keyboard_charset.h"

#include "charset/host_encoding.h"
#include "text/utf8.h"

namespace qw::keyboard {

void UseCharsets(KeyboardServices& services, charset::CharsetState& state,
                 std::function<charset::CharsetId()> hostCharset) {
    services.encodeForHost = [&state, hostCharset = std::move(hostCharset)](char32_t c) {
        const std::string bytes = charset::EncodeHostText(state, text::Utf16(c), hostCharset());
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    };
}

}  // namespace qw::keyboard
