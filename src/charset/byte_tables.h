#pragma once
// 256-entry tables for the paths that convert a byte at a time: the screen
// writer's runs of 8-bit text, the national replacement sets, and the
// keyboard's code page.
#include <array>
#include <cstdint>
#include <optional>

namespace qw::charset {

struct CharsetState;

using ByteTable = std::array<char16_t, 256>;

// Byte -> UTF-16 in a Windows code page (0 ANSI, 1 OEM), built once and kept
// in the state. Bytes the code page does not define, and the lead bytes of
// a double-byte page, hold 0xFFFF. With `glyphChars`, an OEM code page shows
// the PC glyphs for 0x01-0x1F and 0x7F (smileys, arrows, the house) instead
// of the control characters. nullptr when the code page is not valid.
const ByteTable* CodePageTable(CharsetState& state, uint32_t codePage, bool glyphChars = false);

// The screen writer's conversion of one byte (glyph characters preferred),
// in the shape of the engine's byte-decoder hook
// (screen.decoder = charset::ScreenByteDecoder{&state}). It keeps the last
// table, so a run costs one lookup per byte. False when the code page is
// not valid (the writer then falls back to the ANSI code page); a byte the
// code page lacks gives U+FFFD.
struct ScreenByteDecoder {
    CharsetState* state;
    int codePage = -1;
    const ByteTable* table = nullptr;
    bool operator()(int cp, uint8_t byte, uint16_t& out);
};

// Keyboard text in a code page: a lead byte of a double-byte code page waits
// for its trail byte.
struct CodePageAssembler {
    uint32_t codePage = 0;
    int lead = -1;  // the lead byte waiting, or -1
};
// The character the byte completes; nullopt while a lead byte waits. A pair
// the code page does not define gives U+FFFD.
std::optional<char16_t> AssembleCodePageByte(CodePageAssembler& assembler, uint8_t byte);

}  // namespace qw::charset
