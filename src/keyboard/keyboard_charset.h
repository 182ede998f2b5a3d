#pragma once
// The keyboard's character conversions through the character-set layer:
// typed characters into the host character set, and keyboard bytes of a
// (possibly double-byte) code page into characters.
#include <functional>

#include "charset/charset_id.h"
#include "charset/charset_state.h"
#include "keyboard/keyboard_state.h"

namespace qw::keyboard {

// Wires encodeForHost, decodeKeyboard and isLeadByte. hostCharset and
// keyboardCodePage are asked at each use, so changes take effect at once.
void UseCharsets(KeyboardServices& services, charset::CharsetState& state,
                 std::function<charset::CharsetId()> hostCharset,
                 std::function<uint32_t()> keyboardCodePage);

}  // namespace qw::keyboard
