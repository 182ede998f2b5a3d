#pragma once
// Encoding of 16-bit Unicode into host bytes: keystrokes, text sent by
// commands, and text for the printer.
#include <string>
#include <string_view>

#include "charset/charset_id.h"

namespace qw::charset {

struct CharsetState;

// The host bytes for one code. `raw` gives CCCII codes as their three bytes
// rather than in the 0xC0 transport form (CCCII-2 is always raw). A code the
// set cannot express gives "?" (or, in code pages, its decomposition).
std::string EncodeHostChar(CharsetState& state, char16_t code, CharsetId id, bool raw = false);

// A whole text: like EncodeHostChar for each unit, except that in UTF-8 a
// surrogate pair becomes one four-byte sequence (a lone surrogate, U+FFFD).
std::string EncodeHostText(CharsetState& state, std::u16string_view text, CharsetId id,
                           bool raw = false);

}  // namespace qw::charset
