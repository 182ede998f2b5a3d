#include "display/software_canvas.h"

#include <algorithm>

#include "display/line_glyphs.h"

namespace qw::display {

bool SoftwareFont::Covers(char32_t ch) {
    if (missing.count(ch)) return false;
    return (ch >= 32 && ch <= 0xFF) || extra.count(ch);
}

int SoftwareFont::GlyphWidth(uint16_t) { return width; }

bool SoftwareFont::AlternativeCovers(int index, char32_t ch) {
    return index >= 1 && index <= int(alternatives.size()) && alternatives[index - 1].count(ch);
}

std::string SoftwareFont::FontName(int index) {
    return index == 0 ? face : face + " alternative " + std::to_string(index);
}

FontMetrics SoftwareFont::Measure(const FontRequest& r) {
    FontMetrics m;
    if (!scalable && !fixedSizes.empty()) {
        // The nearest fixed size not above the request, else the smallest.
        FontSize pick = fixedSizes.front();
        for (const FontSize& s : fixedSizes)
            if (s.height <= r.height && (r.width == 0 || s.width <= r.width)) pick = s;
        m.height = pick.height;
        m.averageWidth = pick.width;
    } else {
        m.height = std::max(r.height, 1);
        m.averageWidth = r.width > 0 ? r.width : std::max(1, (m.height + 1) / 2);
    }
    m.ascent = m.height * 3 / 4;
    m.externalLeading = 0;
    return m;
}

std::vector<FontSize> SoftwareFont::EnumerateSizes(const std::string&) {
    if (scalable) return {FontSize{0, 0}};
    return fixedSizes;
}

SoftwareCanvas::SoftwareCanvas(int width, int height, SoftwareFont* font)
    : width_(width), height_(height), pixels_(size_t(width) * height, 0x123456),
      clip_{0, 0, width, height}, font_(font) {}

void SoftwareCanvas::SetClip(const Rect& clip) { clip_ = Intersect(clip, Rect{0, 0, width_, height_}); }

void SoftwareCanvas::Plot(int x, int y, Rgb c) {
    if (clip_.Contains(x, y)) pixels_[size_t(y) * width_ + x] = c;
}

void SoftwareCanvas::FillRect(const Rect& r, Rgb colour) {
    Rect f = Intersect(r, clip_);
    for (int y = f.y; y < f.Bottom(); ++y)
        for (int x = f.x; x < f.Right(); ++x) pixels_[size_t(y) * width_ + x] = colour;
}

void SoftwareCanvas::InvertRect(const Rect& r) {
    Rect f = Intersect(r, clip_);
    for (int y = f.y; y < f.Bottom(); ++y)
        for (int x = f.x; x < f.Right(); ++x) pixels_[size_t(y) * width_ + x] ^= 0xFFFFFF;
}

void SoftwareCanvas::DrawText(int x, int top, const uint16_t* text, const int* advances, int count,
                              Rgb colour, int font, bool italic) {
    textCalls.push_back({x, top, std::u16string(text, text + count), colour, font, italic});
    const int h = font_ ? font_->height : 16;
    const int style = font_ ? font_->style : 0;
    for (int i = 0; i < count; ++i) {
        const int adv = advances[i];
        if (text[i] != 32 && text[i] != 0 && adv > 0) {
            const int mid = x + adv / 2;
            for (int y = top + 1; y <= top + h - 4; ++y) Plot(mid, y, colour);
            if (style == 1)
                for (int xx = x; xx < x + adv; ++xx) Plot(xx, top + 1, colour);
        }
        x += adv;
    }
}

void SoftwareCanvas::DrawMonoBitmap(const Rect& dst, const MonoBitmap& bitmap, Rgb ink, Rgb paper,
                                    bool paperTransparent) {
    MonoBitmap s = StretchBitmap(bitmap, dst.w, dst.h);
    if (!s.Valid()) return;
    for (int y = 0; y < dst.h; ++y)
        for (int x = 0; x < dst.w; ++x) {
            if (s.Ink(x, y)) Plot(dst.x + x, dst.y + y, ink);
            else if (!paperTransparent) Plot(dst.x + x, dst.y + y, paper);
        }
}

void SoftwareCanvas::DrawPicture(const Rect& dst, const Rect& src, const Picture& p) {
    if (dst.Empty() || src.Empty() || !p.Valid()) return;
    for (int y = 0; y < dst.h; ++y)
        for (int x = 0; x < dst.w; ++x) {
            int sx = std::clamp(src.x + x * src.w / dst.w, 0, p.width - 1);
            int sy = std::clamp(src.y + y * src.h / dst.h, 0, p.height - 1);
            Plot(dst.x + x, dst.y + y, p.pixels[size_t(sy) * p.width + sx]);
        }
}

void SoftwareCanvas::DrawBidiRow(int x, int top, int width, const std::u16string& text, Rgb,
                                 bool rightToLeft) {
    bidiCalls.push_back({x, top, width, text, rightToLeft});
}

std::vector<Rgb> SoftwareCanvas::Pixels(const Rect& r) const {
    std::vector<Rgb> out;
    for (int y = r.y; y < r.Bottom(); ++y)
        for (int x = r.x; x < r.Right(); ++x) out.push_back(Pixel(x, y));
    return out;
}

}  // namespace qw::display
