#include "engine/ansi_sgr.h"

#include <algorithm>

#include "engine/charsets.h"
#include "platform/cell_colours.h"

namespace qw::engine::detail {
namespace {

// ANSI colour numbers to the cell colour order.
constexpr uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

uint16_t SwapColours(uint16_t c) {
    return uint16_t((c & 0xFF00) | ((c & 0x0F) << 4) | ((c >> 4) & 0x0F));
}
uint16_t WithFg(uint16_t c, int fg) { return uint16_t((c & ~0x0F) | (fg & 0x0F)); }
uint16_t WithBg(uint16_t c, int bg) { return uint16_t((c & ~0xF0) | ((bg & 0x0F) << 4)); }

void CharsetRendition(Interpreter& in, int p) {
    CharsetState& cs = in.charsets;
    const bool sco = in.emulationFamily == kEmulationSco;
    const bool linux = in.emulationFamily == kEmulationLinux;
    switch (p) {
    case 10: cs.gl = kSetAscii; cs.gr = kSetOemHigh; break;
    case 11: cs.gl = linux ? kSetControlDisplaySome : kSetControlDisplay; cs.gr = kSetOemHigh; break;
    case 12:
        if (sco) { cs.gl = kSetOemHighScoansi; cs.gr = kSetAscii; }
        else cs.gl = kSetOemHigh;
        break;
    case 13: cs.gl = kSetOemHigh; cs.gr = kSetControlDisplay; break;
    default: break;
    }
    cs.glNational = 0;
}

// SCO and LINUX: the explicit colour from the colours and the flags.
void Recompute(Interpreter& in) {
    const FamilyColours& f = in.colours;
    uint16_t c = f.current;
    if (in.colourFamily == kColourLinux) {
        if (f.underline) c = WithFg(c, f.linuxUnderline);
        else if (f.dim && !f.bold) c = WithFg(c, f.linuxDim);
    }
    if (f.bold) c |= 0x08;
    if (f.reverse) c = SwapColours(c);
    if (f.blink) c |= 0x80;
    in.screen->term.attributeIndex = kExplicitColour;
    in.screen->term.explicitColour = c;
    in.screen->term.extendedColours = f.reverse ? platform::SwappedColours(f.extendedColours) : f.extendedColours;
}

void VtRendition(Interpreter& in, int p) {
    TerminalState& t = in.screen->term;
    const bool mode5 = in.displayMode == 5;
    if (t.attributeIndex != kExplicitColour && (p >= 30 || p == 8)) {
        // Colours: from here on an explicit colour, starting from the colour
        // of the current combination.
        t.explicitColour = t.colourTable[size_t(std::clamp(t.attributeIndex, 0, 15))];
        t.attributeIndex = kExplicitColour;
    }
    // The eight colours, the numbers most often sent.
    if (p >= 30 && p <= 37) {
        t.explicitColour = uint16_t((t.explicitColour & ~0x07) | kAnsiToPc[p - 30]);
        return;
    }
    if (p >= 40 && p <= 47) {
        t.explicitColour = uint16_t((t.explicitColour & ~0x70) | (kAnsiToPc[p - 40] << 4));
        return;
    }
    if (p >= 10 && p <= 13) {
        CharsetRendition(in, p);
        return;
    }
    if (t.attributeIndex != kExplicitColour) {
        int& idx = t.attributeIndex;
        if (idx < 0 || idx > 15) idx = 0;
        switch (p) {
        case 0: idx = 0; break;
        case 1: idx |= 1; break;
        case 4: idx |= 8; break;
        case 5: idx |= 2; break;
        case 7: idx |= 4; break;
        case 21: case 22: idx &= ~1; break;
        case 24: idx &= ~8; break;
        case 25: idx &= ~2; break;
        case 27: idx &= ~4; break;
        default: break;
        }
        return;
    }
    uint16_t& c = t.explicitColour;
    const uint16_t normal = t.colourTable[0];
    switch (p) {
    case 0: t.attributeIndex = 0; break;
    case 1: c |= 0x08; break;
    case 4:
        if (mode5) c |= 0x200;
        else t.attributeIndex = 8;
        break;
    case 5: c |= mode5 ? 0x100 : 0x80; break;
    case 7: c = SwapColours(c); break;
    case 8: c = 0; break;
    case 21: if (mode5) c &= ~0x08; break;
    case 22: c &= ~0x08; break;
    case 24: if (mode5) c &= ~0x200; break;
    case 25: if (mode5) c &= ~0x100; break;
    case 39: c = uint16_t((c & ~0x07) | (normal & 0x07)); break;
    case 49: c = uint16_t((c & ~0xF0) | (normal & 0xF0)); break;
    default:
        if (p >= 90 && p <= 97) c = WithFg(c, kAnsiToPc[p - 90] | 8);
        else if (p >= 100 && p <= 107) c = uint16_t((c & ~0xF0) | (kAnsiToPc[p - 100] << 4) | 0x80);
        break;
    }
}

void ScoRendition(Interpreter& in, int p) {
    FamilyColours& f = in.colours;
    auto setFg = [&](int fg) {
        if (f.colourFill) f.normalPair = uint8_t(WithFg(f.normalPair, fg));
        f.current = uint8_t(f.reverse ? WithBg(f.current, fg) : WithFg(f.current, fg));
    };
    auto setBg = [&](int bg) {
        if (f.colourFill) f.normalPair = uint8_t(WithBg(f.normalPair, bg));
        f.current = uint8_t(f.reverse ? WithFg(f.current, bg) : WithBg(f.current, bg));
    };
    switch (p) {
    case 0:
        f.bold = f.blink = f.reverse = false;
        f.current = f.normalPair;
        if (!f.colourFill) {
            in.charsets.gl = in.charsets.g[0] = kSetAscii;
            in.charsets.glIndex = 0;
            in.charsets.glNational = 0;
        }
        break;
    case 1: f.bold = true; break;
    case 5: f.blink = true; in.displayMode = 3; break;
    case 6: in.displayMode = 4; f.blink = false; break;
    case 7: f.reverse = true; break;
    case 8: f.current = uint8_t(WithFg(f.current, f.current >> 4)); break;
    case 21: f.bold = false; break;
    case 26: in.displayMode = 4; break;
    case 27: f.reverse = false; break;
    case 39: if (f.colourFill) setFg(7); else f.current = uint8_t(WithFg(f.current, f.normalPair)); break;
    case 49: if (f.colourFill) setBg(0); else f.current = uint8_t(WithBg(f.current, f.normalPair >> 4)); break;
    case 50: if (f.colourFill) f.normalPair = f.current = 0x70; break;
    case 51: if (!f.colourFill) f.normalPair = 0x07; break;
    default:
        if (p >= 10 && p <= 13) CharsetRendition(in, p);
        else if (p >= 30 && p <= 37) setFg(kAnsiToPc[p - 30]);
        else if (p >= 40 && p <= 47) setBg(kAnsiToPc[p - 40]);
        else if (p >= 90 && p <= 97) setFg(kAnsiToPc[p - 90] | 8);
        else if (p >= 100 && p <= 107) {
            setBg(kAnsiToPc[p - 100] | 8);
            in.displayMode = 4;
        }
        break;
    }
    Recompute(in);
}

void At386Rendition(Interpreter& in, int p) {
    TerminalState& t = in.screen->term;
    uint16_t& c = t.explicitColour;
    t.attributeIndex = kExplicitColour;
    switch (p) {
    case 0: c = in.colours.normalPair; break;
    case 1: c |= 0x08; break;
    case 5: c |= 0x80; in.displayMode = 3; break;
    case 6: c |= 0x80; in.displayMode = 4; break;
    case 7: c = in.colours.reversePair; break;
    case 8: c = 0; break;
    case 22: c &= ~0x08; break;
    case 39: c = WithFg(c, in.colours.normalPair & 0x0F); break;
    case 49: c = WithBg(c, in.colours.normalPair >> 4); break;
    default:
        if (p >= 10 && p <= 13) CharsetRendition(in, p);
        else if (p >= 30 && p <= 37) c = uint16_t((c & ~0x07) | kAnsiToPc[p - 30]);
        else if (p >= 40 && p <= 47) c = uint16_t((c & ~0x70) | (kAnsiToPc[p - 40] << 4));
        else if (p >= 90 && p <= 97) c = WithFg(c, kAnsiToPc[p - 90] | 8);
        else if (p >= 100 && p <= 107) c = uint16_t((c & ~0xF0) | (kAnsiToPc[p - 100] << 4) | 0x80);
        break;
    }
}

void LinuxRendition(Interpreter& in, int p) {
    FamilyColours& f = in.colours;
    switch (p) {
    case 0:
        f.bold = f.blink = f.reverse = f.dim = f.underline = false;
        f.current = f.normalPair;
        break;
    case 1: f.bold = true; break;
    case 2: f.dim = true; break;
    case 4: f.underline = true; break;
    case 5: f.blink = true; break;
    case 7: f.reverse = true; break;
    case 8:
        in.screen->term.attributeIndex = kExplicitColour;
        in.screen->term.explicitColour = 0;
        return;
    case 21: f.bold = false; break;
    case 22: f.dim = false; break;
    case 24: f.underline = false; break;
    case 25: f.blink = false; break;
    case 27: f.reverse = false; break;
    case 38: f.underline = true; f.current = uint8_t(WithFg(f.current, f.normalPair)); break;
    case 39: f.underline = false; f.current = uint8_t(WithFg(f.current, f.normalPair)); break;
    case 49: f.current = uint8_t(WithBg(f.current, f.normalPair >> 4)); break;
    default:
        if (p >= 10 && p <= 13) CharsetRendition(in, p);
        else if (p >= 30 && p <= 37) f.current = uint8_t(WithFg(f.current, kAnsiToPc[p - 30]));
        else if (p >= 40 && p <= 47) f.current = uint8_t(WithBg(f.current, kAnsiToPc[p - 40]));
        else if (p >= 90 && p <= 97) f.current = uint8_t(WithFg(f.current, kAnsiToPc[p - 90] | 8));
        else if (p >= 100 && p <= 107) f.current = uint8_t(WithBg(f.current, kAnsiToPc[p - 100] | 8));
        break;
    }
    Recompute(in);
}

// A number of the sequence; omitted ones are 0.
int Param(const ScanMatch& m, int k) { return m.params[k] == kOmitted ? 0 : m.params[k]; }
bool IsSubParam(const ScanMatch& m, int k) { return k < kMaxParams && (m.subParams >> k & 1) != 0; }

// The colour of 38 or 48 at number k: 5;n (an indexed colour) or 2;r;g;b
// (a direct one), each number after its own semicolon, or as the parts of
// one number after colons, 5:n, 2:r:g:b or 2:id:r:g:b (the id is the colour
// space, which is not used).
struct ExtendedColour {
    int used = 0;  // numbers after k that belong to it
    bool valid = false;
    platform::Rgb rgb = 0;
    int index = -1;  // of 5;n
};

ExtendedColour ParseExtendedColour(const ScanMatch& m, int k, int n) {
    ExtendedColour e;
    if (k + 1 >= n) return e;
    auto byte = [](int v) { return v >= 0 && v <= 255; };
    auto value = [&](int j) { return j < n ? Param(m, j) : -1; };
    const int form = Param(m, k + 1);
    if (IsSubParam(m, k + 1)) {
        // The parts are the numbers up to the next one after a semicolon.
        int parts = 1;
        while (k + 1 + parts < n && IsSubParam(m, k + 1 + parts)) ++parts;
        e.used = parts;
        if (form == 5 && parts >= 2) {
            e.valid = byte(value(k + 2));
            e.index = value(k + 2);
            e.rgb = platform::IndexedColour(e.index);
        } else if (form == 2 && parts >= 4) {
            const int first = k + (parts >= 5 ? 3 : 2);
            e.valid = byte(value(first)) && byte(value(first + 1)) && byte(value(first + 2));
            e.rgb = platform::Rgb(value(first) << 16 | value(first + 1) << 8 | value(first + 2));
        }
        return e;
    }
    if (form == 5) {
        e.used = std::min(2, n - k - 1);
        e.valid = e.used == 2 && byte(value(k + 2));
        e.index = value(k + 2);
        if (e.valid) e.rgb = platform::IndexedColour(e.index);
    } else if (form == 2) {
        e.used = std::min(4, n - k - 1);
        e.valid = e.used == 4 && byte(value(k + 2)) && byte(value(k + 3)) && byte(value(k + 4));
        if (e.valid) e.rgb = platform::Rgb(value(k + 2) << 16 | value(k + 3) << 8 | value(k + 4));
    }
    return e;
}

// Where the family keeps the colours SGR changes: the SCO and LINUX ones
// before their flags are applied, the others in the explicit colour.
bool FlagFamily(const Interpreter& in) {
    return in.colourFamily == kColourSco || in.colourFamily == kColourLinux;
}

uint16_t& ExtendedOf(Interpreter& in) {
    return FlagFamily(in) ? in.colours.extendedColours : in.screen->term.extendedColours;
}

uint16_t WithPart(uint16_t index, bool foreground, uint32_t colour) {
    platform::ColourPair pair = platform::CellColours().At(index);
    (foreground ? pair.fg : pair.bg) = colour;
    return platform::CellColours().Intern(pair);
}

// 38 or 48 with its colour: the cells take it, and their attribute the
// nearest of the 16 for whatever cannot show it.
void SetExtendedColour(Interpreter& in, bool foreground, platform::Rgb rgb) {
    // A background takes only the eight colours: the bit that would make it
    // bright means blink or underline in some display modes.
    const auto& palette = platform::AttributePalette();
    const int nearest = platform::NearestColour(rgb, palette.data(), foreground ? 16 : 8);
    TerminalState& t = in.screen->term;
    uint16_t& ext = ExtendedOf(in);
    ext = WithPart(ext, foreground, platform::GivenColour(rgb));
    if (FlagFamily(in)) {
        FamilyColours& f = in.colours;
        f.current = uint8_t(foreground ? WithFg(f.current, nearest) : WithBg(f.current, nearest));
        Recompute(in);
        return;
    }
    if (t.attributeIndex != kExplicitColour) {
        t.explicitColour = t.colourTable[size_t(std::clamp(t.attributeIndex, 0, 15))];
        t.attributeIndex = kExplicitColour;
    }
    uint16_t& c = t.explicitColour;
    c = foreground ? WithFg(c, nearest) : uint16_t((c & ~0x70) | (nearest << 4));
}

// What every family's number does to the renditions and extended colours
// beside its own colours; before the family's rendition, which may show
// them at once.
[[gnu::noinline]] void CommonRendition(Interpreter& in, int p) {
    TerminalState& t = in.screen->term;
    uint16_t& ext = ExtendedOf(in);
    uint16_t& r = t.renditions;
    switch (p) {
    case 0: r = 0; ext = 0; return;
    // The LINUX family shows dim as a colour of its own.
    case 2: if (in.colourFamily != kColourLinux) r |= platform::kAttrDim; return;
    case 3: r |= platform::kAttrItalic; return;
    case 9: r |= platform::kAttrStrike; return;
    case 22: r &= ~platform::kAttrDim; return;
    case 23: r &= ~platform::kAttrItalic; return;
    case 29: r &= ~platform::kAttrStrike; return;
    default: break;
    }
    // The rest changes only extended colours, the rare case.
    if (ext == 0) return;
    switch (p) {
    case 7:
        // The explicit colour's reverse exchanges the colours themselves;
        // AT386 has a reverse pair of its own instead.
        if (in.colourFamily == kColourAt386) ext = 0;
        else if (!FlagFamily(in) && t.attributeIndex == kExplicitColour) ext = platform::SwappedColours(ext);
        break;
    case 8: ext = WithPart(ext, true, platform::CellColours().At(ext).bg); break;
    case 39: ext = WithPart(ext, true, 0); break;
    case 49: ext = WithPart(ext, false, 0); break;
    default:
        if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) ext = WithPart(ext, true, 0);
        else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107)) ext = WithPart(ext, false, 0);
        break;
    }
}

