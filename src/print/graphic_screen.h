#pragma once
// The graphic print screen: the screen (or its marked region) drawn on the
// desktop printer as the window shows it, with the printer font at a pitch
// and line spacing that fit the page, colours, and the program's own shapes
// for the line-drawing characters.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "print/page_geometry.h"
#include "print/print_stream.h"

namespace qw::print {

struct ScreenCell {
    char16_t ch = u' ';
    bool defaultColours = true;  // the screen's own colours: black on the paper
    uint32_t foreground = 0x000000;
    uint32_t background = 0xFFFFFF;
};

struct ScreenPicture {
    int rows = 0;
    int columns = 0;
    std::vector<ScreenCell> cells;  // rows x columns, row by row
    int cellWidth = 8;              // of the window, in pixels
    int cellHeight = 16;
    const ScreenCell& At(int row, int column) const {  // 1-based
        return cells[std::size_t(row - 1) * std::size_t(columns) + std::size_t(column - 1)];
    }
};

// The marked region: 0 column block, 1 stream, 2 wrap; 1-based, inclusive.
struct ScreenMark {
    int blockType = 0;
    int startRow = 1, startColumn = 1, endRow = 1, endColumn = 1;
};

struct RegionRow {
    int row = 0;
    int first = 1, last = 0;  // columns; last < first for an empty row
};

// The rows and columns that print: the mark's rectangle; for a stream mark
// the first row from the mark's start column, the rows after it from column
// 1, each row to its last non-blank character and the last row to the mark's
// end column; without a mark the whole screen.
std::vector<RegionRow> PrintRegion(const ScreenPicture& screen, const std::optional<ScreenMark>& mark);

struct GraphicScreenInput {
    platform::PageMetrics page;
    int rows = 24;
    int columns = 80;
    bool niceMargins = false;
    double leftMarginPoints = 0;
    double topMarginPoints = 0;
    bool cellProportions = false;   // a picture prints beneath: lines keep the cell's shape
    int cellWidth = 8, cellHeight = 16;
};

// The pitch and spacing that fit the region on the page.
Geometry GraphicScreenGeometry(const GraphicScreenInput& in, std::vector<std::string>* debug);

// Print screen takes the graphic form: the option is on and the print level
// is High or the Print Wizard is on, on the desktop printer.
bool UsesGraphicPrintScreen(const PrintState& state);

// Draws the region on the desktop printer, opening a job and a page when
// none is open; the job stays open afterwards. False when no page could be
// opened (then nothing is printed).
bool PrintScreenGraphic(PrintState& state, const ScreenPicture& screen, const std::optional<ScreenMark>& mark);

// PRINTFILE with a picture (.BMP, .JPG, .JPEG, .GIF): the picture alone on
// a page of its own, turned to landscape when it is wider than tall, scaled
// to the printable area. The messages go to the debug window.
bool PrintGraphicsFile(PrintState& state, const std::string& name, const std::vector<uint8_t>& bytes);

// The name ends with a picture's extension.
bool IsGraphicsFileName(const std::string& name);

}  // namespace qw::print
