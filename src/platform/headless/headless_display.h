#pragma once
#include <string>
#include <vector>

#include "platform/display_sink.h"

namespace qw::platform {

// A display image in memory: what a window would show, for tests and for
// runs without a window.
class HeadlessDisplay final : public DisplaySink {
public:
    void Resize(int columns, int totalRows) override;
    void DrawCells(int row, int col, const Cell* cells, int count, const uint16_t* colours = nullptr) override;
    void ScrollRows(int top, int bottom, int n) override;
    void SetCursor(int row, int col, bool visible) override;
    void Beep() override { ++beeps; }

    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    Cell At(int row, int col) const;
    uint16_t ColoursAt(int row, int col) const;
    // Row text as UTF-8, trailing blanks removed.
    std::string RowText(int row) const;

    int cursorRow = 1, cursorCol = 1;
    bool cursorVisible = true;
    int beeps = 0;
    int scrolls = 0;

private:
    int columns_ = 0, rows_ = 0;
    std::vector<Cell> image_;
    std::vector<uint16_t> colours_;
};

}  // namespace qw::platform
