#pragma once
// Whole-string conversions between the ANSI code page, the OEM code page,
// UTF-8 and UTF-16, for file names, commands, the clipboard and files.
#include <cstdint>
#include <string>
#include <string_view>

namespace qw::charset {

// UTF-8 to UTF-16; characters beyond the 16-bit range become surrogate
// pairs, malformed sequences (overlong forms, surrogates) U+FFFD.
std::u16string Utf8ToWide(std::string_view text);
// Surrogate pairs become four-byte sequences, a lone surrogate U+FFFD.
std::string WideToUtf8(std::u16string_view text);

// Code-page text; bytes the code page lacks give U+FFFD. A conversion that
// yields nothing from non-empty input gives "?".
std::u16string CodePageToWide(uint32_t codePage, std::string_view text);
std::u16string AnsiToWide(std::string_view text);
std::u16string OemToWide(std::string_view text);
std::string WideToAnsi(std::u16string_view text);
std::string WideToOem(std::u16string_view text);

// Text kinds of ConvertText.
enum class TextKind { Ansi = 0, Oem = 1, Utf8 = 3, None = 4 };

// Converts between kinds; None on either side (or the same kind on both)
// leaves the text as it is.
std::string ConvertText(std::string_view text, TextKind from, TextKind to);
// ANSI <-> OEM only, byte for byte; other kinds leave the buffer unchanged.
void ConvertBufferInPlace(std::string& buffer, TextKind from, TextKind to);

// Unicode simple upper-case mapping.
std::u16string UpperCaseWide(std::u16string_view text);

}  // namespace qw::charset
