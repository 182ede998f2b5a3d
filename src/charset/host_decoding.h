#pragma once
// Decoding of host bytes into 16-bit Unicode, one character at a time.
//
// The caller collects the bytes of one host character in a pending string
// and calls DecodeHostChar after every byte:
//   Complete      the character is finished: `code` (0xFFFF: no such
//                 character; the screen shows its replacement glyph);
//   Single        the pending bytes are no character of this set: the caller
//                 treats the first byte as a plain byte of its own (and the
//                 rest afresh);
//   NeedMore      keep the bytes and call again with the next one appended;
//   CompleteRetry `code` (0xFFFF) stands for a broken prefix; the last
//                 pending byte is not part of it and is processed afresh
//                 (so the "A" of C3 41 and an ESC after a cut-off sequence
//                 are not lost).
//
// HostDecoder wraps this for callers that read a byte at a time.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "charset/charset_id.h"
#include "text/supplementary.h"

namespace qw::charset {

struct CharsetState;

enum class DecodeStatus { Complete, Single, NeedMore, CompleteRetry };

struct DecodeResult {
    DecodeStatus status;
    char16_t code = 0xFFFF;
};

DecodeResult DecodeHostChar(CharsetState& state, std::string_view pending, CharsetId id);

// The screen unit of a decoded UTF-8 character: a cell holds one 16-bit
// unit, so a character beyond U+FFFF is its unit of the shared table
// (text/supplementary.h).
inline char16_t Utf8CellUnit(char32_t value) { return text::CellUnit(value); }

// A run of UTF-8 text decoded at once, for the receive step's fast path:
// the longest start of `bytes` made of whole, well-formed UTF-8 characters
// of two to four bytes and, when `withAscii`, printable ASCII (32-126),
// each written to `out` as one unit (at most `room` of them), exactly as
// DecodeHostChar would give them one at a time. It stops before anything
// else (controls, DEL, a broken, overlong or cut-off character, the euro
// byte), which the byte-at-a-time way takes.
struct Utf8Run {
    size_t bytes = 0;       // taken from the input
    size_t units = 0;       // written to out
    int lastAscii = -1;     // the run's last ASCII byte, -1 when it had none
};
Utf8Run DecodeUtf8Run(const CharsetState& state, std::span<const uint8_t> bytes, char16_t* out, size_t room,
                      bool withAscii);

// What a byte fed to a HostDecoder produced: a character, or a byte that is
// not part of one and is the caller's own (controls, ASCII, pass-through).
struct DecodedItem {
    bool isChar;
    char16_t code;  // when isChar
    uint8_t byte;   // when !isChar
};

struct HostDecoder {
    CharsetId id = kNone;
    std::string pending;
};

// Feeds one byte; appends what it completes to `out` (nothing while a
// character is incomplete).
void FeedHostByte(CharsetState& state, HostDecoder& decoder, uint8_t byte,
                  std::vector<DecodedItem>& out);

// Whole text through a fresh decoder, as UTF-16 (characters beyond U+FFFF
// as surrogate pairs); plain bytes are taken as Latin-1 and an unfinished
// character at the end gives 0xFFFF.
std::u16string DecodeHostText(CharsetState& state, std::string_view bytes, CharsetId id);

}  // namespace qw::charset
