#include "text/utf8.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace qw::text {

size_t Utf8SequenceLength(uint8_t lead) {
    if (U8_IS_SINGLE(lead)) return 1;
    if (!U8_IS_LEAD(lead)) return 0;
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
}

size_t DecodeUtf8At(std::span<const uint8_t> bytes, size_t at, char32_t& c) {
    if (at >= bytes.size()) return 0;
    size_t i = at;
    UChar32 v = 0;
    U8_NEXT(bytes.data(), i, bytes.size(), v);
    if (v < 0) return 0;
    c = char32_t(v);
    return i - at;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || U_IS_SURROGATE(c)) c = 0xFFFD;
    uint8_t buf[U8_MAX_LENGTH];
    size_t n = 0;
    U8_APPEND_UNSAFE(buf, n, c);
    out.append(reinterpret_cast<const char*>(buf), n);
}

std::string Utf8(char32_t c) {
    std::string out;
    AppendUtf8(out, c);
    return out;
}

std::string Utf8(std::u32string_view text) {
    std::string out;
    for (char32_t c : text) AppendUtf8(out, c);
    return out;
}

std::u32string DecodeUtf8(std::string_view text, bool keepInvalid) {
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    std::u32string out;
    for (size_t i = 0; i < bytes.size();) {
        char32_t c = 0;
        if (const size_t n = DecodeUtf8At(bytes, i, c)) {
            out.push_back(c);
            i += n;
        } else {
            if (keepInvalid) out.push_back(bytes[i]);
            ++i;
        }
    }
    return out;
}

std::u16string Utf16(char32_t c) {
    if (c <= 0xFFFF) return std::u16string(1, char16_t(c));
    return {char16_t(U16_LEAD(c)), char16_t(U16_TRAIL(c))};
}

std::u16string Utf16(std::u32string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char32_t c : text) out += Utf16(c);
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        UChar32 c = 0;
        U16_NEXT(text.data(), i, text.size(), c);
        AppendUtf8(out, char32_t(c));  // a lone surrogate comes back as itself
    }
    return out;
}

size_t Utf8Boundary(std::string_view text, size_t n) {
    if (n >= text.size()) return text.size();
    while (n > 0 && IsUtf8Trail(uint8_t(text[n]))) --n;
    return n;
}

size_t IncompleteUtf8Tail(std::string_view text) {
    for (size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const uint8_t c = uint8_t(text[text.size() - back]);
        if (IsUtf8Trail(c)) continue;
        const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return need > back ? back : 0;
    }
    return 0;
}

}  // namespace qw::text
