#pragma once
// The display image: the cells the window shows, one per window column and
// window row (the emulated rows plus the status line). The screen buffer keeps
// it in step through DisplaySink; painting reads only the image. What changed
// since the last paint is collected as damage, so the window repaints only the
// cells that changed and scrolls pixels instead of redrawing whole screens.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/display_sink.h"

namespace qw::display {

using platform::Cell;

// Host-controlled sizes end up here; the engine clamps them and the image
// checks again, so no request can make it absurdly large.
constexpr int kMaxImageColumns = 255;
constexpr int kMaxImageRows = 255;

struct ScrollDamage {
    int top = 0, bottom = 0;  // 0-based window rows, inclusive
    int lines = 0;            // > 0 up, < 0 down
};

struct Damage {
    bool all = false;
    // Per window row the changed column range [first, last], first > last when clean.
    std::vector<std::pair<int, int>> rows;
    // Pixel scrolls to apply, in order, before repainting the changed cells.
    std::vector<ScrollDamage> scrolls;
    bool cursorMoved = false;
    bool Any() const;
};

class DisplayImage final : public platform::DisplaySink {
public:
    DisplayImage(int columns = 80, int windowRows = 25);

    // DisplaySink (1-based rows and columns).
    void Resize(int columns, int totalRows) override;
    void DrawCells(int row, int col, const Cell* cells, int count, const uint16_t* colours = nullptr) override;
    void ScrollRows(int top, int bottom, int n) override;
    void SetCursor(int row, int col, bool visible) override;
    void Beep() override;

    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    // 0-based access for painting.
    const Cell& At(int row, int col) const { return cells_[size_t(map_[row]) * columns_ + col]; }
    const Cell* RowCells(int row) const { return &cells_[size_t(map_[row]) * columns_]; }
    // The extended colours of the cells (platform::CellColours entries).
    uint16_t ColoursAt(int row, int col) const { return colours_[size_t(map_[row]) * columns_ + col]; }
    const uint16_t* RowColours(int row) const { return &colours_[size_t(map_[row]) * columns_]; }

    // The attribute of blank cells after a resize or scroll.
    void SetNormalAttribute(uint16_t attr) { normal_ = attr; }
    uint16_t NormalAttribute() const { return normal_; }

    // `SetCellAttributes`: 0-based row, inclusive column range.
    void SetCellAttributes(int row, int firstCol, int lastCol, uint16_t attr);
    void InvalidateCells(int firstCol, int lastCol, int firstRow, int lastRow);
    void InvalidateAll();

    // The window's local text writer, used before the emulation exists and
    // for the program's console output.
    void WindowWrite(std::string_view bytes);
    void GotoWindowCursor(int col, int row);
    uint16_t windowTextAttribute = 0x07;
    bool windowWrap = true;

    int CursorColumn() const { return cursorCol_; }  // 0-based
    int CursorRow() const { return cursorRow_; }
    bool CursorVisible() const { return cursorVisible_; }

    // Damage since the last call; the window turns it into repaints.
    Damage TakeDamage();
    const Damage& PendingDamage() const { return damage_; }

    std::function<void()> onBeep;    // the window's bell
    std::function<void()> onDamage;  // called when damage first appears after a TakeDamage

private:
    void MarkRow(int row, int first, int last);
    void Touch();
    void ScrollImage(int top, int bottom, int n);
    void BlankRow(int row);

    int columns_ = 0, rows_ = 0;
    std::vector<Cell> cells_;
    std::vector<uint16_t> colours_;  // beside cells_, in the same rows
    std::vector<int> map_;  // window row -> storage row; scrolls rotate it
    uint16_t normal_ = 0x0F;
    int cursorCol_ = 0, cursorRow_ = 0;
    bool cursorVisible_ = true;
    Damage damage_;
};

}  // namespace qw::display
