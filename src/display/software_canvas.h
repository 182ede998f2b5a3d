#pragma once
// A canvas that paints into memory, and a font whose glyphs are simple marks,
// so painting can be checked pixel by pixel without a window system.
#include <set>
#include <string>
#include <vector>

#include "display/canvas.h"
#include "display/screen_font.h"

namespace qw::display {

// Glyphs are drawn as a vertical stroke in the middle of the advance, from
// the second row to four rows above the font's bottom; style 1 adds a bar on
// the second row, so two faces look different.
class SoftwareFont final : public GlyphSource, public FontSystem {
public:
    std::string face = "Soft";
    int height = 16, width = 8;
    int style = 0;
    bool scalable = true;
    std::vector<FontSize> fixedSizes;  // used when not scalable
    std::set<char32_t> missing;        // characters the font lacks (ASCII and Latin-1 otherwise covered)
    std::set<char32_t> extra;          // further characters it has
    std::vector<std::set<char32_t>> alternatives;

    bool Covers(char32_t ch) override;
    int GlyphWidth(uint16_t ch) override;
    int FontHeight() override { return height; }
    int AlternativeCount() override { return int(alternatives.size()); }
    bool AlternativeCovers(int index, char32_t ch) override;
    std::string FontName(int index) override;

    FontMetrics Measure(const FontRequest& request) override;
    std::vector<FontSize> EnumerateSizes(const std::string& face) override;
};

class SoftwareCanvas final : public Canvas {
public:
    SoftwareCanvas(int width, int height, SoftwareFont* font = nullptr);

    void SetClip(const Rect& clip) override;
    void FillRect(const Rect& r, Rgb colour) override;
    void InvertRect(const Rect& r) override;
    void DrawText(int x, int top, const uint16_t* text, const int* advances, int count, Rgb colour,
                  int font, bool italic) override;
    void DrawMonoBitmap(const Rect& dst, const MonoBitmap& bitmap, Rgb ink, Rgb paper,
                        bool paperTransparent) override;
    void DrawPicture(const Rect& dst, const Rect& src, const Picture& picture) override;
    void DrawBidiRow(int x, int top, int width, const std::u16string& text, Rgb colour,
                     bool rightToLeft) override;

    Rgb Pixel(int x, int y) const { return pixels_[size_t(y) * width_ + x]; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    // The pixels of a rectangle, row by row.
    std::vector<Rgb> Pixels(const Rect& r) const;

    struct TextCall {
        int x, top;
        std::u16string text;
        Rgb colour;
        int font;
        bool italic;
    };
    std::vector<TextCall> textCalls;
    struct BidiCall {
        int x, top, width;
        std::u16string text;
        bool rightToLeft;
    };
    std::vector<BidiCall> bidiCalls;

private:
    void Plot(int x, int y, Rgb c);
    int width_, height_;
    std::vector<Rgb> pixels_;
    Rect clip_;
    SoftwareFont* font_;
};

}  // namespace qw::display
