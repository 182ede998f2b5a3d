#pragma once
// The cell grid of the window: cell size, margins, the viewport into the
// display image when the client area is too small, and the rules that size
// the window to the font (LayoutWindow) and the font to a maximised window
// (FitFontToWindow).
#include <optional>

#include "display/canvas.h"
#include "display/screen_font.h"

namespace qw::display {

struct CellGeometry {
    int cellWidth = 8, cellHeight = 16;
    int leftMargin = 0, topMargin = 0;
    int firstVisibleCol = 0, firstVisibleRow = 0;
    int visibleCols = 80, visibleRows = 25;
    int hRange = 0, vRange = 0;
    int fittedRowHeight = 0;
};

struct FrameMetrics {
    int frameWidth = 4, frameHeight = 4;
    int scrollBarWidth = 16, scrollBarHeight = 16;
};

// Visible columns and rows, ranges, and the viewport clamped into them.
void ComputeViewport(CellGeometry& g, int columns, int windowRows, int clientW, int clientH);

enum class ScrollAction { LineBack, LineForward, PageBack, PageForward, Thumb, Start, End };
// Moves the viewport; horizontal pages are half the visible columns. Returns
// true when the viewport moved.
bool ScrollViewport(CellGeometry& g, bool horizontal, ScrollAction action, int thumb = 0);

struct LayoutInput {
    Rect workArea;
    int columns = 80, windowRows = 25;
    int cellWidth = 8, cellHeight = 16;
    FrameMetrics frame;
    int nonClientHeight = 0;      // current window height - current client height
    bool hScrollShown = false;
    Rect current;                 // the window's rectangle now
    std::optional<int> rememberedLeft, rememberedTop;
};

struct LayoutResult {
    Rect window;                  // outer rectangle
    int clientWidth = 0, clientHeight = 0;
    int leftMargin = 0, topMargin = 0;
};

LayoutResult PlanLayout(const LayoutInput& in);

struct FitInput {
    int clientWidth = 0, clientHeight = 0;
    bool maximized = false;
    bool restoring = false;  // a restore from maximised is under way
    int columns = 80, windowRows = 25;
    bool vScrollShown = false, hScrollShown = false;
    FrameMetrics frame;
    FontRequest configured;  // the size class's face, height, width and bold flag
};

struct FitResult {
    bool fontChanged = false;
    FontRequest request;
    FontMetrics metrics;
    int cellWidth = 0, cellHeight = 0;
    int leftMargin = 0, topMargin = 0;
    int fittedRowHeight = 0;
};

// Steps 2 and 3 of the size handler: the font and margins for a maximised
// window or one being restored. With neither, fontChanged is false and the
// caller keeps its font and margins.
FitResult FitFontToWindow(const FitInput& in, FontSystem& fonts);

}  // namespace qw::display
