#include "display/line_glyphs.h"

#include <algorithm>

namespace qw::display {
namespace {

// Arm weights: 0 none, 1 light, 2 double.
struct Arms {
    uint8_t up, down, left, right;
};

constexpr int W = kLineGlyphWidth, H = kLineGlyphHeight;
constexpr int CX = 3, CY = 8;  // centre lines; double lines sit one pixel either side

MonoBitmap Blank() {
    MonoBitmap b;
    b.width = W;
    b.height = H;
    b.bits.assign(size_t(W) * H, 0);
    return b;
}

void Set(MonoBitmap& b, int x, int y) {
    if (x >= 0 && y >= 0 && x < W && y < H) b.bits[size_t(y) * W + x] = 1;
}

// Double arms are drawn as the outline of a three-pixel road: the road runs
// from the edge to the centre square when a perpendicular arm is double too
// (so corners and junctions close properly), else to the centre line. Light
// arms run from the edge to the centre, stopping at the near double line
// when they meet a double perpendicular arm.
MonoBitmap DrawBox(Arms a) {
    MonoBitmap b = Blank();
    bool road[H][W] = {};
    auto fill = [&](int x0, int x1, int y0, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) road[y][x] = true;
    };
    const bool vDouble = a.up == 2 || a.down == 2, hDouble = a.left == 2 || a.right == 2;
    if (a.up == 2) fill(CX - 1, CX + 1, 0, hDouble ? CY + 1 : CY);
    if (a.down == 2) fill(CX - 1, CX + 1, hDouble ? CY - 1 : CY, H - 1);
    if (a.left == 2) fill(0, vDouble ? CX + 1 : CX, CY - 1, CY + 1);
    if (a.right == 2) fill(vDouble ? CX - 1 : CX, W - 1, CY - 1, CY + 1);
    auto at = [&](int x, int y) {
        return road[std::clamp(y, 0, H - 1)][std::clamp(x, 0, W - 1)];
    };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (!road[y][x]) continue;
            bool edge = false;
            for (int dy = -1; dy <= 1 && !edge; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (!at(x + dx, y + dy)) edge = true;
            if (edge) Set(b, x, y);
        }
    if (a.up == 1) for (int y = 0; y <= (hDouble ? CY - 1 : CY); ++y) Set(b, CX, y);
    if (a.down == 1) for (int y = hDouble ? CY + 1 : CY; y < H; ++y) Set(b, CX, y);
    if (a.left == 1) for (int x = 0; x <= (vDouble ? CX - 1 : CX); ++x) Set(b, x, CY);
    if (a.right == 1) for (int x = vDouble ? CX + 1 : CX; x < W; ++x) Set(b, x, CY);
    return b;
}

MonoBitmap Block(int x0, int x1, int y0, int y1) {
    MonoBitmap b = Blank();
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) Set(b, x, y);
    return b;
}

struct BoxEntry {
    uint8_t low;
    Arms arms;
};

constexpr BoxEntry kBoxes[] = {
    {0x00, {0, 0, 1, 1}}, {0x02, {1, 1, 0, 0}}, {0x0C, {0, 1, 0, 1}}, {0x10, {0, 1, 1, 0}},
    {0x14, {1, 0, 0, 1}}, {0x18, {1, 0, 1, 0}}, {0x1C, {1, 1, 0, 1}}, {0x24, {1, 1, 1, 0}},
    {0x2C, {0, 1, 1, 1}}, {0x34, {1, 0, 1, 1}}, {0x3C, {1, 1, 1, 1}},
    {0x50, {0, 0, 2, 2}}, {0x51, {2, 2, 0, 0}}, {0x52, {0, 1, 0, 2}}, {0x53, {0, 2, 0, 1}},
    {0x54, {0, 2, 0, 2}}, {0x55, {0, 1, 2, 0}}, {0x56, {0, 2, 1, 0}}, {0x57, {0, 2, 2, 0}},
    {0x58, {1, 0, 0, 2}}, {0x59, {2, 0, 0, 1}}, {0x5A, {2, 0, 0, 2}}, {0x5B, {1, 0, 2, 0}},
    {0x5C, {2, 0, 1, 0}}, {0x5D, {2, 0, 2, 0}}, {0x5E, {1, 1, 0, 2}}, {0x5F, {2, 2, 0, 1}},
    {0x60, {2, 2, 0, 2}}, {0x61, {1, 1, 2, 0}}, {0x62, {2, 2, 1, 0}}, {0x63, {2, 2, 2, 0}},
    {0x64, {0, 1, 2, 2}}, {0x65, {0, 2, 1, 1}}, {0x66, {0, 2, 2, 2}}, {0x67, {1, 0, 2, 2}},
    {0x68, {2, 0, 1, 1}}, {0x69, {2, 0, 2, 2}}, {0x6A, {1, 1, 2, 2}}, {0x6B, {2, 2, 1, 1}},
    {0x6C, {2, 2, 2, 2}},
};

}  // namespace

LineGlyphTable MakeLineGlyphs() {
    LineGlyphTable t;
    for (const auto& e : kBoxes) t[e.low] = DrawBox(e.arms);
    t[0x80] = Block(0, W - 1, 0, CY - 1);      // upper half
    t[0x84] = Block(0, W - 1, CY, H - 1);      // lower half
    t[0x88] = Block(0, W - 1, 0, H - 1);       // full block
    t[0x8C] = Block(0, CX, 0, H - 1);          // left half
    t[0x90] = Block(CX + 1, W - 1, 0, H - 1);  // right half
    return t;
}

const LineGlyphTable& LineGlyphs() {
    static const LineGlyphTable table = MakeLineGlyphs();
    return table;
}

bool HasBuiltInLineGlyph(uint16_t ch) {
    return (ch & 0xFF00) == 0x2500 && (ch & 0xFF) < 148 && LineGlyphs()[ch & 0xFF].Valid();
}

MonoBitmap StretchBitmap(const MonoBitmap& src, int w, int h) {
    MonoBitmap out;
    if (!src.Valid() || w <= 0 || h <= 0) return out;
    out.width = w;
    out.height = h;
    out.bits.resize(size_t(w) * h);
    // Each target pixel covers a span of source pixels; it is ink when any of
    // them is, so one-pixel lines survive when a glyph is drawn smaller than
    // its bitmap (growing, a span is a single source pixel).
    for (int y = 0; y < h; ++y) {
        const int y0 = y * src.height / h, y1 = std::max(y0 + 1, (y + 1) * src.height / h);
        for (int x = 0; x < w; ++x) {
            const int x0 = x * src.width / w, x1 = std::max(x0 + 1, (x + 1) * src.width / w);
            uint8_t ink = 0;
            for (int sy = y0; sy < y1 && !ink; ++sy)
                for (int sx = x0; sx < x1 && !ink; ++sx) ink = src.Ink(sx, sy);
            out.bits[size_t(y) * w + x] = ink;
        }
    }
    return out;
}

}  // namespace qw::display
