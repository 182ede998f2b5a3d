#include "display/paint.h"

#include <algorithm>
#include <utility>

namespace qw::display {
namespace {

enum class GlyphClass { Ascii, LineGlyph, SoftChar, Other };

GlyphClass ClassOf(uint16_t ch) {
    if (ch <= 126) return GlyphClass::Ascii;
    if (ch >= 0xE600 && ch <= 0xE6FF) return GlyphClass::LineGlyph;
    if (ch >= 0xE700 && ch <= 0xE7FF) return GlyphClass::SoftChar;
    return GlyphClass::Other;
}

// Drawn alone through the fallback: composed and private characters, and
// whatever the screen font lacks.
bool NeedsFallback(GlyphSource* fonts, uint16_t ch) {
    if (ch >= 0xE800 && ch <= 0xEFFF) return true;
    return fonts && !fonts->Covers(ch);
}

// The host's reverse screen exchanges the colours as the cell is painted.
RunColours CellColours(const PaintContext& ctx, uint16_t attr) {
    RunColours rc = ResolveRunColours(attr, ctx.mode, ctx.blinkPhaseOn);
    if (ctx.reverseScreen) std::swap(rc.foreground, rc.background);
    return rc;
}

}  // namespace

bool RowHasRightToLeft(const Cell* cells, int count) {
    for (int c = 0; c < count; ++c)
        if (cells[c].ch >= 0x0590 && cells[c].ch <= 0x06FF) return true;
    return false;
}

void CellAdvances(const PaintContext& ctx, int row, std::vector<int>& adv) {
    const DisplayImage& img = *ctx.image;
    const int cw = ctx.geometry.cellWidth;
    adv.assign(img.Columns(), 0);
    const Cell* cells = img.RowCells(row);
    for (int c = ctx.geometry.firstVisibleCol; c < img.Columns(); ++c) {
        const uint16_t ch = cells[c].ch;
        if (ch <= 126) adv[c] = cw;
        else if (ch == 0x200B) adv[c] = 0;
        else if (ch >= 0xE600 && ch <= 0xE7FF) adv[c] = cw;
        else if (!ctx.fonts || NeedsFallback(ctx.fonts, ch)) adv[c] = cw;
        else {
            // Wide glyphs take whole cells; every glyph takes at least one.
            const int w = ctx.fonts->GlyphWidth(ch);
            adv[c] = std::clamp((w + cw / 2) / std::max(cw, 1), 1, 2) * cw;
        }
    }
}

Rect CellRect(const PaintContext& ctx, int firstCol, int lastCol, int firstRow, int lastRow) {
    const CellGeometry& g = ctx.geometry;
    return Rect{g.leftMargin + (firstCol - g.firstVisibleCol) * g.cellWidth,
                g.topMargin + (firstRow - g.firstVisibleRow) * g.cellHeight,
                (lastCol - firstCol + 1) * g.cellWidth, (lastRow - firstRow + 1) * g.cellHeight};
}

Rect CursorRect(const PaintContext& ctx) {
    const DisplayImage& img = *ctx.image;
    const int col = std::min(img.CursorColumn(), img.Columns() - 1), row = img.CursorRow();
    Rect cell = CellRect(ctx, col, col, row, row);
    const int bottom = std::min(cell.Bottom() + 1, ctx.clientHeight);
    int h = ctx.cursor.shape == CursorShape::Block ? ctx.geometry.cellHeight + 1
                                                   : std::max(ctx.cursor.borderHeight, 3);
    h = std::max(h, 3);
    return Rect{cell.x, bottom - h, cell.w, h};
}

void Paint(const PaintContext& ctx, Canvas& canvas, const Rect& updateIn) {
    const Rect update = Intersect(updateIn, Rect{0, 0, ctx.clientWidth, ctx.clientHeight});
    if (update.Empty() || !ctx.image) return;
    canvas.SetClip(update);
    if (ctx.graphicsScreen) {
        ctx.graphicsScreen(canvas, update);
        return;
    }
    const DisplayImage& img = *ctx.image;
    const CellGeometry& g = ctx.geometry;
    const Palette& pal = ctx.palette;
    const uint8_t normalBg = ctx.reverseScreen ? ResolveRunColours(ctx.normalAttribute, ctx.mode, false).foreground
                                               : BackgroundIndex(ctx.normalAttribute, ctx.mode);
    const Rect cellArea = CellRect(ctx, g.firstVisibleCol, img.Columns() - 1, g.firstVisibleRow,
                                   img.Rows() - 1);

    // Background.
    if (ctx.scoFamily) {
        const Rgb margin = pal[ctx.defaultScreenAttribute & 15];
        const Rect client{0, 0, ctx.clientWidth, ctx.clientHeight};
        const Rect bands[] = {
            {0, 0, cellArea.x, client.h},
            {cellArea.x, 0, client.w - cellArea.x, cellArea.y},
            {cellArea.Right(), cellArea.y, client.w - cellArea.Right(), client.h - cellArea.y},
            {cellArea.x, cellArea.Bottom(), cellArea.w, client.h - cellArea.Bottom()},
        };
        for (const Rect& b : bands)
            if (Rect r = Intersect(b, update); !r.Empty()) canvas.FillRect(r, margin);
    }
    if (ctx.picture && ctx.picture->Valid()) {
        Rect fill = ctx.scoFamily ? Intersect(update, cellArea) : update;
        if (!fill.Empty()) canvas.FillRect(fill, pal[normalBg]);
        if (!ctx.pictureLayout.destination.Empty())
            canvas.DrawPicture(ctx.pictureLayout.destination, ctx.pictureLayout.source, *ctx.picture);
    } else if (!ctx.scoFamily) {
        canvas.FillRect(update, pal[normalBg]);
    }

    // Rows.
    const int ch = std::max(g.cellHeight, 1);
    int firstRow = g.firstVisibleRow + std::max(0, (update.y - g.topMargin) / ch);
    int lastRow = g.firstVisibleRow + (update.Bottom() - 1 - g.topMargin) / ch;
    lastRow = std::min(lastRow, img.Rows() - 1);
    const bool steadyCursor = !ctx.cursor.blinking && img.CursorVisible();
    std::vector<int> adv;
    std::vector<int> xs;
    std::vector<uint16_t> text;
    for (int row = firstRow; row <= lastRow; ++row) {
        const Cell* cells = img.RowCells(row);
        const int y = g.topMargin + (row - g.firstVisibleRow) * g.cellHeight;
        CellAdvances(ctx, row, adv);
        xs.assign(img.Columns() + 1, 0);
        int x = g.leftMargin;
        for (int c = g.firstVisibleCol; c < img.Columns(); ++c) {
            xs[c] = x;
            x += adv[c];
        }
        xs[img.Columns()] = x;
        if (ctx.bidiReorder && RowHasRightToLeft(cells, img.Columns())) {
            // One run from column 0, in the colours of its first cell.
            const RunColours rc = CellColours(ctx, cells[0].attr);
            const Rect rowRect{g.leftMargin, y, xs[img.Columns()] - g.leftMargin, g.cellHeight};
            canvas.FillRect(rowRect, pal[rc.background]);
            std::u16string line;
            for (int c = 0; c < img.Columns(); ++c) line += char16_t(cells[c].ch);
            while (!line.empty() && line.back() == u' ') line.pop_back();
            canvas.DrawBidiRow(rowRect.x, y, rowRect.w, line, pal[rc.foreground], ctx.rightToLeftLines);
            continue;
        }
        auto attrAt = [&](int c) {
            if (steadyCursor && row == img.CursorRow() && c == img.CursorColumn())
                return SwapCursorColours(cells[c].attr);
            return cells[c].attr;
        };
        int begin = g.firstVisibleCol, end = img.Columns();
        if (!ctx.scoFamily) {
            auto plain = [&](int c) { return cells[c].ch == 32 && attrAt(c) == ctx.normalAttribute; };
            while (end > begin && plain(end - 1)) --end;
            while (begin < end && plain(begin)) ++begin;
        }
        // Only the columns the update rectangle touches.
        while (begin < end && xs[begin + 1] <= update.x) ++begin;
        while (end > begin && xs[end - 1] >= update.Right()) --end;

        int c = begin;
        while (c < end) {
            const uint16_t attr = attrAt(c);
            const GlyphClass cls = ClassOf(cells[c].ch);
            const bool alone = cls == GlyphClass::Other && NeedsFallback(ctx.fonts, cells[c].ch);
            int e = c + 1;
            if (!alone && cells[c].ch != 0x200B) {
                while (e < end && attrAt(e) == attr && ClassOf(cells[e].ch) == cls &&
                       cells[e].ch != 0x200B &&
                       !(cls == GlyphClass::Other && NeedsFallback(ctx.fonts, cells[e].ch)))
                    ++e;
            }
            const RunColours rc = CellColours(ctx, attr);
            const Rgb fg = pal[rc.foreground], bg = pal[rc.background];
            const bool transparent = ctx.picture && ctx.picture->Valid() &&
                                     (ctx.reverseScreen ? rc.background : BackgroundIndex(attr, ctx.mode)) == normalBg;
            const Rect run{xs[c], y, xs[e] - xs[c], g.cellHeight};
            if (!transparent && !run.Empty()) canvas.FillRect(run, bg);
            if (cls == GlyphClass::LineGlyph || cls == GlyphClass::SoftChar) {
                for (int k = c; k < e; ++k) {
                    const uint16_t code = cells[k].ch & 0xFF;
                    const MonoBitmap* b = nullptr;
                    if (cls == GlyphClass::SoftChar) {
                        if (ctx.softChars && code < 128 && ctx.softChars->glyphs[code].Valid())
                            b = &ctx.softChars->glyphs[code];
                    } else if (code < 148 && ctx.lineGlyphs && (*ctx.lineGlyphs)[code].Valid()) {
                        b = &(*ctx.lineGlyphs)[code];
                    }
                    const Rect cell{xs[k], y, adv[k], g.cellHeight};
                    if (b) {
                        canvas.DrawMonoBitmap(cell, *b, fg, bg, true);
                    } else {
                        const uint16_t q = kMissingGlyph;
                        canvas.DrawText(cell.x, y, &q, &adv[k], 1, fg);
                    }
                }
            } else if (alone) {
                const Rect cell{xs[c], y, adv[c], g.cellHeight};
                if (ctx.fonts) {
                    static const GlyphFallback none;
                    DrawGlyphFallback(canvas, *ctx.fonts, ctx.fallback ? *ctx.fallback : none,
                                      cells[c].ch, cell, fg);
                }
            } else {
                text.clear();
                bool anyInk = false;
                for (int k = c; k < e; ++k) {
                    text.push_back(cells[k].ch);
                    anyInk |= cells[k].ch != 32 && cells[k].ch != 0;
                }
                if (anyInk) canvas.DrawText(xs[c], y, text.data(), &adv[c], e - c, fg);
            }
            if (rc.underline) canvas.FillRect(Rect{run.x, y + g.cellHeight - 2, run.w, 1}, fg);
            c = e;
        }
    }

    if (ctx.selection) ctx.selection(canvas, update);

    // The blinking cursor, drawn over everything while it is in its visible half.
    if (ctx.cursor.blinking && ctx.cursor.drawn && ctx.cursor.hasFocus && img.CursorVisible() &&
        img.CursorColumn() >= g.firstVisibleCol &&
        img.CursorColumn() < g.firstVisibleCol + std::max(g.visibleCols, 1)) {
        const Rect r = CursorRect(ctx);
        if (!Intersect(r, update).Empty()) {
            canvas.FillRect(r, 0x000000);
            if (r.w > 2 && r.h > 2) canvas.FillRect(Rect{r.x + 1, r.y + 1, r.w - 2, r.h - 2}, 0xFFFFFF);
        }
    }
}

}  // namespace qw::display
