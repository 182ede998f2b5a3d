#pragma once
// Case mapping. The program's own vocabulary (command words, option and
// setting names, keywords, printer and font names it compares, the names in
// length-prefixed record strings) is ASCII and is matched with AsciiUpper:
// only a-z change, whatever the locale (the window sets the user's one, and
// a locale's toupper would change bytes of UTF-8 or Latin-1 text or make
// "i" match differently). Text shown to or typed by the user goes through
// UpperSimple, the Unicode mapping.
#include <string>
#include <string_view>

#include "text/case.h"

namespace qw::text {

constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
std::string AsciiUpper(std::string_view s);
std::string AsciiLower(std::string_view s);

// True when both are equal once a-z are upper-cased.
bool EqualsAsciiUpper(std::string_view a, std::string_view b);

// The Unicode simple upper-case mapping of every unit (surrogates unchanged).
std::u16string UpperSimple(std::u16string_view text);

}  // namespace qw::text
