#include "print/print_sources.h"

#include "charset/text_conversion.h"


namespace qw::print {
namespace {

std::string EncodeLatin1(std::u16string_view s) {
    std::string out;
    for (char16_t c : s) out += c < 256 ? char(c) : '?';
    return out;
}

}  // namespace

bool PrintScreenRows(PrintState& state, const std::vector<std::u16string>& rows,
                     const std::function<std::string(std::u16string_view)>& encode) {
    bool utf8 = IsDesktopPrinter(state) && !encode;
    for (const auto& row : rows) {
        std::u16string text = row;
        for (auto& c : text)
            if (c == 0) c = u' ';
        for (std::size_t at = 0; at < text.size(); at += 80) {
            std::u16string_view piece = std::u16string_view(text).substr(at, 80);
            std::string bytes = utf8 ? charset::WideToUtf8(piece) : encode ? encode(piece) : EncodeLatin1(piece);
            if (!PrintText(state, bytes, {utf8, true})) return false;
        }
        if (!PrintText(state, "\r\n", {utf8, true})) return false;
    }
    return true;
}

bool PrintFileBytes(PrintState& state, std::string_view bytes, FileText kind) {
    if (!IsDesktopPrinter(state)) return PrintText(state, bytes);
    std::string text;
    switch (kind) {
        case FileText::kUtf8: text = bytes; break;
        case FileText::kLatin1: text = charset::WideToUtf8(DecodeLatin1(bytes)); break;
        case FileText::kOem: text = charset::WideToUtf8(charset::OemToWide(bytes)); break;
    }
    return PrintText(state, text, {true, true});
}

bool PrintCaptureLine(PrintState& state, std::string_view line) {
    return PrintText(state, std::string(line) + "\r\n");
}

}  // namespace qw::print
