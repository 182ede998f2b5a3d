#include "engine/screen_text.h"

#include <cstdio>

#include "text/supplementary.h"
#include "text/utf8.h"

namespace qw::engine {
namespace {

// Line glyphs are kept in the private block U+E600-E6FF; outside the
// screen they read as the box-drawing characters they stand for.
void AppendUnit(std::string& out, uint16_t u) {
    if (u >= 0xE600 && u <= 0xE6FF) u = uint16_t(0x2500 + (u - 0xE600));
    text::AppendUtf8(out, text::UnitCodePoint(u));
}

}  // namespace

std::string ScreenRowText(const Screen& s, int row) {
    std::string out;
    int last = s.buf.lineLength;
    while (last >= 1 && CellAt(s, row, last).ch == 32) --last;
    for (int c = 1; c <= last; ++c)
        if (const Cell cell = CellAt(s, row, c); !IsWideTail(cell)) AppendUnit(out, cell.ch);
    return out;
}

std::string ScreenRowAttributes(const Screen& s, int row) {
    std::string out;
    int c = 1;
    const int len = s.buf.lineLength;
    while (c <= len) {
        const uint16_t a = CellAt(s, row, c).attr;
        int e = c;
        while (e + 1 <= len && CellAt(s, row, e + 1).attr == a) ++e;
        char buf[32];
        std::snprintf(buf, sizeof buf, "%s%d-%d=%04X", out.empty() ? "" : " ", c, e, unsigned(a));
        out += buf;
        c = e + 1;
    }
    return out;
}

}  // namespace qw::engine
