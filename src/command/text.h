#pragma once
// Short text helpers of the command language: words compare in upper case
// (ASCII only: the words are the program's own), and many arguments may be
// abbreviated.
#include <string>
#include <string_view>

#include "text/case.h"

namespace qw::command {

using text::AsciiLower;
using text::AsciiUpper;

// Without blanks (0x20) at either end.
inline std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    return std::string(s.substr(b, e - b));
}

// `word` is a non-empty beginning of `whole` ("T" of "TOGGLE").
inline bool IsBeginningOf(std::string_view word, std::string_view whole) {
    return !word.empty() && word.size() <= whole.size() && whole.substr(0, word.size()) == word;
}

}  // namespace qw::command
