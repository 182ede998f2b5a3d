#include "keyboard/utf8.h"

#include "charset/host_encoding.h"

namespace qw::keyboard {

size_t Utf8SequenceLength(uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

size_t DecodeUtf8At(std::span<const uint8_t> bytes, size_t at, char32_t& c) {
    if (at >= bytes.size()) return 0;
    const size_t n = Utf8SequenceLength(bytes[at]);
    if (n == 0 || bytes.size() - at < n) return 0;
    char32_t v = n == 1 ? bytes[at] : bytes[at] & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        if ((bytes[at + k] & 0xC0) != 0x80) return 0;
        v = v << 6 | (bytes[at + k] & 0x3F);
    }
    static constexpr char32_t kLowest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < kLowest[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    c = v;
    return n;
}


std::vector<uint8_t> Utf8Bytes(char32_t c) {
    std::string s;
    charset::AppendUtf8(s, c);
    return std::vector<uint8_t>(s.begin(), s.end());
}

std::u16string Utf16(char32_t c) {
    if (c <= 0xFFFF) return std::u16string(1, static_cast<char16_t>(c));
    return {static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)),
            static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
}

std::u32string DecodeUtf8Text(std::string_view text, bool keepInvalid) {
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

}  // namespace qw::keyboard
