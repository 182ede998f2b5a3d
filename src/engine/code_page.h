#pragma once
#include <cstdint>
#include <functional>
#include <span>

namespace qw::engine {

// The program font's private glyphs: byte b shows as U+E700 + b.
inline constexpr int kPrivateGlyphCodePage = 999;
inline constexpr int kWindowsLatin1CodePage = 1252;

// Converts one byte of a single-byte code page to UTF-16. Returns false when
// the code page is unknown to the decoder.
using ByteDecoder = std::function<bool(int codePage, uint8_t byte, uint16_t& out)>;

// The built-in decoder: code page 999 and Windows-1252; any other code page
// is decoded as Windows-1252 (the ANSI fallback).
uint16_t DecodeBuiltin(int codePage, uint8_t byte);

// Decodes `bytes` into `out` (same length) through `decoder` when it knows
// the code page, else through the built-in tables, and stores line-glyph
// characters in their screen form.
void DecodeRun(const ByteDecoder& decoder, int codePage, std::span<const uint8_t> bytes,
               uint16_t* out);

}  // namespace qw::engine
