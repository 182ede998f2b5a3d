#include "print/print_sources.h"

#include <cctype>

namespace qw::print {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string EncodeUtf8(std::u16string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string EncodeLatin1(std::u16string_view s) {
    std::string out;
    for (char16_t c : s) out += c < 256 ? char(c) : '?';
    return out;
}

}  // namespace

std::string DecodeDleHex(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\x10' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            out += char(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool PrintScreenRows(PrintState& state, const std::vector<std::u16string>& rows,
                     const std::function<std::string(std::u16string_view)>& encode) {
    bool desktop = true;
    {
        std::string name = settings::Get(*state.record, settings::kPrinterName);
        for (auto& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
        desktop = name.empty() || name == kDesktopPrinter;
    }
    bool utf8 = desktop && !encode;
    for (const auto& row : rows) {
        std::u16string text = row;
        for (auto& c : text)
            if (c == 0) c = u' ';
        for (std::size_t at = 0; at < text.size(); at += 80) {
            std::u16string_view piece = std::u16string_view(text).substr(at, 80);
            std::string bytes = utf8 ? EncodeUtf8(piece) : encode ? encode(piece) : EncodeLatin1(piece);
            if (!PrintText(state, bytes, {utf8, true})) return false;
        }
        if (!PrintText(state, "\r\n", {utf8, true})) return false;
    }
    return true;
}

bool PrintCaptureLine(PrintState& state, std::string_view line) {
    return PrintText(state, std::string(line) + "\r\n");
}

}  // namespace qw::print
