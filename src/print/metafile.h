#pragma once
// Drawings in the Windows metafile formats, for page overlays: enhanced
// metafiles (EMF) and Windows metafiles (WMF, with or without the placeable
// header). The reader checks every record's length and every count against
// the file before it uses them, and refuses a file that is broken or asks
// for more than the limits below; the drawing it makes is played onto the
// print canvas, stretched over a rectangle, as often as needed.
//
// What is drawn: pens, brushes and fonts (created, selected, deleted, and
// the stock ones), lines, polylines, polygons, poly-polygons, Bezier curves,
// rectangles, rounded rectangles, ellipses, paths (filled, stroked or both),
// text, and device-independent bitmaps (1, 4, 8, 24 and 32 bits, not
// compressed) through StretchDIBits and the blits; window, viewport, map
// mode, world transform, and saved states. Other records are passed over.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/printing.h"

namespace qw::print {

struct MetafilePoint {
    double x = 0;
    double y = 0;
};

// One thing to draw, in the units of the drawing's frame.
struct MetafileOp {
    enum Kind { kPath, kText, kPicture } kind = kPath;
    // Paths.
    struct Contour {
        std::vector<MetafilePoint> points;
        bool closed = false;
    };
    std::vector<Contour> contours;
    bool winding = false;
    std::optional<double> penWidth;  // none: no outline; 0: the thinnest line
    uint32_t penColour = 0;
    std::optional<uint32_t> fill;
    // Text: the reference point, and how the text stands to it.
    MetafilePoint at;
    std::u16string text;
    std::string face;
    double fontHeight = 0;           // 0: the device's usual size
    bool bold = false, italic = false, underline = false;
    int rotation = 0;                // degrees, counter-clockwise
    uint32_t textColour = 0;
    std::optional<uint32_t> textBackground;
    enum class HAlign { kLeft, kCenter, kRight } hAlign = HAlign::kLeft;
    enum class VAlign { kTop, kBaseline, kBottom } vAlign = VAlign::kTop;
    // Pictures: the rectangle (x, y, w, h).
    double x = 0, y = 0, w = 0, h = 0;
    std::shared_ptr<const platform::PrintPicture> picture;
};

struct MetafileDrawing {
    // The frame: what is stretched over the rectangle it is played into.
    double left = 0, top = 0, width = 1, height = 1;
    std::vector<MetafileOp> ops;
};

// What one file may ask for.
inline constexpr std::size_t kMaxMetafileOps = 200'000;
inline constexpr std::size_t kMaxMetafilePoints = 4'000'000;  // after curves and ellipses are made lines
inline constexpr int64_t kMaxMetafilePixels = 40'000'000;     // of all its bitmaps
inline constexpr std::size_t kMaxMetafileSavedStates = 1000;

// Reads an EMF or WMF file; nullopt with `error` set when it is neither, is
// broken, or is over a limit.
std::optional<MetafileDrawing> ReadMetafile(std::span<const uint8_t> bytes, std::string* error);

// Draws the drawing with its frame stretched over the rectangle (dots).
void PlayMetafile(platform::PrintCanvas& canvas, const MetafileDrawing& drawing, int x, int y, int w, int h);

}  // namespace qw::print
