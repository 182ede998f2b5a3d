#pragma once
// UTF-8 as the keyboard meets it: typed characters queued as their bytes,
// definitions with the text flag, the editor's script.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qw::keyboard {

// The bytes of a UTF-8 sequence that starts with `lead`, or 0 when it is
// not a lead byte.
size_t Utf8SequenceLength(uint8_t lead);

// The valid sequence at bytes[at]: its length (c set), or 0 when the bytes
// there are no whole, valid sequence.
size_t DecodeUtf8At(std::span<const uint8_t> bytes, size_t at, char32_t& c);

std::vector<uint8_t> Utf8Bytes(char32_t c);
// One character as UTF-16 (a surrogate pair above U+FFFF).
std::u16string Utf16(char32_t c);


// Text to characters; a byte that starts no valid sequence stands for
// itself (keepInvalid) or is skipped.
std::u32string DecodeUtf8Text(std::string_view text, bool keepInvalid);

}  // namespace qw::keyboard
