#include "engine/code_page.h"

#include "engine/line_glyphs.h"

namespace qw::engine {

namespace {

// Windows-1252 0x80-0x9F; the five unassigned positions map to themselves
// (as the system conversion does).
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

uint16_t DecodeBuiltin(int codePage, uint8_t b) {
    if (codePage == kPrivateGlyphCodePage) return uint16_t(0xE700 + b);
    if (b >= 0x80 && b <= 0x9F) return kCp1252High[b - 0x80];
    return b;
}

void DecodeRun(const ByteDecoder& decoder, int codePage, std::span<const uint8_t> bytes,
               uint16_t* out) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        uint16_t ch = 0;
        if (codePage == kPrivateGlyphCodePage || !decoder || !decoder(codePage, bytes[i], ch))
            ch = DecodeBuiltin(codePage, bytes[i]);
        out[i] = ScreenForm(ch);
    }
}

}  // namespace qw::engine
