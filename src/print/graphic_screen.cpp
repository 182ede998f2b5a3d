#include "print/graphic_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "display/background_picture.h"
#include "display/glyph_fallback.h"
#include "display/line_glyphs.h"
#include "platform/files.h"
#include "print/markup_values.h"
#include "settings/settings_record.h"
#include "text/supplementary.h"

namespace qw::print {
namespace {

namespace st = qw::settings;

int PointsToDots(double points, int dpi) { return int(points * dpi / 72.0); }

bool Blank(char16_t c) { return c == u' ' || c == 0; }

// A bitmap drawn as rectangles, one per run of ink in each of its rows,
// stretched to the cell.
void DrawShape(platform::PrintCanvas& canvas, const display::MonoBitmap& b, int x, int y, int w, int h,
               uint32_t colour) {
    for (int by = 0; by < b.height; ++by) {
        const int top = y + by * h / b.height, bottom = y + (by + 1) * h / b.height;
        for (int bx = 0; bx < b.width;) {
            if (!b.Ink(bx, by)) {
                ++bx;
                continue;
            }
            int end = bx;
            while (end < b.width && b.Ink(end, by)) ++end;
            const int left = x + bx * w / b.width, right = x + end * w / b.width;
            canvas.FillRect(left, top, std::max(1, right - left), std::max(1, bottom - top), colour);
            bx = end;
        }
    }
}

// The shape a character is drawn with instead of the printer font, if any.
const display::MonoBitmap* ShapeFor(platform::PrintCanvas& canvas, char16_t ch, const std::string& family) {
    if (text::IsSupplementaryUnit(ch)) return nullptr;  // the printer font's, as its surrogate pair
    if (ch >= display::kLineGlyphBase && ch < display::kLineGlyphBase + 0x100) {
        const auto& g = display::LineGlyphs()[ch & 0xFF];
        return g.Valid() ? &g : nullptr;
    }
    const bool composed = (ch >= 0xE900 && ch <= 0xEFFF) || (ch >= 0xE800 && ch <= 0xE8FF && family != "ZIDURUZ");
    if (composed || !canvas.Covers(ch)) {
        const auto& g = display::ProgramGlyph(ch);
        return g.Valid() ? &g : nullptr;
    }
    return nullptr;
}

// The window's background picture, unless there is none or it is a
// watermark (which only the window shows).
std::optional<platform::PrintPicture> BackgroundPicture(PrintState& s) {
    const std::string file = st::Get(*s.record, st::kPictureFile);
    if (file.empty() || st::Get(*s.record, st::kPictureMode) == 2 || !s.services.desktop) return std::nullopt;
    auto bytes = platform::ReadFile(platform::NormalizeSeparators(file), kMaxMarkupFileBytes);
    if (!bytes) return std::nullopt;
    display::PictureCheck check = display::CheckPictureBytes(std::move(*bytes), display::PictureFormatForName(file));
    platform::PrintPicture picture;
    std::string error;
    if (!check.ok || !s.services.desktop->DecodePicture(check.bytes, picture, error) ||
        int64_t(picture.width) * picture.height > kMaxPrintPicturePixels) {
        s.debug.Add("The background picture was not printed: " + file + (error.empty() ? "" : " (" + error + ")"));
        return std::nullopt;
    }
    return picture;
}

// The part of the picture under the columns and rows of the screen that print.
platform::PrintPicture Crop(const platform::PrintPicture& p, const ScreenPicture& screen, int firstColumn,
                            int lastColumn, int firstRow, int lastRow) {
    const int x0 = (firstColumn - 1) * p.width / screen.columns, x1 = std::max(x0 + 1, lastColumn * p.width / screen.columns);
    const int y0 = (firstRow - 1) * p.height / screen.rows, y1 = std::max(y0 + 1, lastRow * p.height / screen.rows);
    platform::PrintPicture out{x1 - x0, y1 - y0, {}};
    out.pixels.reserve(std::size_t(out.width) * std::size_t(out.height));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) out.pixels.push_back(p.pixels[std::size_t(y) * std::size_t(p.width) + std::size_t(x)]);
    return out;
}

}  // namespace

