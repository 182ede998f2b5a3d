#pragma once
// The mouse in the terminal window, apart from the toolkit: reports to the
// host, the selection drawn over the display image, the click actions, and
// the desktop's copy and paste conventions (select to copy to the primary
// selection, the middle button to paste it, Ctrl-Shift-C/V and Shift-Insert
// for the clipboard). The front end hands it button events in 1-based cells
// and repaints when told.
#include <functional>
#include <optional>

#include "core/services.h"
#include "display/screen_text.h"
#include "platform/clipboard.h"
#include "platform/dialogs.h"

namespace qw::core {

// Start URL: the text under the mouse, taken literally, goes to the desktop's
// opener when it is a web or mail address; otherwise, or when the opener
// fails, the user is told.
void StartUrl(std::u16string_view text, platform::UrlOpener* opener, platform::Dialogs& dialogs);

class WindowMouse {
public:
    WindowMouse(const display::DisplayImage& image, platform::Clipboard& clipboard, platform::Dialogs& dialogs)
        : image_(image), clipboard_(clipboard), dialogs_(dialogs) {}

    void Attach(WindowEvents* events) { events_ = events; }
    void SetUrlOpener(platform::UrlOpener* opener) { opener_ = opener; }
    void SetBlockType(display::BlockType type) { blockType_ = type; }

    enum class Kind { Press, Release, DoubleClick, Move };
    // A mouse event at a cell (clamped to the emulated rows and the columns).
    // A move names the button held: the left one drags the selection.
    void Event(Kind kind, engine::MouseButton button, display::CellPos cell, engine::MouseModifiers mods);

    // The wheel turned by `notches` (up is positive).
    void Wheel(int notches, bool alt, bool atTop) {
        if (events_) events_->Wheel(notches, alt, atTop);
    }

    // The keyboard's copy and paste: Ctrl-Shift-C, Ctrl-Shift-V, Shift-Insert.
    void CopyToClipboard();
    void PasteFrom(platform::ClipboardKind kind);

    // After a copy to the clipboard: the cells (1-based, inclusive) whose
    // picture goes with the text, shown without the highlight.
    std::function<void(display::CellPos topLeft, display::CellPos bottomRight)> onCopyPicture;

    // The double-click time after a right or middle click has passed: the
    // click that waited for it acts now.
    void DoubleClickTimeOver();
    // Set by a front end with a timer: asked to call DoubleClickTimeOver
    // after the system's double-click time. Unset: single clicks act at once.
    std::function<void()> onWaitForDoubleClick;

    // Asked to set the background picture's contrast and brightness from
    // where the pointer is: a click whose action is to adjust the picture,
    // or a move with the right button held when that is the right click's.
    std::function<void()> onAdjustPicture;

    // The display image changed: a selection on it no longer shows its text.
    void ImageChanged();

    const std::optional<display::Selection>& Selection() const { return selection_; }
    // Where the last button event was.
    display::CellPos LastCell() const { return lastCell_; }
    // What the highlight covers, for painting by inversion.
    std::vector<display::RowSpan> Highlight() const;

    // The highlight changed: the front end repaints.
    std::function<void()> onHighlightChanged;

private:
    int EmulatedRows() const { return std::max(1, image_.Rows() - 1); }
    display::CellPos Clamp(display::CellPos cell) const;
    void Clear();
    void Act(MouseSlot slot, display::CellPos cell);
    void Click(Kind kind, MouseSlot single, MouseSlot twice, display::CellPos cell);
    struct Pending {
        MouseSlot slot;
        display::CellPos cell;
    };
    std::optional<Pending> pending_;
    bool Copy(platform::ClipboardKind kind);

    const display::DisplayImage& image_;
    platform::Clipboard& clipboard_;
    platform::Dialogs& dialogs_;
    WindowEvents* events_ = nullptr;
    platform::UrlOpener* opener_ = nullptr;
    display::BlockType blockType_ = display::BlockType::Stream;
    std::optional<display::Selection> selection_;
    bool selecting_ = false;
    display::CellPos lastCell_;
};

}  // namespace qw::core
