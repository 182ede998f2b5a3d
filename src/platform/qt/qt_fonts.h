#pragma once
#include <QFont>
#include <QRawFont>
#include <string>
#include <vector>

#include "display/canvas.h"
#include "display/screen_font.h"

namespace qw::platform::qt {

// The system's fonts through Qt. Qt's own font merging is turned off, so a
// character the screen font lacks goes through the program's fallback order
// (alternative fonts, similar characters, the program's bitmaps).
class QtFonts final : public display::FontSystem, public display::GlyphSource {
public:
    static QFont MakeFont(const display::FontRequest& request);

    // FontSystem
    display::FontMetrics Measure(const display::FontRequest& request) override;
    std::vector<display::FontSize> EnumerateSizes(const std::string& face) override;

    // The screen font and its alternatives ("|"-separated; "Auto" tries the
    // installed fixed-pitch faces).
    void SetScreenFont(const display::FontRequest& request, const std::string& alternatives);
    const std::vector<QRawFont>& RawFonts() const { return raw_; }
    int Ascent() const { return ascent_; }
    QString ActualFamily() const { return actual_; }
    const QFont& Font() const { return font_; }

    // GlyphSource
    bool Covers(char32_t ch) override;
    int GlyphWidth(uint16_t ch) override;
    int FontHeight() override { return height_; }
    int AlternativeCount() override { return int(raw_.size()) - 1; }
    bool AlternativeCovers(int index, char32_t ch) override;
    std::string FontName(int index) override;

private:
    std::vector<QRawFont> raw_;
    std::vector<std::string> names_;
    std::vector<int8_t> covers_;    // per code unit: -1 unknown, 0 no, 1 yes
    std::vector<int16_t> widths_;   // per code unit: -1 unknown
    int ascent_ = 12, height_ = 16;
    QString actual_;
    QFont font_;
};

}  // namespace qw::platform::qt
