#include "print/print_preview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qw::print {
namespace {

int Round(double v) { return int(std::lround(v)); }
int X(const PreviewLayout& l) { return std::max(1, l.page.dpiX); }
int Y(const PreviewLayout& l) { return std::max(1, l.page.dpiY); }

std::string Inches(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%8.3f", v);
    return buf;
}

// The text no longer fits at the character width: it shrinks.
void FitWidth(PreviewLayout& l) {
    if (l.columns <= 0) return;
    const int left = l.left + l.gutter;
    const double points = double(l.right - left) / l.columns / X(l) * 72;
    if (points > 0 && points < l.charWidthPoints) l.charWidthPoints = points;
}

// The lines no longer fit at the line height: it shrinks.
void FitHeight(PreviewLayout& l) {
    if (l.linesPerPage <= 0) return;
    const double points = double(l.bottom - l.top) / l.linesPerPage / Y(l) * 72;
    if (points > 0 && points < l.lineHeightPoints) l.lineHeightPoints = points;
}

}  // namespace

int PreviewLayout::LineHeightDots() const { return std::max(1, Round(Y(*this) * lineHeightPoints / 72)); }
int PreviewLayout::CharWidthDots() const { return std::max(1, Round(charWidthPoints / 72 * X(*this))); }

const char* PreviewFieldLabel(PreviewField f) {
    switch (f) {
        case PreviewField::kLeft: return "Left";
        case PreviewField::kTop: return "Top";
        case PreviewField::kRight: return "Right";
        case PreviewField::kBottom: return "Bottom";
        case PreviewField::kGutter: return "Gutter";
        case PreviewField::kColumns: return "Columns";
        case PreviewField::kRows: return "Rows";
        case PreviewField::kLinesPerPage: return "Lines per page";
        case PreviewField::kColumnOffset: return "Column offset";
        case PreviewField::kColumnGutter: return "Column gutter";
        case PreviewField::kLinesPerInch: return "Lines per inch";
        case PreviewField::kCharsPerInch: return "Characters per inch";
        case PreviewField::kCount: break;
    }
    return "";
}

std::string PreviewFieldText(const PreviewLayout& l, PreviewField f) {
    const double x = X(l), y = Y(l);
    switch (f) {
        case PreviewField::kLeft: return Inches((l.left + l.page.offsetLeft) / x);
        case PreviewField::kTop: return Inches((l.top + l.page.offsetTop) / y);
        case PreviewField::kRight: return Inches((l.right + l.page.offsetLeft) / x);
        case PreviewField::kBottom: return Inches((l.bottom + l.page.offsetTop) / y);
        case PreviewField::kGutter: return Inches(l.gutter / x);
        case PreviewField::kColumns: return std::to_string(l.columns);
        case PreviewField::kRows: return std::to_string(l.rows);
        case PreviewField::kLinesPerPage: return std::to_string(l.linesPerPage);
        case PreviewField::kColumnOffset: return Inches(l.columnOffset / x);
        case PreviewField::kColumnGutter: return Inches(l.columnGutter / x);
        case PreviewField::kLinesPerInch: return Inches(y / l.LineHeightDots());
        case PreviewField::kCharsPerInch: return l.charWidthPoints > 0 ? Inches(72 / l.charWidthPoints) : "";
        case PreviewField::kCount: break;
    }
    return "";
}

