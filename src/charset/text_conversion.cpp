#include "charset/text_conversion.h"

#include "platform/codepage.h"
#include "text/case.h"
#include "text/utf8.h"

namespace qw::charset {
namespace {

std::u16string OrQuestionMark(std::u16string s, bool inputEmpty) {
    if (s.empty() && !inputEmpty) return u"?";
    return s;
}

std::string WideToCodePage(uint32_t codePage, std::u16string_view text) {
    auto result = platform::WideToMultiByte(codePage, text);
    if (!result || (result->bytes.empty() && !text.empty())) return "?";
    return result->bytes;
}

}  // namespace

std::u16string Utf8ToWide(std::string_view text) {
    auto wide = platform::MultiByteToWide(platform::kUtf8CodePage, text, false);
    return OrQuestionMark(wide ? *wide : std::u16string(), text.empty());
}

std::string WideToUtf8(std::u16string_view text) { return text::Utf16ToUtf8(text); }

std::u16string CodePageToWide(uint32_t codePage, std::string_view text) {
    auto wide = platform::MultiByteToWide(codePage, text, false);
    return OrQuestionMark(wide ? *wide : std::u16string(), text.empty());
}

std::u16string AnsiToWide(std::string_view text) { return CodePageToWide(0, text); }
std::u16string OemToWide(std::string_view text) { return CodePageToWide(1, text); }
std::string WideToAnsi(std::u16string_view text) { return WideToCodePage(0, text); }
std::string WideToOem(std::u16string_view text) { return WideToCodePage(1, text); }

std::string ConvertText(std::string_view text, TextKind from, TextKind to) {
    if (from == to || from == TextKind::None || to == TextKind::None) return std::string(text);
    std::u16string wide = from == TextKind::Utf8 ? Utf8ToWide(text)
                          : from == TextKind::Oem ? OemToWide(text)
                                                  : AnsiToWide(text);
    if (to == TextKind::Utf8) return WideToUtf8(wide);
    return to == TextKind::Oem ? WideToOem(wide) : WideToAnsi(wide);
}

void ConvertBufferInPlace(std::string& buffer, TextKind from, TextKind to) {
    auto sbcs = [](TextKind k) { return k == TextKind::Ansi || k == TextKind::Oem; };
    if (!sbcs(from) || !sbcs(to) || from == to) return;
    std::string converted = ConvertText(buffer, from, to);
    // Both code pages have one byte per character, so the length holds.
    if (converted.size() == buffer.size()) buffer = converted;
}

std::u16string UpperCaseWide(std::u16string_view text) { return text::UpperSimple(text); }

}  // namespace qw::charset
