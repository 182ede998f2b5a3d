#include "core/window_mouse.h"

#include <algorithm>

#include "text/utf8.h"

namespace qw::core {

using engine::MouseButton;

void StartUrl(std::u16string_view text, platform::UrlOpener* opener, platform::Dialogs& dialogs) {
    const auto url = display::UrlToOpen(text);
    std::string error;
    if (!url)
        dialogs.Message("Start URL", "Not a web or mail address: " + text::Utf16ToUtf8(text));
    else if (!opener || !opener->Open(*url, error))
        dialogs.Message("Start URL", "Could not open " + *url + (error.empty() ? "" : ": " + error));
}

display::CellPos WindowMouse::Clamp(display::CellPos cell) const {
    return {std::clamp(cell.col, 1, std::max(1, image_.Columns())), std::clamp(cell.row, 1, EmulatedRows())};
}

void WindowMouse::Clear() {
    selecting_ = false;
    if (!selection_) return;
    selection_.reset();
    if (onHighlightChanged) onHighlightChanged();
}

void WindowMouse::ImageChanged() { Clear(); }

std::vector<display::RowSpan> WindowMouse::Highlight() const {
    if (!selection_) return {};
    return display::SelectionSpans(image_, *selection_, EmulatedRows());
}

void WindowMouse::Event(Kind kind, MouseButton button, display::CellPos cell, engine::MouseModifiers mods) {
    if (!events_) return;
    cell = Clamp(cell);
    // With the host reading the mouse a plain click is its own; Shift keeps
    // the button for the selection and the click actions, as terminals do.
    const bool hostTakes = events_->MouseReported() && !mods.shift;
    if (kind == Kind::Move) {
        if (button == MouseButton::Right) {
            if (!hostTakes && onAdjustPicture && events_->RightDragAdjustsPicture()) onAdjustPicture();
            return;
        }
        if (selecting_ && selection_ && !(selection_->end == cell)) {
            selection_->end = cell;
            if (onHighlightChanged) onHighlightChanged();
        }
        return;
    }
    const bool press = kind != Kind::Release;
    lastCell_ = cell;
    if (!mods.shift) events_->MouseButton(button, press, cell.col, cell.row, mods);
    // In button-event reports Alt with the left button selects instead.
    const bool selectsHere = !hostTakes || (button == MouseButton::Left && mods.alt);
    if (!selectsHere) return;

    switch (button) {
    case MouseButton::Left:
        if (kind == Kind::Press) {
            Clear();
            selection_ = display::Selection{cell, cell, blockType_};
            selecting_ = true;
            if (onHighlightChanged) onHighlightChanged();
        } else if (kind == Kind::Release) {
            if (!selecting_ || !selection_) return;
            selecting_ = false;
            selection_->end = cell;
            if (selection_->anchor == selection_->end) {
                Clear();
                return;
            }
            if (onHighlightChanged) onHighlightChanged();
            Copy(platform::ClipboardKind::PrimarySelection);
            if (mods.alt) Copy(platform::ClipboardKind::Clipboard);
        } else {
            Act(MouseSlot::LeftDouble, cell);
        }
        break;
    case MouseButton::Right: Click(kind, MouseSlot::RightClick, MouseSlot::RightDouble, cell); break;
    case MouseButton::Middle: Click(kind, MouseSlot::MiddleClick, MouseSlot::MiddleDouble, cell); break;
    }
}

void WindowMouse::Click(Kind kind, MouseSlot single, MouseSlot twice, display::CellPos cell) {
    if (kind == Kind::Press) {
        // With a double-click action set, a single click waits to see
        // whether a second one follows (the front end's timer).
        if (onWaitForDoubleClick && events_->MouseActionSet(twice)) {
            pending_ = Pending{single, cell};
            onWaitForDoubleClick();
        } else {
            Act(single, cell);
        }
    } else if (kind == Kind::DoubleClick) {
        pending_.reset();
        Act(twice, cell);
    }
}

void WindowMouse::DoubleClickTimeOver() {
    if (!pending_) return;
    const Pending p = *pending_;
    pending_.reset();
    Act(p.slot, p.cell);
}

void WindowMouse::Act(MouseSlot slot, display::CellPos cell) {
    MousePicks picks;
    picks.word = display::WordAt(image_, cell, false);
    picks.wordUnderscore = display::WordAt(image_, cell, true);
    picks.url = display::UrlAt(image_, cell, EmulatedRows(), selection_ ? &*selection_ : nullptr);
    picks.bracketed = display::BracketedTextAt(image_, cell);
    switch (events_->MouseAction(slot, picks)) {
    case WindowMouseAction::None: break;
    case WindowMouseAction::Copy: CopyToClipboard(); break;
    case WindowMouseAction::Paste: PasteFrom(platform::ClipboardKind::Clipboard); break;
    case WindowMouseAction::CopyAndPaste:
        CopyToClipboard();
        PasteFrom(platform::ClipboardKind::Clipboard);
        break;
    case WindowMouseAction::PasteSelection: PasteFrom(platform::ClipboardKind::PrimarySelection); break;
    case WindowMouseAction::PopupMenu: events_->MousePopup(picks.url); break;
    case WindowMouseAction::CharacterProperties: events_->MenuChosen(587); break;
    case WindowMouseAction::AdjustPicture:
        if (onAdjustPicture) onAdjustPicture();
        break;
    case WindowMouseAction::OpenUrl: StartUrl(picks.url, opener_, dialogs_); break;
    }
}

bool WindowMouse::Copy(platform::ClipboardKind kind) {
    const std::u16string text = display::CopyText(image_, selection_ ? &*selection_ : nullptr, EmulatedRows());
    if (clipboard_.SetText(kind, text)) return true;
    if (kind == platform::ClipboardKind::Clipboard) dialogs_.Message("Clipboard", "Could not open Clipboard, in use");
    return false;
}

void WindowMouse::CopyToClipboard() {
    if (!Copy(platform::ClipboardKind::Clipboard) || !onCopyPicture) return;
    // The picture goes with the text for a block, or a run within one row.
    if (!selection_) return onCopyPicture({1, 1}, {image_.Columns(), EmulatedRows()});
    const display::Selection& s = *selection_;
    if (s.type == display::BlockType::Column)
        return onCopyPicture({std::min(s.anchor.col, s.end.col), std::min(s.anchor.row, s.end.row)},
                             {std::max(s.anchor.col, s.end.col), std::max(s.anchor.row, s.end.row)});
    const auto spans = Highlight();
    if (spans.size() == 1 && spans[0].last >= spans[0].first)
        onCopyPicture({spans[0].first, spans[0].row}, {spans[0].last, spans[0].row});
}

void WindowMouse::PasteFrom(platform::ClipboardKind kind) {
    if (!events_) return;
    const auto text = clipboard_.Text(kind);
    if (!text) {
        if (kind == platform::ClipboardKind::Clipboard) dialogs_.Message("Clipboard", "Could not open Clipboard, in use");
        return;
    }
    if (!text->empty()) events_->Paste(*text);
}

}  // namespace qw::core
