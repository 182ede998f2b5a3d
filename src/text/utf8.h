#pragma once
// UTF-8 and its meeting with the 16-bit units of the screen: encoding,
// decoding (strict, or with stray bytes standing for themselves), and the
// boundaries of sequences in byte strings cut into pieces.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qw::text {

// A byte that continues a sequence (10xxxxxx).
constexpr bool IsUtf8Trail(uint8_t b) { return (b & 0xC0) == 0x80; }

// The bytes of the sequence that `lead` starts, or 0 when it starts none.
size_t Utf8SequenceLength(uint8_t lead);

// The valid sequence at bytes[at]: its length (c set), or 0 when the bytes
// there are no whole, valid sequence (overlong forms, surrogates and codes
// above U+10FFFF are not valid).
size_t DecodeUtf8At(std::span<const uint8_t> bytes, size_t at, char32_t& c);

// Appends the UTF-8 form of a code point (a surrogate or a code above
// U+10FFFF gives U+FFFD).
void AppendUtf8(std::string& out, char32_t c);
std::string Utf8(char32_t c);
std::string Utf8(std::u32string_view text);

// Text to code points; a byte that starts no valid sequence stands for
// itself (keepInvalid, so Latin-1 text survives) or is skipped.
std::u32string DecodeUtf8(std::string_view text, bool keepInvalid);

// One code point as UTF-16 (a surrogate pair above U+FFFF), and many.
std::u16string Utf16(char32_t c);
std::u16string Utf16(std::u32string_view text);

// UTF-16 to UTF-8: surrogate pairs become four-byte sequences, a lone
// surrogate U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// The largest character boundary at or before `n` (n is clamped to the size).
size_t Utf8Boundary(std::string_view text, size_t n);

// The bytes at the end of `text` that begin a sequence still waiting for
// the rest of its bytes (0 when the text ends on a whole character).
size_t IncompleteUtf8Tail(std::string_view text);

}  // namespace qw::text