void ApplyPreviewValue(PreviewLayout& l, PreviewField f, double v) {
    if (!std::isfinite(v) || std::fabs(v) > 1e6) return;
    const int x = X(l), y = Y(l);
    switch (f) {
        case PreviewField::kLeft:
            l.left = std::clamp(Round(x * v) - l.page.offsetLeft, 0, std::max(0, l.right - 1));
            FitWidth(l);
            break;
        case PreviewField::kTop:
            l.top = std::clamp(Round(y * v) - l.page.offsetTop, 0, std::max(0, l.bottom - 1));
            FitHeight(l);
            break;
        case PreviewField::kRight:
            l.right = std::clamp(Round(x * v) - l.page.offsetLeft, l.left + 1, l.page.printableWidth);
            FitWidth(l);
            break;
        case PreviewField::kBottom:
            l.bottom = std::clamp(Round(y * v) - l.page.offsetTop, l.top + 1, l.page.printableHeight);
            FitHeight(l);
            break;
        case PreviewField::kGutter:
            l.gutter = std::max(0, Round(x * v));
            FitWidth(l);
            break;
        case PreviewField::kLinesPerPage:
            if (v <= 0) return;
            l.linesPerPage = std::max(1, Round(v));
            FitHeight(l);
            break;
        case PreviewField::kColumnOffset: l.columnOffset = std::max(0, Round(x * v)); break;
        case PreviewField::kColumnGutter: l.columnGutter = std::max(0, Round(x * v)); break;
        case PreviewField::kLinesPerInch:
            if (v <= 0) return;
            l.lineHeightPoints = 72 / v;
            l.bottom = std::max(l.bottom, std::min(l.top + Round(l.linesPerPage * y / v), l.page.printableHeight));
            break;
        case PreviewField::kCharsPerInch:
            if (v <= 0) return;
            l.charWidthPoints = 72 / v;
            l.right = std::max(l.right, std::min(l.left + Round(l.columns * x / v), l.page.printableWidth));
            break;
        default: break;  // Columns and Rows are the document's
    }
}

PreviewLayout PreviewFromLayout(const TextLayout& t, int columns, int rows, int linesPerPage) {
    PreviewLayout l;
    const Geometry& g = t.geometry;
    l.page = t.metrics;
    l.left = g.leftMargin;
    l.right = g.rightEdge > 0 ? g.rightEdge : t.metrics.printableWidth;
    l.top = g.topMargin;
    l.bottom = g.bottomEdge > 0 ? g.bottomEdge : std::min(t.metrics.printableHeight, g.topMargin + g.pageLines * g.lineHeight);
    l.gutter = t.gutterDots;
    l.columnOffset = g.columnOffset;
    l.columnGutter = g.columnGutter;
    l.lineHeightPoints = double(g.lineHeight) * 72 / Y(l);
    l.charWidthPoints = double(g.charWidth) * 72 / X(l);
    l.columns = columns;
    l.rows = rows;
    l.linesPerPage = linesPerPage > 0 ? linesPerPage : rows;
    return l;
}

void LayoutFromPreview(const PreviewLayout& l, TextLayout& t) {
    Geometry& g = t.geometry;
    g.leftMargin = l.left;
    g.rightEdge = l.right;
    g.topMargin = l.top;
    g.lineHeight = l.LineHeightDots();
    g.charWidth = l.CharWidthDots();
    g.pageLines = std::max(1, std::min(l.linesPerPage, (l.bottom - l.top) / g.lineHeight));
    g.bottomEdge = 0;
    g.columnOffset = l.columnOffset;
    g.columnGutter = l.columnGutter;
    t.gutterDots = l.gutter;
    t.font.heightDots = g.lineHeight;
    t.font.widthDots = g.charWidth;
}

std::vector<platform::PrintPreviewModel::Field> PreviewModel::Fields() const {
    std::vector<Field> fields;
    for (int f = 0; f < int(PreviewField::kCount); ++f) {
        const auto field = PreviewField(f);
        fields.push_back({PreviewFieldLabel(field), PreviewFieldText(layout_, field),
                          field != PreviewField::kColumns && field != PreviewField::kRows});
    }
    return fields;
}

void PreviewModel::Apply(std::size_t index, double value) {
    if (index < std::size_t(PreviewField::kCount)) ApplyPreviewValue(layout_, PreviewField(index), value);
}

void PreviewModel::Draw(platform::PrintCanvas& canvas) {
    if (draw_) draw_(canvas, layout_);
}

}  // namespace qw::print
