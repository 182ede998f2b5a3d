#include "print/print_charset.h"

#include <memory>
#include <vector>

#include "settings/charset_settings.h"
#include "charset/host_decoding.h"
#include "charset/text_conversion.h"
#include "print/print_stream.h"
#include "text/supplementary.h"

namespace qw::print {

namespace st = settings;

std::function<std::string(std::string_view)> PassthroughDecoder(charset::CharsetState& state,
                                                                 const settings::Record& record) {
    charset::CharsetId id = charset::PrinterCharset(record);
    if (id == charset::kNone || !IsDesktopPrinter(record) || !st::Get(record, st::kPrintWizard)) return {};
    auto decoder = std::make_shared<charset::HostDecoder>();
    decoder->id = id;
    return [&state, decoder](std::string_view bytes) {
        std::vector<charset::DecodedItem> items;
        for (char b : bytes) charset::FeedHostByte(state, *decoder, uint8_t(b), items);
        std::u16string wide;
        for (const auto& item : items) {
            if (item.isChar) text::AppendUnit(wide, item.code == 0xFFFF ? char16_t(0xFFFD) : item.code);
            else wide.push_back(char16_t(item.byte));
        }
        return charset::WideToUtf8(wide);
    };
}

std::function<std::u16string(std::string_view)> PrinterTextDecoder(const settings::Record& record) {
    if (st::Get(record, st::kPrintFontCharset) == 255)
        return [](std::string_view text) { return charset::OemToWide(text); };
    return [](std::string_view text) { return charset::AnsiToWide(text); };
}

}  // namespace qw::print
