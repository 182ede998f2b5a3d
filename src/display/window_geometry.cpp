#include "display/window_geometry.h"

#include <algorithm>

namespace qw::display {

void ComputeViewport(CellGeometry& g, int columns, int windowRows, int clientW, int clientH) {
    const int cw = std::max(g.cellWidth, 1), ch = std::max(g.cellHeight, 1);
    g.visibleCols = std::max(0, (clientW - 2 * g.leftMargin) / cw);
    g.visibleRows = std::max(0, (clientH - 2 * g.topMargin) / ch);
    g.hRange = std::max(0, columns - g.visibleCols);
    g.vRange = std::max(0, windowRows - g.visibleRows);
    g.firstVisibleCol = std::clamp(g.firstVisibleCol, 0, g.hRange);
    g.firstVisibleRow = std::clamp(g.firstVisibleRow, 0, g.vRange);
}

bool ScrollViewport(CellGeometry& g, bool horizontal, ScrollAction action, int thumb) {
    int& pos = horizontal ? g.firstVisibleCol : g.firstVisibleRow;
    const int range = horizontal ? g.hRange : g.vRange;
    const int page = std::max(1, horizontal ? g.visibleCols / 2 : g.visibleRows);
    int next = pos;
    switch (action) {
        case ScrollAction::LineBack: next = pos - 1; break;
        case ScrollAction::LineForward: next = pos + 1; break;
        case ScrollAction::PageBack: next = pos - page; break;
        case ScrollAction::PageForward: next = pos + page; break;
        case ScrollAction::Thumb: next = thumb; break;
        case ScrollAction::Start: next = 0; break;
        case ScrollAction::End: next = range; break;
    }
    next = std::clamp(next, 0, range);
    if (next == pos) return false;
    pos = next;
    return true;
}

LayoutResult PlanLayout(const LayoutInput& in) {
    LayoutResult r;
    const int cellsW = in.columns * in.cellWidth, cellsH = in.windowRows * in.cellHeight;
    r.leftMargin = in.frame.frameWidth;
    r.topMargin = in.frame.frameHeight;
    int width = cellsW + 2 * r.leftMargin;
    if (in.workArea.w < width && in.workArea.w >= cellsW) {
        r.leftMargin = 0;
        width = cellsW;
    }
    int height = cellsH + 2 * r.topMargin;
    if (in.workArea.h < height && in.workArea.h >= cellsH) {
        r.topMargin = 0;
        height = cellsH;
    }
    r.clientWidth = width;
    r.clientHeight = height;
    const int outerW = width + 2 * in.frame.frameWidth;
    const int outerH = height + in.nonClientHeight - (in.hScrollShown ? in.frame.scrollBarHeight : 0);
    int left = in.rememberedLeft.value_or(in.current.x);
    int top = in.rememberedTop.value_or(in.current.y);
    const Rect& wa = in.workArea;
    if (left + outerW <= wa.x) left = wa.x;
    if (top + outerH <= wa.y) top = wa.y;
    if (left + outerW > wa.Right()) left = std::max(wa.x - in.frame.frameWidth, wa.Right() - outerW);
    if (top + outerH > wa.Bottom()) top = std::max(wa.y - in.frame.frameHeight, wa.Bottom() - outerH);
    r.window = {left, top, outerW, outerH};
    return r;
}

FitResult FitFontToWindow(const FitInput& in, FontSystem& fonts) {
    FitResult r;
    const int cols = std::max(in.columns, 1), rows = std::max(in.windowRows, 1);
    if (!in.maximized && in.restoring) {
        r.fontChanged = true;
        r.request = in.configured;
        r.metrics = fonts.Measure(r.request);
        r.cellWidth = r.metrics.averageWidth;
        r.cellHeight = r.metrics.height;
        const int cellsW = cols * r.cellWidth, cellsH = rows * r.cellHeight;
        r.leftMargin = in.frame.frameWidth;
        r.topMargin = in.frame.frameHeight;
        if (in.clientWidth < cellsW + 2 * r.leftMargin && in.clientWidth >= cellsW)
            r.leftMargin = (in.clientWidth - cellsW) / 2;
        if (in.clientHeight < cellsH + 2 * r.topMargin && in.clientHeight >= cellsH)
            r.topMargin = (in.clientHeight - cellsH) / 2;
        return r;
    }
    if (!in.maximized) return r;

    const int W = in.clientWidth + (in.vScrollShown ? in.frame.scrollBarWidth : 0);
    const int H = in.clientHeight + (in.hScrollShown ? in.frame.scrollBarHeight : 0);
    const int E = std::max(W / cols, 1), F = std::max(H / rows, 1);
    r.fittedRowHeight = F;
    AvailableSizes sizes = BuildAvailableSizes(fonts, in.configured.face);
    int G = E;
    if (sizes.scalable && W > 1279) {
        if ((W - E * cols) / 2 < in.frame.frameWidth && (W - (E - 1) * cols) / 2 < 41) G = E - 1;
    }
    FontRequest req = in.configured;
    req.height = F;
    req.width = G;
    if (!sizes.scalable && !sizes.sizes.empty()) {
        const FontSize largest = sizes.sizes.back();
        if (largest.height >= F && largest.width >= G) {
            FontSize pick = sizes.sizes.front();
            for (const FontSize& s : sizes.sizes)
                if (s.width <= G && s.height <= F) pick = s;
            req.height = pick.height;
            req.width = pick.width;
        }
    }
    FontMetrics m = fonts.Measure(req);
    // Shrink until the cells fit; bounded by the requested height.
    for (int guard = 0; guard < 2 * kMaxFontHeight; ++guard) {
        if ((m.averageWidth <= E && m.height <= F) || req.height <= 0) break;
        const bool widthFits = m.averageWidth <= E;
        const int before = req.height;
        req.height -= 1;
        if (widthFits && m.height < before + m.externalLeading) {
            // only the height was too large
        } else if ((!widthFits || m.height != F + 1) && req.width > 1) {
            req.width -= 1;
        }
        if (req.height <= 0) break;
        m = fonts.Measure(req);
    }
    r.fontChanged = true;
    r.request = req;
    r.metrics = m;
    r.cellWidth = m.averageWidth;
    r.cellHeight = std::max(m.height + m.externalLeading, F);
    r.leftMargin = std::max(0, (W - cols * r.cellWidth) / 2);
    r.topMargin = std::max(0, (H - rows * r.cellHeight) / 2);
    return r;
}

}  // namespace qw::display
