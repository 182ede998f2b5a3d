#include "platform/headless/headless_display.h"

#include <algorithm>
#include <cstddef>

#include "text/utf8.h"

namespace qw::platform {

void HeadlessDisplay::Resize(int columns, int totalRows) {
    std::vector<Cell> next(size_t(std::max(columns, 0)) * size_t(std::max(totalRows, 0)));
    std::vector<uint16_t> nextColours(next.size(), 0);
    for (int r = 0; r < std::min(rows_, totalRows); ++r)
        for (int c = 0; c < std::min(columns_, columns); ++c) {
            next[size_t(r) * columns + c] = image_[size_t(r) * columns_ + c];
            nextColours[size_t(r) * columns + c] = colours_[size_t(r) * columns_ + c];
        }
    image_ = std::move(next);
    colours_ = std::move(nextColours);
    columns_ = columns;
    rows_ = totalRows;
}

void HeadlessDisplay::DrawCells(int row, int col, const Cell* cells, int count, const uint16_t* colours) {
    if (row < 1 || row > rows_) return;
    for (int i = 0; i < count; ++i) {
        int c = col + i;
        if (c < 1 || c > columns_) continue;
        image_[size_t(row - 1) * columns_ + (c - 1)] = cells[i];
        colours_[size_t(row - 1) * columns_ + (c - 1)] = colours ? colours[i] : 0;
    }
}

void HeadlessDisplay::ScrollRows(int top, int bottom, int n) {
    top = std::max(top, 1);
    bottom = std::min(bottom, rows_);
    if (top > bottom || n == 0) return;
    ++scrolls;
    int height = bottom - top + 1;
    auto rowPtr = [&](int r) { return image_.begin() + std::ptrdiff_t(r - 1) * columns_; };
    auto coloursPtr = [&](int r) { return colours_.begin() + std::ptrdiff_t(r - 1) * columns_; };
    if (n > 0) {
        n = std::min(n, height);
        for (int r = top; r + n <= bottom; ++r) {
            std::copy_n(rowPtr(r + n), columns_, rowPtr(r));
            std::copy_n(coloursPtr(r + n), columns_, coloursPtr(r));
        }
    } else {
        n = std::min(-n, height);
        for (int r = bottom; r - n >= top; --r) {
            std::copy_n(rowPtr(r - n), columns_, rowPtr(r));
            std::copy_n(coloursPtr(r - n), columns_, coloursPtr(r));
        }
    }
}

void HeadlessDisplay::SetCursor(int row, int col, bool visible) {
    cursorRow = row;
    cursorCol = col;
    cursorVisible = visible;
}

Cell HeadlessDisplay::At(int row, int col) const {
    if (row < 1 || row > rows_ || col < 1 || col > columns_) return {};
    return image_[size_t(row - 1) * columns_ + (col - 1)];
}

uint16_t HeadlessDisplay::ColoursAt(int row, int col) const {
    if (row < 1 || row > rows_ || col < 1 || col > columns_) return 0;
    return colours_[size_t(row - 1) * columns_ + (col - 1)];
}

std::string HeadlessDisplay::RowText(int row) const {
    std::string out;
    int last = 0;
    for (int c = 1; c <= columns_; ++c)
        if (At(row, c).ch != 32) last = c;
    for (int c = 1; c <= last; ++c) text::AppendUtf8(out, At(row, c).ch);
    return out;
}

}  // namespace qw::platform
