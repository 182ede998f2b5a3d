#include "engine/mouse_reports.h"

#include <algorithm>

namespace qw::engine {
namespace {

// The position characters: the cell plus an offset, in one byte.
constexpr int kOwnOffset = 31, kButtonEventOffset = 32;

bool Encodable(int col, int row, int offset) {
    return col >= 1 && row >= 1 && col + offset <= 255 && row + offset <= 255;
}

uint16_t EnableOf(MouseButton b, bool press) {
    using namespace mouse_enable;
    switch (b) {
    case MouseButton::Left: return press ? kLeftPress : kLeftRelease;
    case MouseButton::Right: return press ? kRightPress : kRightRelease;
    case MouseButton::Middle: return press ? kMiddlePress : kMiddleRelease;
    }
    return 0;
}

char DigitOf(MouseButton b) {
    switch (b) {
    case MouseButton::Left: return '1';
    case MouseButton::Right: return '2';
    case MouseButton::Middle: return '3';
    }
    return '1';
}

}  // namespace

void MouseReporting::SetOwnReports(int ps) {
    if (ps & 3) {
        mode_ = kOwn;
        enables_ = uint16_t(ps);
    } else {
        mode_ = kOff;
        enables_ = 0;
    }
    lastCol_ = lastRow_ = 0;
}

void MouseReporting::SetButtonEvents(bool on) {
    mode_ = on ? kButtonEvents : kOff;
    lastCol_ = lastRow_ = 0;
}

std::string MouseReporting::Button(MouseButton b, bool press, int col, int row, MouseModifiers mods) {
    lastCol_ = col;
    lastRow_ = row;
    if (mode_ == kOwn) {
        if (!(enables_ & EnableOf(b, press)) || !Encodable(col, row, kOwnOffset)) return {};
        return {'\x1b', '[', '\x1f', DigitOf(b), press ? 'P' : 'R', char(col + kOwnOffset), char(row + kOwnOffset)};
    } else if (mode_ == kButtonEvents) {
        // Alt with the left button selects on the screen instead.
        if (b == MouseButton::Left && mods.alt) return {};
        if (!Encodable(col, row, kButtonEventOffset)) return {};
        int code = !press ? 35 : b == MouseButton::Left ? 32 : b == MouseButton::Middle ? 33 : 34;
        code += (mods.shift ? 4 : 0) + (mods.alt ? 8 : 0) + (mods.ctrl ? 16 : 0);
        return {'\x1b', '[', 'M', char(code), char(col + kButtonEventOffset), char(row + kButtonEventOffset)};
    }
    return {};
}

std::string MouseReporting::PositionReply() const {
    const int maxCell = 255 - kOwnOffset;
    return {'\x1b', '[', '\x1f', '0', char(std::clamp(lastCol_, 0, maxCell) + kOwnOffset),
            char(std::clamp(lastRow_, 0, maxCell) + kOwnOffset)};
}

}  // namespace qw::engine
