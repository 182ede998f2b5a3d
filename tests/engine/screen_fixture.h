#pragma once
#include <string>
#include <string_view>

#include "engine/screen_buffer.h"
#include "platform/headless/headless_display.h"
#include "text/utf8.h"

namespace qw::engine::testing {

// A fresh 80x24 screen drawing into a headless display.
struct ScreenFixture {
    platform::HeadlessDisplay display;
    Screen s;

    explicit ScreenFixture(std::size_t memory = 0, int rows = 24) {
        s.sink = &display;
        s.config.jumpScroll = 0;
        Init(memory, rows);
    }
    bool Init(std::size_t memory, int rows = 24) { return InitScreenMemory(s, memory, rows); }

    void Put(std::string_view text) {
        WriteRun(s, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, kWindowsLatin1CodePage);
    }
    void At(int row, int col, std::string_view text) {
        GotoRowCol(s, row, col);
        Put(text);
    }
    // Row text from the buffer, trailing blanks removed.
    std::string Row(int row) const {
        std::string out;
        for (int c = 1; c <= s.buf.lineLength; ++c) text::AppendUtf8(out, CellAt(s, row, c).ch);
        return out.erase(out.find_last_not_of(' ') + 1);
    }
    // The buffer row and the display row must agree.
    std::string Shown(int row) const { return display.RowText(row); }
    int Row() const { return s.term.cursorRow; }
    int Col() const { return s.term.cursorCol; }
};

}  // namespace qw::engine::testing
