#include "display/screen_text.h"

#include <algorithm>
#include <array>

#include "text/case.h"
#include "text/supplementary.h"
#include "text/utf8.h"

namespace qw::display {
namespace {

// The selected columns of each row from the top to the bottom row, empty
// ones (first > last) included, so a copy keeps the rows a selection spans.
struct Area {
    std::vector<RowSpan> rows;
    BlockType type = BlockType::Stream;
};

int LastNonBlank(const DisplayImage& image, int row) {
    const Cell* cells = image.RowCells(row - 1);
    for (int c = image.Columns(); c >= 1; --c)
        if (cells[c - 1].ch != u' ' && cells[c - 1].ch != 0) return c;
    return 0;
}

CellPos Clip(const DisplayImage& image, CellPos p, int rows) {
    return {std::clamp(p.col, 1, std::max(1, image.Columns())), std::clamp(p.row, 1, std::max(1, rows))};
}

int EmulatedRows(const DisplayImage& image, int rows) { return std::clamp(rows, 0, image.Rows()); }

Area AreaOf(const DisplayImage& image, const Selection& sel, int rows, bool highlight) {
    Area area;
    area.type = sel.type;
    rows = EmulatedRows(image, rows);
    if (rows == 0 || image.Columns() == 0) return area;
    CellPos a = Clip(image, sel.anchor, rows), b = Clip(image, sel.end, rows);
    if (sel.type == BlockType::Column) {
        const int left = std::min(a.col, b.col), right = std::max(a.col, b.col);
        for (int r = std::min(a.row, b.row); r <= std::max(a.row, b.row); ++r)
            area.rows.push_back({r, left, right});
        return area;
    }
    if (std::pair(b.row, b.col) < std::pair(a.row, a.col)) std::swap(a, b);
    for (int r = a.row; r <= b.row; ++r) {
        int last = LastNonBlank(image, r);
        if (highlight && sel.type == BlockType::Wrap) last = std::min(last + 1, image.Columns());
        if (r == b.row) last = std::min(last, b.col);
        area.rows.push_back({r, r == a.row ? a.col : 1, last});
    }
    return area;
}

// How a cell reads as text: the line-drawing cells are the box characters,
// zero-width spaces are nothing, composed codes are spelled out, and
// characters beyond U+FFFF are their surrogate pairs.
void AppendCell(std::u16string& out, char16_t ch, const std::function<std::u16string(char16_t)>& decompose) {
    if (ch == 0) ch = u' ';
    if (ch >= 0xE600 && ch <= 0xE6FF) {
        out += char16_t(0x2500 + (ch & 0xFF));
    } else if (ch == 0x200B) {
    } else if (ch >= 0xE900 && ch <= 0xEFFF && decompose) {
        for (char16_t part : decompose(ch)) text::AppendUnit(out, part);
    } else {
        text::AppendUnit(out, ch);
    }
}

// The character a cell (1-based column) shows: the right half of a wide
// one shows the character of its left half.
char16_t CharAt(const Cell* cells, int c) {
    return char16_t(IsWideTail(cells[c - 1]) && c > 1 ? cells[c - 2].ch : cells[c - 1].ch);
}

// A wide character is taken once, also when the span starts at its right half.
std::u16string RowText(const DisplayImage& image, const RowSpan& span,
                       const std::function<std::u16string(char16_t)>& decompose) {
    std::u16string out;
    const Cell* cells = image.RowCells(span.row - 1);
    for (int c = span.first; c <= span.last; ++c)
        if (c == span.first || !IsWideTail(cells[c - 1])) AppendCell(out, CharAt(cells, c), decompose);
    return out;
}

bool IsWordChar(char16_t ch, bool allowUnderscore) {
    return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z') || (ch >= u'0' && ch <= u'9') ||
           ch >= 128 || (allowUnderscore && ch == u'_');
}

bool IsUrlDelimiter(char16_t ch) {
    constexpr std::array<char16_t, 10> kDelims{u' ', u'"', u'<', u'>', u'[', u']', u'{', u'}', 160, 0};
    return std::find(kDelims.begin(), kDelims.end(), ch) != kDelims.end();
}

}  // namespace

std::vector<RowSpan> SelectionSpans(const DisplayImage& image, const Selection& sel, int rows) {
    Area area = AreaOf(image, sel, rows, true);
    std::erase_if(area.rows, [](const RowSpan& s) { return s.first > s.last; });
    return area.rows;
}

bool SelectionContains(const DisplayImage& image, const Selection& sel, int rows, CellPos cell) {
    for (const RowSpan& s : SelectionSpans(image, sel, rows))
        if (s.row == cell.row && cell.col >= s.first && cell.col <= s.last) return true;
    return false;
}

std::u16string WordAt(const DisplayImage& image, CellPos cell, bool allowUnderscore) {
    if (image.Columns() == 0 || image.Rows() == 0) return {};
    cell = Clip(image, cell, image.Rows());
    const Cell* cells = image.RowCells(cell.row - 1);
    const auto at = [&](int c) { return CharAt(cells, c); };
    if (!IsWordChar(at(cell.col), allowUnderscore)) return std::u16string(1, at(cell.col));
    int first = cell.col, last = cell.col;
    while (first > 1 && IsWordChar(at(first - 1), allowUnderscore)) --first;
    while (last < image.Columns() && IsWordChar(at(last + 1), allowUnderscore)) ++last;
    std::u16string word;
    for (int c = first; c <= last; ++c)
        if (c == first || !IsWideTail(cells[c - 1])) text::AppendUnit(word, at(c));
    return word;
}

std::u16string UrlAt(const DisplayImage& image, CellPos cell, int rows, const Selection* sel) {
    rows = EmulatedRows(image, rows);
    const int cols = image.Columns();
    if (rows == 0 || cols == 0) return {};
    cell = Clip(image, cell, rows);
    if (sel && SelectionContains(image, *sel, rows, cell)) {
        std::u16string text;
        for (RowSpan s : AreaOf(image, *sel, rows, false).rows) {
            if (sel->type == BlockType::Column) s.last = std::min(s.last, LastNonBlank(image, s.row));
            if (s.first <= s.last) text += RowText(image, s, {});
        }
        return text;
    }
    // The screen as one run of cells, so a URL the host wrapped reads whole.
    const auto at = [&](int i) { return char16_t(image.At(i / cols, i % cols).ch); };
    const int pos = (cell.row - 1) * cols + (cell.col - 1);
    if (IsUrlDelimiter(at(pos))) return {};
    int first = pos, last = pos;
    while (first > 0 && !IsUrlDelimiter(at(first - 1))) --first;
    while (last + 1 < rows * cols && !IsUrlDelimiter(at(last + 1))) ++last;
    std::u16string text;
    for (int i = first; i <= last; ++i)
        if (!IsWideTail(image.At(i / cols, i % cols))) text::AppendUnit(text, at(i));
    if (!text.empty() && text.back() == u'.') text.pop_back();
    return text;
}

std::u16string BracketedTextAt(const DisplayImage& image, CellPos cell) {
    if (image.Columns() == 0 || image.Rows() == 0) return {};
    cell = Clip(image, cell, image.Rows());
    const Cell* cells = image.RowCells(cell.row - 1);
    const auto at = [&](int c) { return char16_t(cells[c - 1].ch); };
    if (at(cell.col) == u'[' || at(cell.col) == u']') return {};
    int open = cell.col - 1, close = cell.col + 1;
    while (open >= 1 && at(open) != u'[') --open;
    while (close <= image.Columns() && at(close) != u']') ++close;
    if (open < 1 || close > image.Columns()) return {};
    int first = open + 1;
    while (first < close && at(first) == u' ') ++first;
    std::u16string text;
    for (int c = first; c < close; ++c)
        if (!IsWideTail(cells[c - 1])) text::AppendUnit(text, at(c));
    return text;
}

std::u16string CopyText(const DisplayImage& image, const Selection* sel, int rows,
                        const std::function<std::u16string(char16_t)>& decompose) {
    const int emulated = EmulatedRows(image, rows);
    Selection whole{{1, 1}, {image.Columns(), emulated}, BlockType::Column};
    const Area area = AreaOf(image, sel ? *sel : whole, rows, false);
    std::vector<std::u16string> texts;
    for (const RowSpan& s : area.rows) texts.push_back(s.first <= s.last ? RowText(image, s, decompose) : u"");
    std::u16string out;
    for (size_t i = 0; i < texts.size(); ++i) {
        out += texts[i];
        if (i + 1 == texts.size()) break;
        if (area.type != BlockType::Wrap || texts[i].empty())
            out += u"\r\n";
        else if (!texts[i + 1].empty())
            out += u' ';
    }
    return out;
}

std::optional<std::string> UrlToOpen(std::u16string_view text) {
    for (char16_t ch : text)
        if (ch <= 0x20 || ch == 0x7F || (ch >= 0x80 && ch <= 0xA0)) return std::nullopt;
    const std::string utf8 = text::Utf16ToUtf8(text);
    const std::string lower = text::AsciiLower(utf8);
    for (std::string_view scheme : {"http://", "https://", "ftp://", "mailto:"})
        if (lower.starts_with(scheme) && lower.size() > scheme.size()) return utf8;
    return std::nullopt;
}

}  // namespace qw::display
