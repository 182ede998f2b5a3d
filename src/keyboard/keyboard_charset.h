#pragma once
// Typed characters into the host character set, through the character-set
// layer.
#include <functional>

#include "charset/charset_id.h"
#include "charset/charset_state.h"
#include "keyboard/keyboard_state.h"

namespace qw::keyboard {

// Wires encodeForHost; hostCharset is asked at each use, so a CHARSET
// command takes effect at once.
void UseCharsets(KeyboardServices& services, charset::CharsetState& state,
                 std::function<charset::CharsetId()> hostCharset);

}  // namespace qw::keyboard
