#pragma once
// Text taken from the display image by the mouse: the word, URL or bracketed
// text under a click, the selection in its three shapes, and the text a copy
// puts on the clipboard. Cells are 1-based window columns and rows; only the
// emulated rows (not the status line) are ever taken.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "display/display_image.h"

namespace qw::display {

struct CellPos {
    int col = 1, row = 1;
    friend bool operator==(const CellPos&, const CellPos&) = default;
};

// The block type setting: a rectangle, a run of text, or a run of text whose
// rows are joined as one paragraph when copied.
enum class BlockType { Column = 0, Stream = 1, Wrap = 2 };

struct Selection {
    CellPos anchor, end;
    BlockType type = BlockType::Stream;
};

// The columns [first, last] of one row that a selection covers.
struct RowSpan {
    int row = 0, first = 0, last = 0;
};

// The rows and columns a selection highlights, clipped to the image's columns
// and `rows` emulated rows; rows where nothing is covered are left out.
std::vector<RowSpan> SelectionSpans(const DisplayImage& image, const Selection& sel, int rows);

// Whether `cell` lies in the highlighted area.
bool SelectionContains(const DisplayImage& image, const Selection& sel, int rows, CellPos cell);

// The letters, digits, characters from 128 up (and "_" when allowed) around the
// cell; a cell that is none of those is a word by itself.
std::u16string WordAt(const DisplayImage& image, CellPos cell, bool allowUnderscore);

// The text between delimiters around the cell, running across row ends;
// the text of the selection when the cell lies inside it. A final "." is dropped.
std::u16string UrlAt(const DisplayImage& image, CellPos cell, int rows, const Selection* sel);

// The text between the nearest "[" left of the cell and "]" right of it on
// its row, leading blanks removed.
std::u16string BracketedTextAt(const DisplayImage& image, CellPos cell);

// What a copy puts on the clipboard: the selection, or the whole screen as a
// column block when there is none. Rows end in CR LF; the wrap type joins
// non-empty rows with one blank. Line-drawing cells (U+E600 + n) become their
// box characters and zero-width spaces are left out; `decompose`, when given,
// spells out the program's composed-character codes.
std::u16string CopyText(const DisplayImage& image, const Selection* sel, int rows,
                        const std::function<std::u16string(char16_t)>& decompose = {});

// A URL the desktop may open: the text taken literally, accepted only with
// the http, https, ftp or mailto scheme and only when it holds no blank or
// control character. Returns it as UTF-8.
std::optional<std::string> UrlToOpen(std::u16string_view text);

}  // namespace qw::display