// Each number of the sequence to one family's rendition.
// 38 or 48 at number k: the numbers of its colour after k, or 0 when it has
// none (the family's own 38 then applies: LINUX underline). A malformed
// colour is skipped whole, so that the 5 of 38;5 is not blink. Out of line:
// the loop over the numbers stays small for the usual ones.
[[gnu::noinline]] int ExtendedRendition(Interpreter& in, const ScanMatch& m, int k, int n,
                                        void (*rendition)(Interpreter&, int)) {
    const int p = Param(m, k);
    const ExtendedColour e = ParseExtendedColour(m, k, n);
    if (e.used == 0 || !e.valid) return e.used;
    if (e.index >= 0 && e.index < 16) {
        // The first sixteen are the palette's own: as 30-37 and 90-97.
        const int q = (p == 38 ? 30 : 40) + (e.index < 8 ? e.index : 60 + e.index - 8);
        CommonRendition(in, q);
        rendition(in, q);
    } else {
        SetExtendedColour(in, p == 38, e.rgb);
    }
    return e.used;
}

template <void (*Rendition)(Interpreter&, int)>
void ApplyRenditions(Interpreter& in, const ScanMatch& m, int n) {
    for (int k = 0; k < n; ++k) {
        const int p = Param(m, k);
        if constexpr (Rendition == VtRendition) {
            // The eight colours (30-37 and 40-47: the bits 0-7 and 10-17 of
            // the mask) over an explicit colour without extended ones, the
            // numbers most often sent, without the calls.
            TerminalState& t = in.screen->term;
            const unsigned c = unsigned(p - 30);
            if (c < 18 && (0x3FCFFu >> c & 1) && t.attributeIndex == kExplicitColour && t.extendedColours == 0) {
                uint16_t& e = t.explicitColour;
                if (c < 8) e = uint16_t((e & ~0x07) | kAnsiToPc[c]);
                else e = uint16_t((e & ~0x70) | (kAnsiToPc[c - 10] << 4));
                continue;
            }
        }
        if (p == 38 || p == 48) {
            if (const int used = ExtendedRendition(in, m, k, n, Rendition)) {
                k += used;
                continue;
            }
        }
        // Most numbers change neither renditions nor extended colours.
        if (p == 0 || p == 2 || p == 3 || p == 9 || (p >= 22 && p <= 29) || ExtendedOf(in) != 0)
            CommonRendition(in, p);
        Rendition(in, p);
    }
}

}  // namespace

