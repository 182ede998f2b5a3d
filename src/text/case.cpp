#include "text/case.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace qw::text {

std::string AsciiUpper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = AsciiUpper(c);
    return out;
}

std::string AsciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = AsciiLower(c);
    return out;
}

bool EqualsAsciiUpper(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    return true;
}

std::u16string UpperSimple(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out)
        if (!U16_IS_SURROGATE(c)) c = char16_t(u_toupper(c));
    return out;
}

}  // namespace qw::text
