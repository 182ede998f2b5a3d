#include "display/terminal_window.h"

#include <algorithm>

#include "platform/files.h"

namespace qw::display {

namespace {

// The settings' face in the given size, kept within what a font can be.
FontRequest RequestFor(const DisplaySettings& s, int height, int width, bool bold) {
    FontRequest r;
    r.face = s.face;
    r.height = std::clamp(height, kMinFontHeight, kMaxFontHeight);
    r.width = std::clamp(width, 0, kMaxFontHeight);
    r.bold = bold;
    r.charset = s.fontCharset;
    r.allowVariablePitch = s.allowVariablePitch;
    return r;
}

}  // namespace

int ReadableCellHeight(int dpi) { return (10 * std::clamp(dpi, 24, 1200) + 71) / 72; }

FontRequest ConfiguredFont(const TerminalWindow& w) {
    const auto& cls = w.image.Columns() > 80 ? w.settings.wide : w.settings.narrow;
    const int floor = ReadableCellHeight(w.dpi);
    // A cell raised to the floor keeps its shape only when the face chooses the width.
    if (cls.fontHeight < floor) return RequestFor(w.settings, floor, 0, cls.bold);
    return RequestFor(w.settings, cls.fontHeight, cls.fontWidth, cls.bold);
}

namespace {

void UseFont(TerminalWindow& w, WindowHost& host, FontSystem& fonts, const FontRequest& req) {
    w.font = req;
    w.metrics = fonts.Measure(req);
    w.geometry.cellWidth = std::max(w.metrics.averageWidth, 1);
    w.geometry.cellHeight = std::max(w.metrics.height, 1);
    host.UseFont(req);
}

// The largest request from `req` down to a readable cell whose cells fit the
// work area (LayoutWindow gives up the margins before the cells).
FontRequest FitRequestToWorkArea(const TerminalWindow& w, WindowHost& host, FontSystem& fonts, FontRequest req) {
    const Rect area = host.WorkArea();
    const FrameMetrics f = host.Frame();
    const int cols = std::max(w.image.Columns(), 1), rows = std::max(w.image.Rows(), 1);
    const int chrome = std::max(0, host.NonClientHeight() - (host.HScrollShown() ? f.scrollBarHeight : 0));
    const int floor = ReadableCellHeight(w.dpi);
    for (;;) {
        const FontMetrics m = fonts.Measure(req);
        const bool fits = cols * m.averageWidth <= area.w && rows * m.height + chrome <= area.h;
        if (fits || req.height <= floor) return req;
        req.height -= 1;
        // A fixed width would keep the row too long: let the face choose it.
        if (cols * req.width > area.w) req.width = 0;
    }
}

void UpdateViewport(TerminalWindow& w, WindowHost& host) {
    host.ClientSize(w.clientWidth, w.clientHeight);
    ComputeViewport(w.geometry, w.image.Columns(), w.image.Rows(), w.clientWidth, w.clientHeight);
    if (!host.IsMinimized())
        host.SetScrollBars(w.geometry.hRange, w.geometry.firstVisibleCol, w.geometry.vRange,
                           w.geometry.firstVisibleRow);
}

void InvalidateAll(TerminalWindow& w, WindowHost& host) {
    host.ClientSize(w.clientWidth, w.clientHeight);
    host.Invalidate(Rect{0, 0, w.clientWidth, w.clientHeight});
}

}  // namespace

void LayoutWindow(TerminalWindow& w, WindowHost& host) {
    if (host.IsMaximized()) host.Restore();
    LayoutInput in;
    in.workArea = host.WorkArea();
    in.columns = w.image.Columns();
    in.windowRows = w.image.Rows();
    in.cellWidth = w.geometry.cellWidth;
    in.cellHeight = w.geometry.cellHeight;
    in.frame = host.Frame();
    in.nonClientHeight = host.NonClientHeight();
    in.hScrollShown = host.HScrollShown();
    in.current = host.WindowRect();
    if (w.settings.trackPosition) {
        auto& cls = w.SizeClass();
        if (cls.left != kUnsetPosition) in.rememberedLeft = cls.left;
        if (cls.top != kUnsetPosition) in.rememberedTop = cls.top;
    }
    LayoutResult r = PlanLayout(in);
    w.geometry.leftMargin = r.leftMargin;
    w.geometry.topMargin = r.topMargin;
    w.geometry.firstVisibleCol = w.geometry.firstVisibleRow = 0;
    host.MoveWindow(r);
    UpdateViewport(w, host);
    InvalidateAll(w, host);
}

void CreateWindowModel(TerminalWindow& w, WindowHost& host, FontSystem& fonts) {
    w.cursor.shape = w.settings.blockCursor ? CursorShape::Block : CursorShape::Underline;
    w.cursor.blinking = w.settings.blinkingCursor;
    w.status.statusOn = w.settings.statusLine;
    w.status.gaugeOn = w.settings.gauge;
    w.title.titleSetting = w.settings.title;
    UseFont(w, host, fonts, FitRequestToWorkArea(w, host, fonts, ConfiguredFont(w)));
    LayoutWindow(w, host);
    UpdateTitle(w, host);
}

void FitFontToWindow(TerminalWindow& w, WindowHost& host, FontSystem& fonts, int clientW,
                     int clientH, bool maximized, bool resizedByUser) {
    w.SizeClass().maximized = maximized;
    w.maximized = maximized;
    FitInput in;
    in.clientWidth = clientW;
    in.clientHeight = clientH;
    in.maximized = maximized || resizedByUser;
    in.restoring = w.restoring;
    in.columns = w.image.Columns();
    in.windowRows = w.image.Rows();
    in.vScrollShown = host.VScrollShown();
    in.hScrollShown = host.HScrollShown();
    in.frame = host.Frame();
    in.configured = ConfiguredFont(w);
    FitResult r = FitFontToWindow(in, fonts);
    if (resizedByUser && !maximized && r.fontChanged && r.cellHeight < ReadableCellHeight(w.dpi)) {
        // Too small to read: a readable cell, and scroll bars for what does not fit.
        in.maximized = false;
        in.restoring = true;
        in.configured.height = ReadableCellHeight(w.dpi);
        in.configured.width = 0;
        r = FitFontToWindow(in, fonts);
    }
    if (r.fontChanged) {
        UseFont(w, host, fonts, r.request);
        w.geometry.cellWidth = std::max(r.cellWidth, 1);
        w.geometry.cellHeight = std::max(r.cellHeight, 1);
        w.geometry.leftMargin = r.leftMargin;
        w.geometry.topMargin = r.topMargin;
        w.geometry.fittedRowHeight = r.fittedRowHeight;
        if (!maximized) w.restoring = false;
    }
    UpdateViewport(w, host);
    InvalidateAll(w, host);
}

bool SetScreenFont(TerminalWindow& w, WindowHost& host, FontSystem& fonts,
                   const std::vector<std::string>& words) {
    AvailableSizes sizes = BuildAvailableSizes(fonts, w.settings.face);
    CurrentFont cur;
    cur.face = w.settings.face;
    cur.cellHeight = w.geometry.cellHeight;
    cur.cellWidth = w.geometry.cellWidth;
    cur.metrics = w.metrics;
    FontWordsResult r = ParseFontWords(words, cur, sizes);
    if (!r.ok) return false;
    if (r.faceChanged) {
        w.settings.face = r.face.substr(0, 31);
        w.settings.fontCharset = 1;
    }
    UseFont(w, host, fonts, RequestFor(w.settings, r.height, r.width, r.bold));
    if (w.SizeClass().maximized) {
        if (host.IsMaximized()) {
            int cw, ch;
            host.ClientSize(cw, ch);
            FitFontToWindow(w, host, fonts, cw, ch, true);
        } else {
            host.Maximize();
        }
    } else {
        LayoutWindow(w, host);
    }
    return true;
}

bool ApplySizeClassFont(TerminalWindow& w, WindowHost& host, FontSystem& fonts) {
    auto& cls = w.SizeClass();
    const FontRequest req = FitRequestToWorkArea(w, host, fonts, ConfiguredFont(w));
    std::vector<std::string> words = {std::to_string(req.height) + "x" + std::to_string(req.width),
                                      cls.bold ? "BOLD" : ""};
    if (!SetScreenFont(w, host, fonts, words)) return false;
    if (!cls.maximized) {
        cls.fontHeight = w.metrics.height;
        cls.fontWidth = w.metrics.averageWidth;
    }
    return true;
}

void OnScroll(TerminalWindow& w, WindowHost& host, bool horizontal, ScrollAction action, int thumb) {
    if (!ScrollViewport(w.geometry, horizontal, action, thumb)) return;
    host.SetScrollBars(w.geometry.hRange, w.geometry.firstVisibleCol, w.geometry.vRange,
                       w.geometry.firstVisibleRow);
    InvalidateAll(w, host);
}

namespace {

Rect CursorArea(TerminalWindow& w) {
    PaintContext ctx = MakePaintContext(w, nullptr);
    return CursorRect(ctx);
}

void InvalidateCursor(TerminalWindow& w, WindowHost& host) {
    Rect r = CursorArea(w);
    host.Invalidate(r);
    if (!w.lastCursorRect.Empty() && w.lastCursorRect != r) host.Invalidate(w.lastCursorRect);
    w.lastCursorRect = r;
}

}  // namespace

void OnFocus(TerminalWindow& w, WindowHost& host, bool focused) {
    w.cursor.hasFocus = focused;
    w.cursor.drawn = focused;
    InvalidateCursor(w, host);
}

void OnCursorBlink(TerminalWindow& w, WindowHost& host) {
    if (!w.cursor.blinking || !w.cursor.hasFocus) return;
    w.cursor.drawn = !w.cursor.drawn;
    InvalidateCursor(w, host);
}

void OnAttributeBlink(TerminalWindow& w, WindowHost& host) {
    w.blinkPhaseOn = !w.blinkPhaseOn;
    const DisplayMode mode = w.settings.mode;
    if (mode != DisplayMode::BlBright && mode != DisplayMode::BlDim && mode != DisplayMode::Full)
        return;
    PaintContext ctx = MakePaintContext(w, nullptr);
    for (int row = 0; row < w.image.Rows(); ++row) {
        const Cell* cells = w.image.RowCells(row);
        for (int c = 0; c < w.image.Columns();) {
            if (!AttributeBlinks(cells[c].attr, mode)) {
                ++c;
                continue;
            }
            int e = c;
            while (e + 1 < w.image.Columns() && AttributeBlinks(cells[e + 1].attr, mode)) ++e;
            host.Invalidate(CellRect(ctx, c, e, row, row));
            c = e + 1;
        }
    }
}

void OnWindowMoved(TerminalWindow& w, const Rect& r) {
    if (!w.settings.trackPosition || w.maximized) return;
    auto& cls = w.SizeClass();
    cls.left = r.x;
    cls.top = r.y;
    cls.width = r.w;
    cls.height = r.h;
}

void FlushDamage(TerminalWindow& w, WindowHost& host) {
    if (!w.image.PendingDamage().Any()) return;
    Damage d = w.image.TakeDamage();
    host.ClientSize(w.clientWidth, w.clientHeight);
    if (d.all) {
        host.Invalidate(Rect{0, 0, w.clientWidth, w.clientHeight});
        w.cursor.drawn = w.cursor.hasFocus;
        w.lastCursorRect = CursorArea(w);
        w.lastCursorCol = std::min(w.image.CursorColumn(), w.image.Columns() - 1);
        w.lastCursorRow = w.image.CursorRow();
        return;
    }
    PaintContext ctx = MakePaintContext(w, nullptr);
    const int lastCol = w.image.Columns() - 1;
    for (const ScrollDamage& s : d.scrolls) {
        Rect area = CellRect(ctx, w.geometry.firstVisibleCol, lastCol, s.top, s.bottom);
        const int dy = -s.lines * w.geometry.cellHeight;
        host.ScrollPixels(area, dy);
        // A cursor drawn inside the area moved with the pixels.
        if (!w.lastCursorRect.Empty()) {
            Rect moved = w.lastCursorRect;
            moved.y += dy;
            host.Invalidate(moved);
        }
    }
    const int pad = w.font.bold ? 1 : 0;
    for (int row = 0; row < int(d.rows.size()) && row < w.image.Rows(); ++row) {
        auto [first, last] = d.rows[row];
        if (first > last) continue;
        // A zero-width space moves the cells after it: repaint to the row's
        // end; a bidirectional row is laid out as a whole.
        const Cell* cells = w.image.RowCells(row);
        if (w.bidiReorder && RowHasRightToLeft(cells, lastCol + 1)) first = 0;
        for (int c = 0; c <= lastCol; ++c)
            if (cells[c].ch == 0x200B) {
                last = lastCol;
                break;
            }
        Rect r = CellRect(ctx, first, last, row, row);
        host.Invalidate(Rect{r.x - pad, r.y, r.w + 2 * pad, r.h});
    }
    if (d.cursorMoved) {
        // A move shows the cursor at once at its new place.
        w.cursor.drawn = w.cursor.hasFocus;
        InvalidateCursor(w, host);
        // The steady cursor is a colour-swapped cell: repaint the old and new cells.
        const int c = std::min(w.image.CursorColumn(), lastCol), r = w.image.CursorRow();
        if (!w.cursor.blinking) {
            if (w.lastCursorCol >= 0 && w.lastCursorRow < w.image.Rows())
                host.Invalidate(CellRect(ctx, w.lastCursorCol, w.lastCursorCol, w.lastCursorRow, w.lastCursorRow));
            host.Invalidate(CellRect(ctx, c, c, r, r));
        }
        w.lastCursorCol = c;
        w.lastCursorRow = r;
    }
}

void SetDisplayMode(TerminalWindow& w, WindowHost& host, DisplayMode mode) {
    if (w.settings.mode == mode) return;
    w.settings.mode = mode;
    InvalidateAll(w, host);
}

void SetPalette(TerminalWindow& w, WindowHost& host, const Palette& palette) {
    w.settings.palette = palette;
    InvalidateAll(w, host);
}

void SetCursorShape(TerminalWindow& w, WindowHost& host, CursorShape shape) {
    w.cursor.shape = shape;
    w.settings.blockCursor = shape == CursorShape::Block;
    InvalidateAll(w, host);
}

void SetCursorBlinking(TerminalWindow& w, WindowHost& host, bool blinking) {
    w.cursor.blinking = blinking;
    w.settings.blinkingCursor = blinking;
    InvalidateAll(w, host);
}

void UpdateTitle(TerminalWindow& w, WindowHost& host) {
    w.title.titleSetting = w.settings.title;
    host.SetTitle(ComposeTitle(w.title));
}

void DrawStatusLine(TerminalWindow& w) {
    if (w.statusRowEmulated || w.GraphicsShown()) return;
    w.status.columns = w.image.Columns();
    w.status.firstVisibleCol = w.geometry.firstVisibleCol;
    std::vector<Cell> row = ComposeStatusLine(w.status);
    w.image.DrawCells(w.image.Rows(), 1, row.data(), int(row.size()));
}

void Bell(WindowHost& host, int kind) { host.Bell(kind); }

bool LoadPicture(TerminalWindow& w, WindowHost& host, const std::string& path,
                 const PictureDecoder& decode, std::string& error) {
    auto found = platform::FindFile(platform::NormalizeSeparators(path));
    if (!found) {
        error = "FILE NOT FOUND: " + path;
        return false;
    }
    auto bytes = platform::ReadFile(*found);
    if (!bytes) {
        error = "Cannot read " + path;
        return false;
    }
    const PictureFormat format = PictureFormatForName(path);
    PictureCheck check = CheckPictureBytes(std::move(*bytes), format);
    if (!check.ok) {
        error = path + ": " + check.error;
        return false;
    }
    Picture pic;
    std::string why;
    if (!decode || !decode(check.bytes, format, pic, why) || !pic.Valid()) {
        error = path + ": " + (why.empty() ? std::string("the picture cannot be read") : why);
        return false;
    }
    w.picture = std::move(pic);
    w.settings.picture.file = path;
    w.adjustedPicture =
        display::AdjustPicture(*w.picture, w.settings.picture.contrast, w.settings.picture.brightness);
    InvalidateAll(w, host);
    return true;
}

void RemovePicture(TerminalWindow& w, WindowHost& host) {
    w.picture.reset();
    w.adjustedPicture = Picture{};
    w.settings.picture.file.clear();
    InvalidateAll(w, host);
}

void AdjustPicture(TerminalWindow& w, WindowHost& host, int contrast, int brightness) {
    w.settings.picture.contrast = contrast;
    w.settings.picture.brightness = brightness;
    if (!w.picture) return;
    w.adjustedPicture = display::AdjustPicture(*w.picture, contrast, brightness);
    InvalidateAll(w, host);
}

PaintContext MakePaintContext(TerminalWindow& w, GlyphSource* fonts) {
    PaintContext ctx;
    ctx.image = &w.image;
    ctx.geometry = w.geometry;
    ctx.clientWidth = w.clientWidth;
    ctx.clientHeight = w.clientHeight;
    ctx.palette = w.settings.palette;
    ctx.normalAttribute = w.normalAttribute;
    ctx.reverseScreen = w.reverseScreen;
    ctx.mode = w.settings.mode;
    ctx.blinkPhaseOn = w.blinkPhaseOn;
    ctx.scoFamily = w.scoFamily;
    ctx.bidiReorder = w.bidiReorder;
    ctx.rightToLeftLines = w.rightToLeftLines;
    ctx.fonts = fonts;
    ctx.softChars = &w.softChars;
    ctx.fallback = &w.fallback;
    if (w.picture) {
        ctx.picture = &w.adjustedPicture;
        ctx.pictureLayout = LayoutPicture(w.settings.picture, w.adjustedPicture, w.geometry,
                                          w.image.Columns(), w.image.Rows(), w.clientWidth,
                                          w.clientHeight);
    }
    ctx.cursor = w.cursor;
    if (w.GraphicsShown())
        ctx.graphicsScreen = [g = w.graphics](Canvas& c, const Rect& r) { PaintGraphics(*g, c, r); };
    ctx.selection = w.selection;
    return ctx;
}

void PaintWindow(TerminalWindow& w, GlyphSource* fonts, Canvas& canvas, const Rect& update) {
    Paint(MakePaintContext(w, fonts), canvas, update);
}

}  // namespace qw::display
