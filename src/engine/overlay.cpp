// The local overlay: the program's own full-screen displays are drawn with
// the ordinary screen operations, and the host's screen comes back whole
// when the overlay ends.
#include "engine/screen_buffer.h"
#include "engine/screen_internal.h"

namespace qw::engine {

void EnterOverlay(Screen& s) {
    if (s.overlay) return;
    s.overlaySavedBuffer = s.buf;
    s.overlaySavedState = s.term;
    s.overlay = true;
}

void LeaveOverlay(Screen& s) {
    if (!s.overlay) return;
    ScreenUpdate u(s);
    bool resized = s.buf.columns != s.overlaySavedBuffer.columns || s.buf.totalRows != s.overlaySavedBuffer.totalRows;
    s.buf = std::move(s.overlaySavedBuffer);
    s.overlaySavedBuffer = ScreenBuffer{};
    auto& t = s.term;
    const auto& saved = s.overlaySavedState;
    t.topMargin = saved.topMargin;
    t.bottomMargin = saved.bottomMargin;
    t.leftMargin = saved.leftMargin;
    t.rightMargin = saved.rightMargin;
    s.overlay = false;
    detail::ClipCursor(s);
    if (resized && s.sink) s.sink->Resize(s.buf.columns, s.buf.totalRows);
    Repaint(s);
}

MessageState SaveMessageState(const Screen& s) {
    const TerminalState& t = s.term;
    return {t.cursorRow, t.cursorCol, t.attributeIndex, t.explicitColour, t.renditions, t.extendedColours, t.cursorVisible};
}

void RestoreMessageState(Screen& s, const MessageState& m) {
    ScreenUpdate u(s);
    s.term.cursorRow = m.row;
    s.term.cursorCol = m.col;
    s.term.attributeIndex = m.attributeIndex;
    s.term.explicitColour = m.explicitColour;
    s.term.renditions = m.renditions;
    s.term.extendedColours = m.extendedColours;
    s.term.cursorVisible = m.cursorVisible;
    detail::ClipCursor(s);
}

}  // namespace qw::engine