void SelectGraphicRendition(Interpreter& in, const ScanMatch& m) {
    const int n = std::clamp<int>(m.given, 1, kMaxParams);
    if (in.colourFamily == kColourSco && n >= 3 && m.params[1] != kOmitted && m.params[2] != kOmitted) {
        FamilyColours& f = in.colours;
        const int fg = Param(m, 1) & 15, bg = Param(m, 2) & 15;
        if (Param(m, 0) == 2) {
            f.normalPair = uint8_t(bg << 4 | fg);
            f.current = f.normalPair;
            Recompute(in);
            return;
        }
        if (Param(m, 0) == 7) {
            f.reversePair = uint8_t(bg << 4 | fg);
            return;
        }
    }
    if (in.colourFamily == kColourSco && n == 2 && Param(m, 0) == 3 && in.colours.colourFill) {
        in.displayMode = Param(m, 1) == 1 ? 3 : 4;
        return;
    }
    // No rendition changes the colour family: one choice for all the numbers.
    switch (in.colourFamily) {
    case kColourSco: ApplyRenditions<ScoRendition>(in, m, n); break;
    case kColourAt386: ApplyRenditions<At386Rendition>(in, m, n); break;
    case kColourLinux: ApplyRenditions<LinuxRendition>(in, m, n); break;
    default: ApplyRenditions<VtRendition>(in, m, n); break;
    }
}

