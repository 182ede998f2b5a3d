#pragma once
// What painting draws on: an abstract surface, so the same painting code
// serves the window and the tests' software canvas.
#include <cstdint>
#include <string>
#include <vector>

namespace qw::display {

using Rgb = uint32_t;  // 0xRRGGBB

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    int Right() const { return x + w; }   // exclusive
    int Bottom() const { return y + h; }  // exclusive
    bool Empty() const { return w <= 0 || h <= 0; }
    bool Contains(int px, int py) const { return px >= x && py >= y && px < Right() && py < Bottom(); }
    friend bool operator==(const Rect&, const Rect&) = default;
};

Rect Intersect(const Rect& a, const Rect& b);
Rect Unite(const Rect& a, const Rect& b);  // bounding rectangle; empty operands ignored

// A monochrome bitmap, one byte per pixel (non-zero = ink).
struct MonoBitmap {
    int width = 0, height = 0;
    std::vector<uint8_t> bits;
    bool Ink(int x, int y) const { return bits[size_t(y) * width + x] != 0; }
    bool Valid() const { return width > 0 && height > 0 && bits.size() == size_t(width) * height; }
};

// A decoded picture, 0xRRGGBB per pixel.
struct Picture {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    bool Valid() const { return width > 0 && height > 0 && pixels.size() == size_t(width) * height; }
};

class Canvas {
public:
    virtual ~Canvas() = default;
    virtual void SetClip(const Rect& clip) = 0;
    virtual void FillRect(const Rect& r, Rgb colour) = 0;
    // Every pixel of r turned to its inverse (the selection highlight: a
    // second inversion gives back what was painted).
    virtual void InvertRect(const Rect& r) = 0;
    // UTF-16 text whose cell row starts at (x, top); glyph i is placed at
    // x + advances[0] + ... + advances[i-1]. A surrogate pair is one glyph
    // (its second advance is 0). The background is not touched.
    // font 0 is the screen font, k > 0 the k-th alternative font; italic
    // slants the glyphs.
    virtual void DrawText(int x, int top, const uint16_t* text, const int* advances, int count,
                          Rgb colour, int font = 0, bool italic = false) = 0;
    // The bitmap stretched to dst: ink in `ink`, the rest in `paper` unless
    // paperTransparent.
    virtual void DrawMonoBitmap(const Rect& dst, const MonoBitmap& bitmap, Rgb ink, Rgb paper,
                                bool paperTransparent) = 0;
    // A whole row of right-to-left text laid out by the system's bidirectional
    // placement within `width` pixels (right-aligned for right-to-left lines).
    virtual void DrawBidiRow(int x, int top, int width, const std::u16string& text, Rgb colour,
                             bool rightToLeft) = 0;
    // The src part of the picture stretched to dst.
    virtual void DrawPicture(const Rect& dst, const Rect& src, const Picture& picture) = 0;
};

// What painting needs to know about the fonts it draws with.
class GlyphSource {
public:
    virtual ~GlyphSource() = default;
    // The screen font has a glyph for the character ch (beyond U+FFFF too).
    virtual bool Covers(char32_t ch) = 0;
    // The screen font's advance for ch in pixels.
    virtual int GlyphWidth(uint16_t ch) = 0;
    // Pixel height of the screen font (the cell may be higher).
    virtual int FontHeight() = 0;
    // The number of alternative fonts, and whether one of them covers ch.
    virtual int AlternativeCount() = 0;
    virtual bool AlternativeCovers(int index, char32_t ch) = 0;  // index 1..count
    virtual std::string FontName(int index) = 0;                // 0 = screen font
};

}  // namespace qw::display
