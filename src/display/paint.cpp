#include "display/paint.h"

#include <algorithm>
#include <utility>

#include "platform/cell_colours.h"
#include "text/supplementary.h"

namespace qw::display {
namespace {

enum class GlyphClass { Ascii, LineGlyph, SoftChar, Other };

GlyphClass ClassOf(uint16_t ch) {
    if (ch <= 126) return GlyphClass::Ascii;
    if (ch >= 0xE600 && ch <= 0xE6FF) return GlyphClass::LineGlyph;
    if (ch >= 0xE700 && ch <= 0xE7FF) return GlyphClass::SoftChar;
    return GlyphClass::Other;
}

// Drawn alone through the fallback: composed and private characters,
// characters beyond U+FFFF, and whatever the screen font lacks.
bool NeedsFallback(GlyphSource* fonts, uint16_t ch) {
    if ((ch >= 0xE800 && ch <= 0xEFFF) || text::IsSupplementaryUnit(ch)) return true;
    return fonts && !fonts->Covers(ch);
}

// The host's reverse screen exchanges the colours as the cell is painted.
RunColours CellColours(const PaintContext& ctx, uint16_t attr) {
    RunColours rc = ResolveRunColours(attr, ctx.mode, ctx.blinkPhaseOn);
    if (ctx.reverseScreen) std::swap(rc.foreground, rc.background);
    return rc;
}

// What a run of cells is painted in: the palette's colours of the attribute,
// or the cells' extended ones, exchanged for the steady cursor and the
// reverse screen.
struct RunLook {
    RunColours rc;
    Rgb fg = 0, bg = 0;
    bool ownBackground = false;  // an extended background: no picture shows through
};

RunLook LookOf(const PaintContext& ctx, uint16_t attr, uint16_t colours, bool cursor) {
    RunLook look;
    look.rc = CellColours(ctx, attr);
    look.fg = ctx.palette[look.rc.foreground];
    look.bg = ctx.palette[look.rc.background];
    if (colours == 0) return look;
    platform::ColourPair pair = platform::CellColours().At(colours);
    if (cursor) std::swap(pair.fg, pair.bg);
    if (ctx.reverseScreen) std::swap(pair.fg, pair.bg);
    const bool hidden = look.rc.blinks && ctx.blinkPhaseOn;
    if (pair.bg) look.bg = pair.bg & 0xFFFFFF;
    if (pair.fg) look.fg = pair.fg & 0xFFFFFF;
    if (hidden) look.fg = look.bg;
    look.ownBackground = pair.bg != 0;
    return look;
}

Rgb Blend(Rgb a, Rgb b) {
    return ((a >> 1) & 0x7F7F7F) + ((b >> 1) & 0x7F7F7F);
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
    // A character two cells wide takes both; its right half adds nothing.
    for (int c = ctx.geometry.firstVisibleCol; c < img.Columns(); ++c) {
        if (cells[c].ch == 0x200B || IsWideTail(cells[c])) adv[c] = 0;
        else if (IsWideLead(cells[c]) && c + 1 < img.Columns()) adv[c] = 2 * cw;
        else adv[c] = cw;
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
    const bool wide = IsWideLead(img.At(row, col)) && col + 1 < img.Columns();
    Rect cell = CellRect(ctx, col, wide ? col + 1 : col, row, row);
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
    std::vector<int> textAdv;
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
            for (int c = 0; c < img.Columns(); ++c)
                if (!IsWideTail(cells[c])) text::AppendUnit(line, char16_t(cells[c].ch));
            while (!line.empty() && line.back() == u' ') line.pop_back();
            canvas.DrawBidiRow(rowRect.x, y, rowRect.w, line, pal[rc.foreground], ctx.rightToLeftLines);
            continue;
        }
        const uint16_t* colourOf = img.RowColours(row);
        auto isCursor = [&](int c) { return steadyCursor && row == img.CursorRow() && c == img.CursorColumn(); };
        // The two halves of a wide character paint as one.
        auto attrAt = [&](int c) {
            const uint16_t a = cells[c].attr & ~platform::kAttrWide;
            return isCursor(c) ? SwapCursorColours(a) : a;
        };
        int begin = g.firstVisibleCol, end = img.Columns();
        if (!ctx.scoFamily) {
            auto plain = [&](int c) {
                return cells[c].ch == 32 && attrAt(c) == ctx.normalAttribute && colourOf[c] == 0;
            };
            while (end > begin && plain(end - 1)) --end;
            while (begin < end && plain(begin)) ++begin;
        }
        // Only the columns the update rectangle touches.
        while (begin < end && xs[begin + 1] <= update.x) ++begin;
        while (end > begin && xs[end - 1] >= update.Right()) --end;

        int c = begin;
        while (c < end) {
            const uint16_t attr = attrAt(c);
            const uint16_t colours = colourOf[c];
            const bool cursorCell = isCursor(c);
            const GlyphClass cls = ClassOf(cells[c].ch);
            const bool alone = cls == GlyphClass::Other && NeedsFallback(ctx.fonts, cells[c].ch);
            int e = c + 1;
            // A right half stays with its left one, whatever its class.
            if (alone && e < end && IsWideTail(cells[e])) ++e;
            if (!alone && cells[c].ch != 0x200B) {
                while (e < end && attrAt(e) == attr && colourOf[e] == colours && !isCursor(e) &&
                       (IsWideTail(cells[e]) ||
                        (ClassOf(cells[e].ch) == cls && cells[e].ch != 0x200B &&
                         !(cls == GlyphClass::Other && NeedsFallback(ctx.fonts, cells[e].ch)))))
                    ++e;
            }
            const RunLook look = LookOf(ctx, attr, colours, cursorCell);
            const RunColours& rc = look.rc;
            const Rgb bg = look.bg;
            const Rgb fg = (attr & platform::kAttrDim) ? Blend(look.fg, look.bg) : look.fg;
            const bool transparent = ctx.picture && ctx.picture->Valid() && !look.ownBackground &&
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
                textAdv.clear();
                bool anyInk = false;
                for (int k = c; k < e; ++k) {
                    if (IsWideTail(cells[k])) continue;
                    text.push_back(cells[k].ch);
                    textAdv.push_back(adv[k]);
                    anyInk |= cells[k].ch != 32 && cells[k].ch != 0;
                }
                if (anyInk)
                    canvas.DrawText(xs[c], y, text.data(), textAdv.data(), int(text.size()), fg, 0,
                                    (attr & platform::kAttrItalic) != 0);
            }
            if (rc.underline) canvas.FillRect(Rect{run.x, y + g.cellHeight - 2, run.w, 1}, fg);
            if (attr & platform::kAttrStrike) canvas.FillRect(Rect{run.x, y + g.cellHeight / 2, run.w, 1}, fg);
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