void FamilyColourToken(Interpreter& in, Token t, const ScanMatch& m) {
    FamilyColours& f = in.colours;
    TerminalState& term = in.screen->term;
    const int p1 = m.params[0];
    const int colour = p1 & 15;
    bool pairs = false;
    switch (t) {
    case Token::SCO_REVERSE_FG: f.reversePair = uint8_t(WithFg(f.reversePair, colour)); pairs = true; break;
    case Token::SCO_REVERSE_BG: f.reversePair = uint8_t(WithBg(f.reversePair, colour)); pairs = true; break;
    case Token::SCO_NORMAL_FG: f.normalPair = uint8_t(WithFg(f.normalPair, colour)); pairs = true; break;
    case Token::SCO_NORMAL_BG: f.normalPair = uint8_t(WithBg(f.normalPair, colour)); pairs = true; break;
    case Token::SCO_BLINK_BIT:
        if (p1 == 1) term.explicitColour |= 0x80;
        else term.explicitColour &= ~0x80;
        break;
    case Token::SCO_COLOUR_FILL:
        if (p1 == 7) f.colourFill = true;
        else if (p1 == 6) f.colourFill = false;
        break;
    case Token::SCO_BORDER: f.border = uint8_t(colour); break;
    case Token::SCO_CURSOR_SHAPE: {
        const int a = m.params[0], b = m.params[1];
        term.cursorVisible = !(a >= 21 || b < a);
        break;
    }
    case Token::SCO_CURSOR_VISIBILITY: term.cursorVisible = p1 != 0; break;
    case Token::DISPLAY_MODE_4: ConvertColourTable(in, in.displayMode, 4); break;
    case Token::LINUX_COLOURS: {
        const int v = m.params[1];
        if (p1 == 1 && v >= 0 && v <= 15) f.linuxUnderline = uint8_t(v);
        else if (p1 == 2 && v >= 0 && v <= 15) f.linuxDim = uint8_t(v);
        else if (p1 == 8) f.normalPair = f.current;
        if (in.colourFamily == kColourLinux) Recompute(in);
        break;
    }
    default: break;
    }
    if (pairs && in.colourFamily == kColourSco) {
        // The normal pair shows at once where no flag overrides it.
        if (t == Token::SCO_NORMAL_FG || t == Token::SCO_NORMAL_BG) f.current = f.normalPair;
        Recompute(in);
    }
}

