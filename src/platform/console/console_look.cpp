#include "platform/console/console_look.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <utility>

#include "platform/display_sink.h"

namespace qw::platform::console {

int AnsiColour(int paletteIndex) {
    // Blue and red, cyan and brown (yellow) change places.
    static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kAnsi[paletteIndex & 7] + (paletteIndex & 8);
}

int NearestIndexedColour(Rgb rgb) {
    static const std::array<Rgb, 240> cube = [] {
        std::array<Rgb, 240> c{};
        for (int i = 0; i < 240; ++i) c[size_t(i)] = IndexedColour(16 + i);
        return c;
    }();
    // A screen of them is looked up again at every repaint.
    static std::unordered_map<Rgb, int> known;
    if (auto it = known.find(rgb); it != known.end()) return it->second;
    const int index = 16 + NearestColour(rgb, cube.data(), int(cube.size()));
    if (known.size() < 4096) known.emplace(rgb, index);
    return index;
}

CellLook LookOf(uint16_t attr, display::DisplayMode mode, const OuterCapabilities& outer, uint16_t normalAttribute,
                bool reverseScreen, uint16_t colours) {
    // The terminal blinks by itself: the colours are those of the visible half.
    display::RunColours rc = display::ResolveRunColours(attr, mode, false);
    if (reverseScreen) std::swap(rc.foreground, rc.background);
    CellLook look;
    look.underline = rc.underline && outer.underline;
    look.blink = rc.blinks && outer.blink;
    look.dim = attr & kAttrDim;
    look.italic = attr & kAttrItalic;
    if (outer.colours >= 16) {
        look.foreground = AnsiColour(rc.foreground);
        look.background = AnsiColour(rc.background);
        if (colours != 0 && outer.colours >= 256) {
            ColourPair pair = CellColours().At(colours);
            if (reverseScreen) std::swap(pair.fg, pair.bg);
            if (pair.fg) look.foreground = NearestIndexedColour(pair.fg & 0xFFFFFF);
            if (pair.bg) look.background = NearestIndexedColour(pair.bg & 0xFFFFFF);
        }
    } else if (outer.colours >= 8) {
        look.foreground = AnsiColour(rc.foreground & 7);
        look.background = AnsiColour(rc.background & 7);
        look.bold = rc.foreground & 8;
    } else {
        // Black and the dim blues and greens are dark; a light background
        // is the terminal's reverse video.
        look.reverse = (rc.background & 7) == 7 || rc.background >= 8;
        look.bold = rc.foreground >= 8 && rc.foreground != (normalAttribute & 15);
    }
    return look;
}

char AlternateLetter(uint8_t low) {
    struct Entry {
        uint8_t low;
        char letter;
    };
    // Light, heavy and double lines all map to the one set of lines the
    // alternate character set has.
    static constexpr Entry kTable[] = {
        {0x00, 'q'}, {0x01, 'q'}, {0x02, 'x'}, {0x03, 'x'}, {0x0C, 'l'}, {0x0F, 'l'}, {0x10, 'k'}, {0x13, 'k'},
        {0x14, 'm'}, {0x17, 'm'}, {0x18, 'j'}, {0x1B, 'j'}, {0x1C, 't'}, {0x23, 't'}, {0x24, 'u'}, {0x2B, 'u'},
        {0x2C, 'w'}, {0x33, 'w'}, {0x34, 'v'}, {0x3B, 'v'}, {0x3C, 'n'}, {0x4B, 'n'}, {0x50, 'q'}, {0x51, 'x'},
        {0x52, 'l'}, {0x53, 'l'}, {0x54, 'l'}, {0x55, 'k'}, {0x56, 'k'}, {0x57, 'k'}, {0x58, 'm'}, {0x59, 'm'},
        {0x5A, 'm'}, {0x5B, 'j'}, {0x5C, 'j'}, {0x5D, 'j'}, {0x5E, 't'}, {0x5F, 't'}, {0x60, 't'}, {0x61, 'u'},
        {0x62, 'u'}, {0x63, 'u'}, {0x64, 'w'}, {0x65, 'w'}, {0x66, 'w'}, {0x67, 'v'}, {0x68, 'v'}, {0x69, 'v'},
        {0x6A, 'n'}, {0x6B, 'n'}, {0x6C, 'n'}, {0x88, '0'}, {0x90, 'a'}, {0x91, 'a'}, {0x92, 'a'}, {0xA0, '0'},
        {0xAA, '0'}, {0xC6, '`'},
    };
    for (const Entry& e : kTable)
        if (e.low == low) return e.letter;
    return 0;
}

char AsciiLineCharacter(uint8_t low) {
    const char a = AlternateLetter(low);
    switch (a) {
        case 'q': return '-';
        case 'x': return '|';
        case '0': case 'a': return '#';
        case '`': return '+';
        case 0: return '?';
        default: return '+';  // corners, tees and crossings
    }
}

Viewport FollowCursor(Viewport v, int rows, int columns, int viewRows, int viewColumns, int cursorRow,
                      int cursorColumn) {
    auto follow = [](int first, int size, int view, int at) {
        if (view <= 0 || size <= view) return 0;
        if (at < first) first = at;
        else if (at >= first + view) first = at - view + 1;
        return std::clamp(first, 0, size - view);
    };
    v.top = follow(v.top, rows, viewRows, cursorRow);
    v.left = follow(v.left, columns, viewColumns, cursorColumn);
    return v;
}

}  // namespace qw::platform::console
