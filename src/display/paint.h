#pragma once
// Painting: turns the display image into pixels on a canvas, for one update
// rectangle, in the palette and display mode, with blinking, the cursor, the
// built-in line glyphs, soft characters, the glyph fallback, underlines and
// the background picture.
#include <cstdint>
#include <functional>

#include "display/background_picture.h"
#include "display/canvas.h"
#include "display/colours.h"
#include "display/display_image.h"
#include "display/glyph_fallback.h"
#include "display/line_glyphs.h"
#include "display/soft_characters.h"
#include "display/window_geometry.h"

namespace qw::display {

enum class CursorShape { Underline, Block };

struct CursorState {
    CursorShape shape = CursorShape::Underline;
    bool blinking = true;  // drawn by the window; else a colour-swapped cell
    bool hasFocus = false;
    bool drawn = false;    // the blinking cursor is in its visible half
    int borderHeight = 1;  // the system's border height
};

struct PaintContext {
    const DisplayImage* image = nullptr;
    CellGeometry geometry;
    int clientWidth = 0, clientHeight = 0;
    Palette palette = DefaultPalette();
    uint16_t normalAttribute = 0x0F;  // colour-table entry 0
    // The host's reverse screen: every cell, blank ones included, is painted
    // with its foreground and background exchanged; the cells keep theirs.
    bool reverseScreen = false;
    uint16_t defaultScreenAttribute = kDefaultScreenAttribute;
    DisplayMode mode = kDefaultDisplayMode;
    bool blinkPhaseOn = false;
    bool scoFamily = false;  // the SCO and LINUX colour families
    // Rows holding Hebrew or Arabic are laid out as one bidirectional run
    // (the reorder option), in right-to-left reading order when set.
    bool bidiReorder = false;
    bool rightToLeftLines = false;
    GlyphSource* fonts = nullptr;
    const LineGlyphTable* lineGlyphs = &LineGlyphs();
    const SoftCharacters* softChars = nullptr;
    const GlyphFallback* fallback = nullptr;
    const Picture* picture = nullptr;  // the adjusted picture, when one is loaded
    PictureLayout pictureLayout;
    CursorState cursor;
    // A host graphics screen paints instead of the text when set.
    std::function<void(Canvas&, const Rect&)> graphicsScreen;
    // The selection highlight, re-inverted over what was painted.
    std::function<void(Canvas&, const Rect&)> selection;
};

// The pixel rectangle of cells [firstCol, lastCol] x [firstRow, lastRow]
// (0-based image coordinates), through the viewport.
Rect CellRect(const PaintContext& ctx, int firstCol, int lastCol, int firstRow, int lastRow);
// The rectangle the blinking cursor covers.
Rect CursorRect(const PaintContext& ctx);
// The pixel width of each image column of a row from the first visible column.
void CellAdvances(const PaintContext& ctx, int row, std::vector<int>& advances);

void Paint(const PaintContext& ctx, Canvas& canvas, const Rect& update);

// The row holds a character of the Hebrew or Arabic blocks (U+0590-U+06FF).
bool RowHasRightToLeft(const Cell* cells, int count);

}  // namespace qw::display
