#pragma once
// How the emulated screen's cells look on the outer terminal: the colours and
// attributes it has, the characters it can show, and which part of a screen
// larger than it is in view. Free of curses, so it is checked on its own.
#include <cstdint>

#include "display/colours.h"
#include "platform/cell_colours.h"

namespace qw::platform::console {

// What the outer terminal can show (from its terminfo entry).
struct OuterCapabilities {
    int colours = 0;  // `colors`: 0 or 1 for none, 8, 16, 256, ...
    bool blink = false;
    bool underline = true;
};

// One cell's look: ANSI colour numbers (or -1 when the terminal has no
// colours) and the attributes to set.
struct CellLook {
    int foreground = -1, background = -1;
    bool bold = false, underline = false, reverse = false, blink = false;
    bool dim = false, italic = false;
    friend bool operator==(const CellLook&, const CellLook&) = default;
};

// The ANSI colour (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta,
// 6 cyan, 7 white; 8-15 their bright forms) of a palette index, which counts
// black, blue, green, cyan, red, magenta, brown, light grey, then bright.
int AnsiColour(int paletteIndex);

// The look of an attribute in a display mode, as the window would draw it
// (colours from the palette, underline and blink from the mode's bits). A
// terminal with fewer than 16 colours shows the bright foregrounds as bold
// and the bright backgrounds as the dim ones; one without colours shows a
// light background as reverse and a bright foreground as bold, unless it is
// that of the screen's normal attribute (plain text stays plain). The host's
// reverse screen exchanges the colours before any of that. The cell's
// extended colours (platform::CellColours) show as the nearest of a
// 256-colour terminal's cube and greys; with fewer colours the attribute's
// own, which are the nearest of the sixteen, show instead.
CellLook LookOf(uint16_t attr, display::DisplayMode mode, const OuterCapabilities& outer,
                uint16_t normalAttribute = display::kDefaultScreenAttribute, bool reverseScreen = false,
                uint16_t colours = 0);

// The colour of a 256-colour terminal nearest to `rgb`, from its cube and
// greys (16-255), which are the same on every such terminal.
int NearestIndexedColour(Rgb rgb);

// What to write for one screen character.
struct Glyph {
    char32_t ch = ' ';
    bool alternate = false;  // ch is the letter of the alternate character set
};
// Box and block characters (U+25xx, and the program's own drawings at
// U+E600 + the low byte) are written as Unicode when the terminal takes
// UTF-8, else through the alternate character set, else as ASCII; characters
// the terminal cannot show become '?'. `printable(c)` tells whether the
// terminal shows c in one column.
template <class Printable>
Glyph GlyphOf(char32_t ch, bool unicode, Printable printable);
// The alternate-character-set letter of a line or block character (low byte
// of U+25xx), or 0.
char AlternateLetter(uint8_t low);
// An ASCII stand-in for a line or block character.
char AsciiLineCharacter(uint8_t low);

// The part of the screen in view: the first row and column shown (0-based).
struct Viewport {
    int top = 0, left = 0;
    friend bool operator==(const Viewport&, const Viewport&) = default;
};
// Moves `v` as little as possible so that the cursor cell (0-based) is in a
// view of viewRows x viewColumns over a screen of rows x columns; a screen
// that fits is shown from its corner.
Viewport FollowCursor(Viewport v, int rows, int columns, int viewRows, int viewColumns, int cursorRow,
                      int cursorColumn);

// ---- template definition ----

template <class Printable>
Glyph GlyphOf(char32_t ch, bool unicode, Printable printable) {
    constexpr char32_t kLineGlyphBase = 0xE600;
    uint16_t line = 0;
    if (ch >= 0x2500 && ch <= 0x25FF) line = uint16_t(ch);
    else if (ch >= kLineGlyphBase && ch <= kLineGlyphBase + 0xFF) line = uint16_t(0x2500 + (ch & 0xFF));
    if (line) {
        if (unicode && printable(char32_t(line))) return {line, false};
        if (char a = AlternateLetter(uint8_t(line & 0xFF))) return {char32_t(a), true};
        return {char32_t(AsciiLineCharacter(uint8_t(line & 0xFF))), false};
    }
    if (ch == 0) return {U' ', false};
    if (ch >= 0xD800 && ch <= 0xF8FF) return {U'?', false};  // a lone surrogate, or private use
    if (!printable(char32_t(ch))) return {U'?', false};
    return {char32_t(ch), false};
}

}  // namespace qw::platform::console
