#pragma once
// Set 14: a code set the user chose for the host (UTF-8, a Windows code
// page, a translation file, MARC-8, ...). While GR shows set 14, host bytes
// from 0x80, and every byte while a character is incomplete, are decoded by
// the character-set layer; the screen writer's code pages go through the
// same layer.
#include <cstdint>

#include "charset/charset_id.h"

namespace qw::charset {
struct CharsetState;
}

namespace qw::engine {

struct Interpreter;

// Makes `kind` (the settings' 8-bit handling, which is a set code: 6 OEM,
// 8 ISO, 14 translate, 16 DEC) the G2 set, with set 14 decoded as `id`.
// `state` must outlive the interpreter's use of it.
void UseHostCharset(Interpreter& in, charset::CharsetState& state, uint8_t kind, charset::CharsetId id);

// True when the set-14 decoder takes byte b.
bool TakesHostCharsetByte(const Interpreter& in, uint8_t b);

// Feeds b to the decoder and writes what it completes. Bytes that turn out
// not to be part of a character are the emulation's again: the first is
// handled as a plain byte, the others go back to the input.
void HostCharsetByte(Interpreter& in, uint8_t b);

// ESC % G / ESC % 8: the host switches to UTF-8. Set 14 becomes UTF-8 and is
// shown in GR, so every byte from 0x80 starts a UTF-8 character. Nothing
// changes without a character-set layer.
void SelectHostUtf8(Interpreter& in);

// ESC [ high ; low _: writes the T160E character with host code
// high * 256 + low while set 14 is T160E (its table lookup); a code the table
// lacks shows the replacement glyph. Other sets have no coded characters and
// ignore it.
void WriteCodedChar(Interpreter& in, int high, int low);

}  // namespace qw::engine