void RectangleAttributes(Interpreter& in, const ScanMatch& m, bool reverse) {
    Screen& s = *in.screen;
    const TerminalState& t = s.term;
    auto param = [&](int k, int def) { return m.params[k] == kOmitted || m.params[k] <= 0 ? def : m.params[k]; };
    const int rows = s.buf.rows, cols = s.buf.lineLength;
    const int top = std::min(param(0, 1), rows), left = std::min(param(1, 1), cols);
    const int bottom = std::min(param(2, rows), rows), right = std::min(param(3, cols), cols);
    if (top > bottom || (in.rectangleExtent && left > right)) return;
    int set = 0, clear = 0;
    const int n = std::min<int>(m.given, kMaxParams);
    for (int k = 4; k < std::max(n, 5); ++k) {
        const int v = k < n && m.params[k] != kOmitted ? m.params[k] : 0;
        const int bit = v == 1 ? 1 : v == 4 ? 8 : v == 5 ? 2 : v == 7 ? 4 : 0;
        if (v == 0 && !reverse) { set = 0; clear = 15; }
        else if (bit) set |= bit;
    }
    for (int r = top; r <= bottom; ++r) {
        int c1 = 1, c2 = cols;
        if (in.rectangleExtent) { c1 = left; c2 = right; }
        else {
            if (r == top) c1 = left;
            if (r == bottom) c2 = right;
        }
        Cell* cells = RowCells(s, r);
        if (!cells) continue;
        for (int c = c1; c <= c2; ++c) {
            Cell& cell = cells[c - 1];
            if (cell.ch == 32) continue;
            const uint16_t kept = cell.attr & ~platform::kAttrColourBits;
            auto it = std::find(t.colourTable.begin(), t.colourTable.end(), cell.attr & platform::kAttrColourBits);
            int idx = it == t.colourTable.end() ? 0 : int(it - t.colourTable.begin());
            if (reverse) idx ^= set;
            else idx = (idx & ~clear) | set;
            cell.attr = uint16_t(t.colourTable[size_t(idx & 15)] | kept);
        }
    }
    Repaint(s);
}

}  // namespace qw::engine::detail
