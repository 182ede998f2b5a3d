#include "display/graphics_screen.h"

#include <algorithm>

namespace qw::display {

namespace {

bool IsDigit(uint8_t b) { return b >= '0' && b <= '9'; }
bool IsSixel(uint8_t b) { return b >= '?' && b <= '~'; }

// Up to five decimal numbers separated by ";"; an empty or missing one is 0.
// Each saturates well above anything the commands use, so long digit runs
// cannot overflow.
std::array<int, 5> Numbers(const std::string& text, int& count) {
    std::array<int, 5> n{};
    count = 0;
    if (text.empty()) return n;
    count = 1;
    for (char c : text) {
        if (c == ';') {
            if (count == int(n.size())) break;
            ++count;
        } else if (IsDigit(uint8_t(c))) {
            int& v = n[std::size_t(count - 1)];
            v = std::min(v * 10 + (c - '0'), 100000);
        }
    }
    return n;
}

// A percentage of a colour channel, 0..100, as 0..255 (truncated).
uint32_t Channel(int percent) { return uint32_t(std::clamp(percent, 0, 100) * 255 / 100); }

void Colour(GraphicsScreen& g) {
    int count = 0;
    const auto n = Numbers(g.command.substr(1), count);
    if (count == 0 || n[0] >= kColourRegisters) return;
    if (count == 1) {
        g.current = n[0];
        return;
    }
    // The colour system (the second number) is not looked at: the values
    // are read as red, green and blue percentages.
    g.registers[std::size_t(n[0])] = Channel(n[2]) << 16 | Channel(n[3]) << 8 | Channel(n[4]);
}

// `count` columns of sixel `b` in the current colour; x stays inside the image.
void Columns(GraphicsScreen& g, uint8_t b, int count) {
    const int bits = b - '?';
    const int end = std::min(g.x + count, kGraphicsWidth);
    if (bits != 0 && g.image.Valid()) {
        const Rgb colour = g.registers[std::size_t(g.current)];
        for (int i = 0; i < 6; ++i) {
            const int row = g.y + i;
            if (!(bits & 1 << i) || row >= kGraphicsHeight) continue;
            Rgb* line = g.image.pixels.data() + std::size_t(row) * kGraphicsWidth;
            std::fill(line + g.x, line + end, colour);
        }
        ++g.changes;
    }
    g.x = end;
}

void Repeat(GraphicsScreen& g, uint8_t b) {
    int count = 0;
    int c = Numbers(g.command.substr(1), count)[0];
    // A repeat of 0 draws one column, as it does on the terminals that
    // defined the format.
    Columns(g, b, std::clamp(c, 1, kGraphicsWidth));
}

}  // namespace

void EnterGraphics(GraphicsScreen& g) {
    g.shown = true;
    g.command.clear();
    ClearGraphics(g);
}

void LeaveGraphics(GraphicsScreen& g) {
    if (!g.shown) return;
    g.shown = false;
    g.command.clear();
    g.image = Picture{};
    ++g.changes;
}

void ClearGraphics(GraphicsScreen& g) {
    if (!g.shown) return;
    g.image.width = kGraphicsWidth;
    g.image.height = kGraphicsHeight;
    g.image.pixels.assign(std::size_t(kGraphicsWidth) * kGraphicsHeight, 0);
    HomeGraphics(g);
    ++g.changes;
}

void HomeGraphics(GraphicsScreen& g) {
    g.x = 0;
    g.y = 0;
}

void SixelByte(GraphicsScreen& g, uint8_t b) {
    if (!g.command.empty()) {
        if (IsDigit(b) || b == ';') {
            if (g.command.size() < kMaxSixelCommand) g.command += char(b);
            return;
        }
        const char kind = g.command[0];
        if (kind == '!' && IsSixel(b)) {
            Repeat(g, b);
            g.command.clear();
            return;
        }
        // Raster attributes (aspect ratio and size) change nothing here: the
        // image has its fixed size and its pixels are square.
        if (kind == '#') Colour(g);
        g.command.clear();
    }
    if (IsSixel(b)) {
        Columns(g, b, 1);
    } else if (b == '-') {
        g.x = 0;
        g.y = std::min(g.y + 6, kGraphicsHeight);
    } else if (b == '$') {
        g.x = 0;
    } else if (b == '#' || b == '!' || b == '"') {
        g.command.assign(1, char(b));
    }
}

void EndSixel(GraphicsScreen& g) {
    if (!g.command.empty() && g.command[0] == '#') Colour(g);
    g.command.clear();
}

void PaintGraphics(const GraphicsScreen& g, Canvas& canvas, const Rect& update) {
    canvas.FillRect(update, 0);
    const Rect image{0, 0, kGraphicsWidth, kGraphicsHeight};
    const Rect shown = Intersect(update, image);
    if (g.image.Valid() && !shown.Empty()) canvas.DrawPicture(shown, shown, g.image);
}

Rgb GraphicsPixel(const GraphicsScreen& g, int x, int y) {
    if (!g.image.Valid() || x < 0 || y < 0 || x >= kGraphicsWidth || y >= kGraphicsHeight) return 0;
    return g.image.pixels[std::size_t(y) * kGraphicsWidth + std::size_t(x)];
}

std::string GraphicsPpm(const GraphicsScreen& g) {
    std::string out = "P6\n" + std::to_string(kGraphicsWidth) + " " + std::to_string(kGraphicsHeight) + "\n255\n";
    out.reserve(out.size() + std::size_t(kGraphicsWidth) * kGraphicsHeight * 3);
    for (int y = 0; y < kGraphicsHeight; ++y)
        for (int x = 0; x < kGraphicsWidth; ++x) {
            const Rgb p = GraphicsPixel(g, x, y);
            out += char(p >> 16 & 0xFF);
            out += char(p >> 8 & 0xFF);
            out += char(p & 0xFF);
        }
    return out;
}

}  // namespace qw::display