std::vector<RegionRow> PrintRegion(const ScreenPicture& s, const std::optional<ScreenMark>& mark) {
    std::vector<RegionRow> rows;
    if (s.rows <= 0 || s.columns <= 0) return rows;
    auto lastNonBlank = [&](int row) {
        int c = s.columns;
        while (c > 0 && Blank(s.At(row, c).ch)) --c;
        return c;
    };
    if (!mark) {
        for (int r = 1; r <= s.rows; ++r) rows.push_back({r, 1, s.columns});
        return rows;
    }
    ScreenMark m = *mark;
    if (m.startRow > m.endRow || (m.startRow == m.endRow && m.startColumn > m.endColumn)) {
        std::swap(m.startRow, m.endRow);
        std::swap(m.startColumn, m.endColumn);
    }
    m.startRow = std::clamp(m.startRow, 1, s.rows);
    m.endRow = std::clamp(m.endRow, 1, s.rows);
    m.startColumn = std::clamp(m.startColumn, 1, s.columns);
    m.endColumn = std::clamp(m.endColumn, 1, s.columns);
    for (int r = m.startRow; r <= m.endRow; ++r) {
        if (m.blockType == 1) {
            const int first = r == m.startRow ? m.startColumn : 1;
            const int last = r == m.endRow ? m.endColumn : lastNonBlank(r);
            rows.push_back({r, first, last});
        } else {
            rows.push_back({r, std::min(m.startColumn, m.endColumn), std::max(m.startColumn, m.endColumn)});
        }
    }
    return rows;
}

Geometry GraphicScreenGeometry(const GraphicScreenInput& in, std::vector<std::string>* debug) {
    auto say = [&](std::string line) {
        if (debug) debug->push_back(std::move(line));
    };
    const auto& p = in.page;
    const int resX = p.dpiX > 0 ? p.dpiX : 300;
    const int resY = p.dpiY > 0 ? p.dpiY : 300;
    const int printableWidth = p.printableWidth > 0 ? p.printableWidth : 2400;
    const int printableHeight = p.printableHeight > 0 ? p.printableHeight : 3150;
    Geometry g;
    say("Printable page height = " + std::to_string(printableHeight) + " dots at " + std::to_string(resY) +
        " dots per inch");
    say("Printable page width = " + std::to_string(printableWidth) + " dots at " + std::to_string(resX) +
        " dots per inch");
    if (!in.niceMargins) g.leftMargin = std::max(0, PointsToDots(in.leftMarginPoints, resX) - p.offsetLeft);
    if (!in.niceMargins) g.topMargin = std::max(0, PointsToDots(in.topMarginPoints, resY) - p.offsetTop);
    const double widthInches = double(printableWidth - g.leftMargin) / resX;
    const double heightInches = double(printableHeight - g.topMargin) / resY;

    // Ten characters per inch unless the columns do not fit; then as many
    // as fit, from 10 to 20 per inch, else 10 again.
    const int c = std::max(1, in.columns), r = in.rows;
    double pitch = 10;
    if (c / 10.0 > widthInches) {
        const double needed = c / widthInches;
        if (needed >= 10 && needed <= 20) pitch = needed;
    }
    g.charWidth = std::max(1, int(resX / pitch));
    if (in.niceMargins)
        g.leftMargin = std::clamp((printableWidth - c * g.charWidth) / 2, 0, std::max(0, resX / 2 - p.offsetLeft));
    char buf[96];
    std::snprintf(buf, sizeof buf, "Character width = %d dots", g.charWidth);
    say(buf);
    say("Left margin (from edge of paper) = " + std::to_string(g.leftMargin + p.offsetLeft));

    if (r <= 0 || r / 6.0 > heightInches) {
        g.lineHeight = r > 0 ? (printableHeight - g.topMargin) / r : resY / 6;
    } else if (in.cellProportions && in.cellWidth > 0) {
        g.lineHeight = g.charWidth * in.cellHeight / in.cellWidth;
    } else {
        g.lineHeight = resY / 6;
    }
    g.lineHeight = std::max(1, g.lineHeight);
    if (in.niceMargins)
        g.topMargin = std::clamp((printableHeight - std::max(0, r) * g.lineHeight) / 2, 0,
                                 std::max(0, resY / 2 - p.offsetTop));
    g.pageLines = std::max(1, (printableHeight - g.topMargin) / g.lineHeight);
    say("Font height = " + std::to_string(g.lineHeight) + "   Top margin (from edge of paper) = " +
        std::to_string(g.topMargin + p.offsetTop));
    std::snprintf(buf, sizeof buf, "Line spacing = %.1f lines per inch, %d lines per page", double(resY) / g.lineHeight,
                  g.pageLines);
    say(buf);
    return g;
}

