#pragma once
// The screen font: what is asked of the system, what it gives, the sizes a
// face offers, and the words of the FONT command.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qw::display {

struct FontRequest {
    std::string face = "Terminal";
    int height = 12;  // pixels
    int width = 0;    // average character width; 0 lets the system choose
    bool bold = false;
    uint8_t charset = 1;
    bool allowVariablePitch = false;
    friend bool operator==(const FontRequest&, const FontRequest&) = default;
};

struct FontMetrics {
    int averageWidth = 8;
    int height = 16;
    int externalLeading = 0;
    int ascent = 12;
    friend bool operator==(const FontMetrics&, const FontMetrics&) = default;
};

struct FontSize {
    int height = 0, width = 0;
    friend bool operator==(const FontSize&, const FontSize&) = default;
};

// The system's fonts as the sizing rules see them.
class FontSystem {
public:
    virtual ~FontSystem() = default;
    // What a font made from this request measures.
    virtual FontMetrics Measure(const FontRequest& request) = 0;
    // The sizes the face has on the display; a scalable face reports one.
    virtual std::vector<FontSize> EnumerateSizes(const std::string& face) = 0;
};

constexpr int kMaxEnumeratedSizes = 20;
constexpr int kMinFontHeight = 1;
constexpr int kMaxFontHeight = 400;

struct AvailableSizes {
    std::vector<FontSize> sizes;  // by height, then width
    bool scalable = false;
};

// Enumerated sizes in order without duplicates (at most 20); a face that
// reports a single size is scalable, and its list is made by asking for every
// height from 4 to 80 and keeping each distinct result.
AvailableSizes BuildAvailableSizes(FontSystem& fonts, const std::string& face);

// What the font is now, for the FONT words to start from.
struct CurrentFont {
    std::string face;
    int cellHeight = 16, cellWidth = 8;  // the current requested size
    FontMetrics metrics;
};

struct FontWordsResult {
    bool ok = false;
    int height = 0, width = 0;
    bool bold = false;
    std::string face;
    bool faceChanged = false;
};

// The words of `SetScreenFont`, in order: a size "H" or "HxW", "LARGER",
// "SMALLER", "BOLD", or a face name. A size that is not a number fails the
// whole call. `sizesFor` gives the available sizes of a face.
FontWordsResult ParseFontWords(const std::vector<std::string>& words, const CurrentFont& current,
                               const AvailableSizes& sizes);

// A size word: "H", "HX", "HXW" (either case). False when a part is not a number.
bool ParseSizeWord(std::string_view word, int& height, int& width);

}  // namespace qw::display
