#include "display/colours.h"

#include <algorithm>
#include <string>

#include "platform/cell_colours.h"

namespace qw::display {

const Palette& DefaultPalette() { return platform::AttributePalette(); }

const ColourTable& DefaultColourTable() {
    static const ColourTable t = {0x0F, 0x07, 0x8F, 0x87, 0x78, 0x01, 0xF8, 0xF0,
                                  0x09, 0x01, 0x89, 0x81, 0x79, 0x71, 0xF9, 0xF1};
    return t;
}

const ColourTable& ColourDefaultsMode5() {
    static const ColourTable t = {0xF0,  0xFC,  0x1F0, 0x1FC, 0x0F,  0xA0,  0x10F, 0x1A0,
                                  0x2F0, 0x2FC, 0x3F0, 0x3FC, 0x20F, 0x2A0, 0x30F, 0x3A0};
    return t;
}

const ColourTable& MonochromeDefaultsMode5() {
    static const ColourTable t = {0x0F,  0x07,  0x10F, 0x107, 0xF0,  0x78,  0x1F0, 0x178,
                                  0x20F, 0x207, 0x30F, 0x307, 0x2F0, 0x278, 0x3F0, 0x378};
    return t;
}

namespace {
constexpr std::string_view kModeNames[] = {"ULBRIGHT", "ULDIM", "BLBRIGHT", "BLDIM", "BG", "FULL"};
}

std::string_view DisplayModeName(DisplayMode mode) { return kModeNames[int(mode) % 6]; }

std::optional<DisplayMode> DisplayModeFromName(std::string_view word) {
    for (int i = 0; i < 6; ++i)
        if (word == kModeNames[i]) return DisplayMode(i);
    return std::nullopt;
}

std::optional<DisplayMode> DisplayModeFromByte(int value) {
    if (value < 0 || value > 5) return std::nullopt;
    return DisplayMode(value);
}

uint8_t BackgroundIndex(uint16_t attr, DisplayMode mode) {
    const uint8_t b = (attr >> 4) & 7;
    switch (mode) {
        case DisplayMode::UlBright:
        case DisplayMode::BlBright: return b == 0 ? 0 : uint8_t(8 + b);
        case DisplayMode::UlDim:
        case DisplayMode::BlDim: return b;
        case DisplayMode::Bg:
        case DisplayMode::Full: return (attr >> 4) & 15;
    }
    return b;
}

bool AttributeBlinks(uint16_t attr, DisplayMode mode) {
    if (mode == DisplayMode::BlBright || mode == DisplayMode::BlDim) return attr & 0x80;
    if (mode == DisplayMode::Full) return attr & 0x100;
    return false;
}

RunColours ResolveRunColours(uint16_t attr, DisplayMode mode, bool phaseOn) {
    RunColours rc;
    rc.foreground = attr & 15;
    rc.background = BackgroundIndex(attr, mode);
    rc.blinks = AttributeBlinks(attr, mode);
    const bool hidden = rc.blinks && phaseOn;
    switch (mode) {
        case DisplayMode::BlBright:
        case DisplayMode::BlDim:
            if (hidden) {
                if (((attr >> 4) & 7) != 0) rc.foreground = rc.background;
                else rc.foreground = rc.background = 0;
            }
            break;
        case DisplayMode::UlBright:
        case DisplayMode::UlDim: rc.underline = attr & 0x80; break;
        case DisplayMode::Bg: break;
        case DisplayMode::Full:
            if (hidden) rc.foreground = rc.background;
            rc.underline = (attr & 0x200) && !hidden;
            break;
    }
    return rc;
}

std::optional<CurrentColour> ParseSetColour(std::string_view arg, bool characterAttributes) {
    while (!arg.empty() && arg.front() == ' ') arg.remove_prefix(1);
    while (!arg.empty() && arg.back() == ' ') arg.remove_suffix(1);
    auto upper = [](char c) { return char(c >= 'a' && c <= 'z' ? c - 32 : c); };
    std::string word;
    for (char c : arg) word += upper(c);
    if (word.empty() || word == "NORMAL") return CurrentColour{characterAttributes ? 0 : 254, 0};
    auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
    if (word.size() == 3 && word[2] == 'H' && hex(word[0]) && hex(word[1])) {
        auto v = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
        return CurrentColour{255, uint16_t(v(word[0]) * 16 + v(word[1]))};
    }
    if (word.size() <= 5 && std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        const long n = std::stol(word);
        if (n <= 0xFFFF) return CurrentColour{255, uint16_t(n)};
    }
    return std::nullopt;
}

uint16_t SwapCursorColours(uint16_t attr) {
    const uint16_t fg = attr & 7, bg = (attr >> 4) & 7;
    return uint16_t((attr & 0xFF80) | (fg << 4) | bg);
}

}  // namespace qw::display