bool UsesGraphicPrintScreen(const PrintState& s) {
    const auto& rec = *s.record;
    return st::Get(rec, st::kGraphicPrintScreen) && IsDesktopPrinter(s) &&
           (st::Get(rec, st::kPrintLevel) == uint8_t(PrintLevel::kHigh) || st::Get(rec, st::kPrintWizard));
}

bool PrintScreenGraphic(PrintState& s, const ScreenPicture& screen, const std::optional<ScreenMark>& mark) {
    const std::vector<RegionRow> region = PrintRegion(screen, mark);
    int columns = 0;
    for (const auto& r : region) columns = std::max(columns, r.last - r.first + 1);
    platform::PrintCanvas* canvas = OpenDesktopJob(s);
    if (!canvas) return false;
    auto& rec = *s.record;
    TextLayout& t = s.job.layout;
    // A few rows on tractor paper take a sheet just as long as they are.
    if (st::Get(rec, st::kPrintWizard) && !t.pageStarted && region.size() < 52 &&
        canvas->Metrics().paperSource == platform::kTractorFeed) {
        const double tenths = std::round(double(region.size()) / 6 * 254);
        if (canvas->SetPaperLength(tenths / 254, 2159 / 254.0)) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "Mini-page height set to %.2f inches", tenths / 254);
            s.debug.Add(buf);
        }
    }
    GraphicScreenInput in;
    in.page = canvas->Metrics();
    in.rows = int(region.size());
    in.columns = std::max(1, columns);
    in.niceMargins = st::Get(rec, st::kNiceMargins);
    in.leftMarginPoints = st::Get(rec, st::kPrintLeftMargin);
    in.topMarginPoints = st::Get(rec, st::kPrintTopMargin);
    in.cellWidth = screen.cellWidth;
    in.cellHeight = screen.cellHeight;
    const std::optional<platform::PrintPicture> background = region.empty() ? std::nullopt : BackgroundPicture(s);
    in.cellProportions = background && st::Get(rec, st::kPrintCellProportions);
    std::vector<std::string> debug;
    const bool continuing = t.pageStarted;
    const Geometry g = GraphicScreenGeometry(in, &debug);
    for (const auto& line : debug) s.debug.Add(line);
    t.geometry.charWidth = g.charWidth;
    t.geometry.lineHeight = g.lineHeight;
    t.geometry.leftMargin = g.leftMargin;
    if (!continuing) {
        t.geometry.topMargin = g.topMargin;
        t.geometry.pageLines = g.pageLines;
    }
    // The face's own letters must fit the cell, or they would run into
    // each other at the cell's advance.
    platform::PrintFont natural = t.font;
    natural.heightDots = g.lineHeight;
    natural.widthDots = 0;
    t.font = FitFont(*canvas, natural, u"M", g.charWidth);
    t.font.widthDots = g.charWidth;
    canvas->SetFont(t.font);
    const platform::PrintFont plain = t.font;

    // The picture first, stretched to where the region's text will stand.
    if (background) {
        if (!StartPageIfNeeded(*canvas, t)) return false;
        int first = screen.columns, last = 1;
        for (const auto& r : region) first = std::min(first, r.first), last = std::max(last, r.last);
        const platform::PrintPicture part = Crop(*background, screen, first, last, region.front().row, region.back().row);
        canvas->DrawPicture(AreaLeft(t), t.geometry.topMargin + t.line * t.geometry.lineHeight,
                            (last - first + 1) * t.geometry.charWidth, int(region.size()) * t.geometry.lineHeight, part);
    }

    for (const auto& row : region) {
        if (!StartPageIfNeeded(*canvas, t)) return false;
        const int y = t.geometry.topMargin + t.line * t.geometry.lineHeight;
        std::u16string run;
        uint32_t runColour = 0;
        int runColumn = 1;
        auto flush = [&]() -> bool {
            if (run.empty()) return true;
            platform::PrintFont f = plain;
            f.colour = runColour;
            canvas->SetFont(f);
            t.font = f;
            t.column = runColumn;
            std::u16string text;
            text.swap(run);
            return LayoutText(*canvas, t, text) && FlushLayout(*canvas, t);
        };
        // Blanks at the end of the row in the screen's own colours leave no mark.
        int last = row.last;
        while (last >= row.first && Blank(screen.At(row.row, last).ch) && screen.At(row.row, last).defaultColours) --last;
        for (int c = row.first; c <= last; ++c) {
            const ScreenCell& cell = screen.At(row.row, c);
            const int x = AreaLeft(t) + (c - row.first) * t.geometry.charWidth;
            if (!cell.defaultColours && cell.background != 0xFFFFFF)
                canvas->FillRect(x, y, t.geometry.charWidth, t.geometry.lineHeight, cell.background);
            const uint32_t ink = cell.defaultColours ? 0x000000 : cell.foreground;
            const char16_t ch = cell.ch == 0 ? u' ' : cell.ch;
            // A combining sequence keeps its zero-width space in the next cell.
            if (ch == 0x200B) continue;
            if (const display::MonoBitmap* shape = ShapeFor(*canvas, ch, plain.family)) {
                if (!flush()) return false;
                DrawShape(*canvas, *shape, x, y, t.geometry.charWidth, t.geometry.lineHeight, ink);
                continue;
            }
            if (!run.empty() && ink != runColour && !flush()) return false;
            if (run.empty()) {
                runColour = ink;
                runColumn = c - row.first + 1;
            }
            text::AppendUnit(run, ch);
        }
        if (!flush()) return false;
        t.font = plain;
        canvas->SetFont(plain);
        t.column = 1;
        if (!LayoutText(*canvas, t, u"\r\n")) return false;
    }
    if (t.pageStarted) s.job.stage = JobStage::kPageStarted;
    return true;
}

