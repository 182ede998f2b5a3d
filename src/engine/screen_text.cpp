#include "engine/screen_text.h"

#include <cstdio>

namespace qw::engine {
namespace {

void AppendUtf8(std::string& out, uint16_t u) {
    if (u >= 0xE600 && u <= 0xE6FF) u = uint16_t(0x2500 + (u - 0xE600));
    if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
    if (u < 0x80) {
        out += char(u);
    } else if (u < 0x800) {
        out += char(0xC0 | (u >> 6));
        out += char(0x80 | (u & 0x3F));
    } else {
        out += char(0xE0 | (u >> 12));
        out += char(0x80 | ((u >> 6) & 0x3F));
        out += char(0x80 | (u & 0x3F));
    }
}

}  // namespace

std::string ScreenRowText(const Screen& s, int row) {
    std::string out;
    int last = s.buf.lineLength;
    while (last >= 1 && CellAt(s, row, last).ch == 32) --last;
    for (int c = 1; c <= last; ++c) AppendUtf8(out, CellAt(s, row, c).ch);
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
