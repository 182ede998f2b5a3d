#include "display/colour_dialog.h"

namespace qw::display {

std::string ColourEntryLabel(int index) {
    index &= 15;
    if (index == 0) return "Normal Text";
    std::string s;
    auto add = [&](const char* word) {
        if (!s.empty()) s += ' ';
        s += word;
    };
    if (index & 1) add("Bold");
    if (index & 2) add("Blink");
    if (index & 4) add("Reverse");
    if (index & 8) add("Underline");
    return s;
}

std::string PaletteColourName(int index) {
    static const char* names[] = {"Black",      "Blue",        "Green",      "Cyan",
                                  "Red",        "Magenta",     "Brown",      "Light Gray",
                                  "Dark Gray",  "Light Blue",  "Light Green", "Light Cyan",
                                  "Light Red",  "Light Magenta", "Yellow",   "White"};
    return names[index & 15];
}

AttributeType AttributeTypeForMode(DisplayMode mode) {
    using B = AttributeType::Bit7;
    switch (mode) {
        case DisplayMode::UlBright: return {false, B::Underline, true};
        case DisplayMode::UlDim: return {false, B::Underline, false};
        case DisplayMode::BlBright: return {false, B::Blink, true};
        case DisplayMode::BlDim: return {false, B::Blink, false};
        case DisplayMode::Bg: return {false, B::Off, false};
        case DisplayMode::Full: return {true, B::Off, false};
    }
    return {};
}

DisplayMode ModeForAttributeType(const AttributeType& t) {
    using B = AttributeType::Bit7;
    if (t.full) return DisplayMode::Full;
    switch (t.bit7) {
        case B::Underline: return t.brightBackgrounds ? DisplayMode::UlBright : DisplayMode::UlDim;
        case B::Blink: return t.brightBackgrounds ? DisplayMode::BlBright : DisplayMode::BlDim;
        case B::Off: return DisplayMode::Bg;
    }
    return DisplayMode::Full;
}

int BackgroundChoices(DisplayMode mode) {
    return mode == DisplayMode::Bg || mode == DisplayMode::Full ? 16 : 8;
}

bool ModeHasBlink(DisplayMode mode) {
    return mode == DisplayMode::BlBright || mode == DisplayMode::BlDim || mode == DisplayMode::Full;
}

bool ModeHasUnderline(DisplayMode mode) {
    return mode == DisplayMode::UlBright || mode == DisplayMode::UlDim || mode == DisplayMode::Full;
}

EntryColours SplitEntry(uint16_t e, DisplayMode mode) {
    EntryColours c;
    c.foreground = e & 15;
    if (BackgroundChoices(mode) == 16) c.background = (e >> 4) & 15;
    else c.background = (e >> 4) & 7;
    if (mode == DisplayMode::Full) {
        c.blink = e & 0x100;
        c.underline = e & 0x200;
    } else if (ModeHasBlink(mode)) {
        c.blink = e & 0x80;
    } else if (ModeHasUnderline(mode)) {
        c.underline = e & 0x80;
    }
    return c;
}

uint16_t JoinEntry(const EntryColours& c, DisplayMode mode) {
    uint16_t e = uint16_t(c.foreground & 15);
    if (BackgroundChoices(mode) == 16) e |= uint16_t((c.background & 15) << 4);
    else e |= uint16_t((c.background & 7) << 4);
    if (mode == DisplayMode::Full) {
        if (c.blink) e |= 0x100;
        if (c.underline) e |= 0x200;
    } else if (ModeHasBlink(mode)) {
        if (c.blink) e |= 0x80;
    } else if (ModeHasUnderline(mode)) {
        if (c.underline) e |= 0x80;
    }
    return e;
}

ColourTable DefaultsForMode(bool monochrome, DisplayMode mode, const ColourTableConverter& convert) {
    const ColourTable& t = monochrome ? MonochromeDefaultsMode5() : ColourDefaultsMode5();
    if (mode == DisplayMode::Full || !convert) return t;
    return convert(t, DisplayMode::Full, mode);
}

}  // namespace qw::display