bool IsGraphicsFileName(const std::string& name) { return HasExtension(name, {".BMP", ".JPG", ".JPEG", ".GIF"}); }

bool PrintGraphicsFile(PrintState& s, const std::string& name, const std::vector<uint8_t>& bytes) {
    display::PictureCheck check = display::CheckPictureBytes(bytes, display::PictureFormatForName(name));
    platform::PrintPicture picture;
    std::string error = check.error;
    if (!check.ok || !s.services.desktop || !s.services.desktop->DecodePicture(check.bytes, picture, error) ||
        int64_t(picture.width) * picture.height > kMaxPrintPicturePixels) {
        s.debug.Add("Invalid graphics file: " + name + (error.empty() ? "" : " (" + error + ")"), true);
        return false;
    }
    // A page of its own.
    CloseJob(s, false);
    platform::PrintCanvas* canvas = OpenDesktopJob(s);
    if (!canvas) {
        s.debug.Add("Can't open printer", true);
        return false;
    }
    platform::PageMetrics m = canvas->Metrics();
    const bool wide = picture.width > picture.height;
    if (wide != (m.printableWidth > m.printableHeight) && canvas->SetLandscape(wide)) {
        s.debug.Add("Switched to landscape mode");
        m = canvas->Metrics();
    }
    TextLayout& t = s.job.layout;
    t.metrics = m;
    if (!StartPageIfNeeded(*canvas, t)) {
        s.debug.Add("Failed to print file: " + name, true);
        return false;
    }
    s.job.stage = JobStage::kPageStarted;
    // As large as the printable area allows, in the picture's proportions.
    const double scale = std::min(double(m.printableWidth) / picture.width, double(m.printableHeight) / picture.height);
    const int w = std::max(1, int(picture.width * scale)), h = std::max(1, int(picture.height * scale));
    canvas->DrawPicture((m.printableWidth - w) / 2, (m.printableHeight - h) / 2, w, h, picture);
    if (!CloseJob(s, false)) {
        s.debug.Add("Failed to print file: " + name, true);
        return false;
    }
    s.debug.Add("Graphics file printed: " + name);
    return true;
}

}  // namespace qw::print
