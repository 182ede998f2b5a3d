#include "display/display_image.h"

#include <algorithm>
#include <numeric>

namespace qw::display {

bool Damage::Any() const {
    if (all || cursorMoved || !scrolls.empty()) return true;
    for (auto& r : rows)
        if (r.first <= r.second) return true;
    return false;
}

DisplayImage::DisplayImage(int columns, int windowRows) { Resize(columns, windowRows); }

void DisplayImage::Resize(int columns, int totalRows) {
    columns = std::clamp(columns, 1, kMaxImageColumns);
    totalRows = std::clamp(totalRows, 1, kMaxImageRows);
    columns_ = columns;
    rows_ = totalRows;
    cells_.assign(size_t(columns) * totalRows, Cell{32, normal_});
    colours_.assign(cells_.size(), 0);
    map_.resize(totalRows);
    std::iota(map_.begin(), map_.end(), 0);
    cursorCol_ = std::min(cursorCol_, columns - 1);
    cursorRow_ = std::min(cursorRow_, totalRows - 1);
    damage_ = Damage{};
    damage_.all = true;
    damage_.rows.assign(totalRows, {0, -1});
    if (onDamage) onDamage();
}

void DisplayImage::Touch() {
    if (onDamage && !damage_.Any()) onDamage();
}

void DisplayImage::MarkRow(int row, int first, int last) {
    auto& d = damage_.rows[row];
    if (d.first > d.second) d = {first, last};
    else d = {std::min(d.first, first), std::max(d.second, last)};
}

void DisplayImage::DrawCells(int row, int col, const Cell* cells, int count, const uint16_t* colours) {
    if (row < 1 || row > rows_ || count <= 0) return;
    int first = std::max(col, 1), last = std::min(col + count - 1, columns_);
    if (first > last) return;
    Touch();
    const size_t base = size_t(map_[row - 1]) * columns_;
    std::copy(cells + (first - col), cells + (last - col) + 1, &cells_[base] + (first - 1));
    uint16_t* outColours = &colours_[base] + (first - 1);
    if (colours) std::copy(colours + (first - col), colours + (last - col) + 1, outColours);
    else std::fill_n(outColours, last - first + 1, uint16_t(0));
    MarkRow(row - 1, first - 1, last - 1);
}

void DisplayImage::BlankRow(int row) {
    Cell* p = &cells_[size_t(map_[row]) * columns_];
    std::fill(p, p + columns_, Cell{32, normal_});
    std::fill_n(&colours_[size_t(map_[row]) * columns_], columns_, uint16_t(0));
}

void DisplayImage::ScrollImage(int top, int bottom, int n) {
    const int height = bottom - top + 1;
    if (n == 0 || height <= 0) return;
    Touch();
    if (std::abs(n) >= height) {
        for (int r = top; r <= bottom; ++r) {
            BlankRow(r);
            MarkRow(r, 0, columns_ - 1);
        }
        return;
    }
    auto first = map_.begin() + top, end = map_.begin() + bottom + 1;
    auto dfirst = damage_.rows.begin() + top, dend = damage_.rows.begin() + bottom + 1;
    if (n > 0) {
        std::rotate(first, first + n, end);
        std::rotate(dfirst, dfirst + n, dend);
        for (int r = bottom - n + 1; r <= bottom; ++r) {
            BlankRow(r);
            damage_.rows[r] = {0, columns_ - 1};
        }
    } else {
        std::rotate(first, end + n, end);
        std::rotate(dfirst, dend + n, dend);
        for (int r = top; r < top - n; ++r) {
            BlankRow(r);
            damage_.rows[r] = {0, columns_ - 1};
        }
    }
    if (!damage_.all) {
        // Many scrolls between two paints cost more as pixel moves than one
        // repaint of everything.
        if (int(damage_.scrolls.size()) >= rows_) {
            damage_.scrolls.clear();
            damage_.all = true;
        } else {
            damage_.scrolls.push_back({top, bottom, n});
        }
    }
}

void DisplayImage::ScrollRows(int top, int bottom, int n) {
    top = std::max(top, 1);
    bottom = std::min(bottom, rows_);
    if (top > bottom) return;
    ScrollImage(top - 1, bottom - 1, n);
}

void DisplayImage::SetCursor(int row, int col, bool visible) {
    int r = std::clamp(row - 1, 0, rows_ - 1), c = std::clamp(col - 1, 0, columns_ - 1);
    if (r == cursorRow_ && c == cursorCol_ && visible == cursorVisible_) return;
    Touch();
    cursorRow_ = r;
    cursorCol_ = c;
    cursorVisible_ = visible;
    damage_.cursorMoved = true;
}

void DisplayImage::Beep() {
    if (onBeep) onBeep();
}

void DisplayImage::SetCellAttributes(int row, int firstCol, int lastCol, uint16_t attr) {
    if (row < 0 || row >= rows_) return;
    firstCol = std::max(firstCol, 0);
    lastCol = std::min(lastCol, columns_ - 1);
    if (firstCol > lastCol) return;
    Touch();
    Cell* p = &cells_[size_t(map_[row]) * columns_];
    for (int c = firstCol; c <= lastCol; ++c) p[c].attr = attr;
    MarkRow(row, firstCol, lastCol);
}

void DisplayImage::InvalidateCells(int firstCol, int lastCol, int firstRow, int lastRow) {
    firstCol = std::max(firstCol, 0);
    lastCol = std::min(lastCol, columns_ - 1);
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, rows_ - 1);
    if (firstCol > lastCol || firstRow > lastRow) return;
    Touch();
    for (int r = firstRow; r <= lastRow; ++r) MarkRow(r, firstCol, lastCol);
}

void DisplayImage::InvalidateAll() {
    Touch();
    damage_.all = true;
}

void DisplayImage::GotoWindowCursor(int col, int row) {
    int c = std::clamp(col, 0, columns_ - 1), r = std::clamp(row, 0, rows_ - 1);
    if (c == cursorCol_ && r == cursorRow_) return;
    Touch();
    cursorCol_ = c;
    cursorRow_ = r;
    damage_.cursorMoved = true;
}

void DisplayImage::WindowWrite(std::string_view bytes) {
    auto newLine = [&] {
        cursorCol_ = 0;
        if (cursorRow_ + 1 < rows_) ++cursorRow_;
        else ScrollImage(0, rows_ - 1, 1);
    };
    for (unsigned char b : bytes) {
        if (b == 13) {
            newLine();
        } else if (b == 7) {
            Beep();
        } else if (b == 8) {
            if (cursorCol_ > 0) {
                --cursorCol_;
                Cell blank{32, windowTextAttribute};
                DrawCells(cursorRow_ + 1, cursorCol_ + 1, &blank, 1);
            }
        } else if (b >= 32 || b == 0) {
            if (cursorCol_ >= columns_) {
                if (!windowWrap) cursorCol_ = columns_ - 1;
                else newLine();
            }
            // Bytes are shown as Latin-1; the program's own texts are ASCII.
            Cell cell{uint16_t(b), windowTextAttribute};
            DrawCells(cursorRow_ + 1, cursorCol_ + 1, &cell, 1);
            ++cursorCol_;
        }
    }
    Touch();
    damage_.cursorMoved = true;
}

Damage DisplayImage::TakeDamage() {
    Damage out = std::move(damage_);
    damage_ = Damage{};
    damage_.rows.assign(rows_, {0, -1});
    return out;
}

}  // namespace qw::display
