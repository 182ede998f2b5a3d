#include "core/window_mouse.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/headless/headless_services.h"
#include "platform/headless/memory_clipboard.h"

namespace qw::core {
namespace {

using engine::MouseButton;
using K = WindowMouse::Kind;

// The program's side: what the mouse asked of it.
struct RecordedEvents final : WindowEvents {
    void KeyPressed(const keyboard::KeyEvent&) override {}
    bool CloseRequested() override { return true; }
    void MouseButton(engine::MouseButton b, bool press, int col, int row, engine::MouseModifiers) override {
        buttons.push_back(std::to_string(int(b)) + (press ? "P" : "R") + std::to_string(col) + "," + std::to_string(row));
    }
    bool MouseReported() const override { return reported; }
    WindowMouseAction MouseAction(MouseSlot slot, const MousePicks& p) override {
        slots.push_back(slot);
        picks = p;
        return action;
    }
    void Paste(std::u16string text) override { pasted.push_back(std::move(text)); }
    bool MouseActionSet(MouseSlot slot) const override { return setSlots.count(slot) > 0; }
    bool RightDragAdjustsPicture() const override { return rightDragAdjusts; }

    bool rightDragAdjusts = false;

    std::set<MouseSlot> setSlots;
    bool reported = false;
    WindowMouseAction action = WindowMouseAction::None;
    std::vector<std::string> buttons;
    std::vector<MouseSlot> slots;
    MousePicks picks;
    std::vector<std::u16string> pasted;
};

struct MouseFixture {
    display::DisplayImage image{20, 4};  // three emulated rows and the status line
    platform::MemoryClipboard clipboard;
    platform::QueueDialogs dialogs;
    platform::RecordingUrlOpener opener;
    RecordedEvents events;
    WindowMouse mouse{image, clipboard, dialogs};

    MouseFixture() {
        Write(1, u"ls my_file.txt");
        Write(2, u"see <http://a.b/c>.");
        mouse.Attach(&events);
        mouse.SetUrlOpener(&opener);
    }
    void Write(int row, std::u16string_view text) {
        std::vector<platform::Cell> cells;
        for (char16_t ch : text) cells.push_back({ch, 7});
        image.DrawCells(row, 1, cells.data(), int(cells.size()));
    }
    void Drag(display::CellPos from, display::CellPos to, engine::MouseModifiers mods = {}) {
        mouse.Event(K::Press, MouseButton::Left, from, mods);
        mouse.Event(K::Move, MouseButton::Left, to, mods);
        mouse.Event(K::Release, MouseButton::Left, to, mods);
    }
};

TEST(WindowMouse, DragSelectsAndCopiesToThePrimarySelection) {
    MouseFixture f;
    f.Drag({4, 1}, {3, 2});
    ASSERT_TRUE(f.mouse.Selection());
    EXPECT_EQ(f.mouse.Highlight().size(), 2u);
    EXPECT_EQ(f.clipboard.texts[platform::ClipboardKind::PrimarySelection], u"my_file.txt\r\nsee");
    EXPECT_FALSE(f.clipboard.texts.count(platform::ClipboardKind::Clipboard));  // Alt was not held
    f.mouse.ImageChanged();  // new host text removes it
    EXPECT_FALSE(f.mouse.Selection());

    f.Drag({1, 1}, {2, 1}, {false, false, true});  // with Alt: the clipboard at once
    EXPECT_EQ(f.clipboard.texts[platform::ClipboardKind::Clipboard], u"ls");
    f.Drag({5, 1}, {5, 1});  // a click without movement selects nothing
    EXPECT_FALSE(f.mouse.Selection());
}

TEST(WindowMouse, HostReportsAndShiftKeepsTheMouseLocal) {
    MouseFixture f;
    f.events.reported = true;
    f.Drag({4, 1}, {6, 1});
    EXPECT_EQ(f.events.buttons, (std::vector<std::string>{"0P4,1", "0R6,1"}));
    EXPECT_FALSE(f.mouse.Selection());  // the host's click
    f.events.buttons.clear();
    f.Drag({4, 1}, {6, 1}, {true, false, false});
    EXPECT_TRUE(f.events.buttons.empty());
    EXPECT_TRUE(f.mouse.Selection());
    f.mouse.Event(K::Press, MouseButton::Right, {3, 3}, {});
    EXPECT_TRUE(f.events.slots.empty());  // the host has the right button too
    f.mouse.Event(K::Press, MouseButton::Left, {99, 99}, {});
    EXPECT_EQ(f.events.buttons.back(), "0P20,3");  // clicks outside: the nearest cell
}

TEST(WindowMouse, ClickActions) {
    MouseFixture f;
    f.mouse.Event(K::DoubleClick, MouseButton::Left, {5, 1}, {});
    ASSERT_EQ(f.events.slots.size(), 1u);
    EXPECT_EQ(f.events.slots[0], MouseSlot::LeftDouble);
    EXPECT_EQ(f.events.picks.word, u"my");
    EXPECT_EQ(f.events.picks.wordUnderscore, u"my_file");

    f.events.action = WindowMouseAction::OpenUrl;
    f.mouse.Event(K::Press, MouseButton::Right, {10, 2}, {});
    EXPECT_EQ(f.opener.opened, (std::vector<std::string>{"http://a.b/c"}));
    f.mouse.Event(K::Press, MouseButton::Right, {2, 1}, {});  // "ls" is no URL
    EXPECT_EQ(f.opener.opened.size(), 1u);
    ASSERT_FALSE(f.dialogs.shown.empty());

    f.events.action = WindowMouseAction::PasteSelection;
    f.clipboard.texts[platform::ClipboardKind::PrimarySelection] = u"echo hi\n";
    f.mouse.Event(K::Press, MouseButton::Middle, {1, 1}, {});
    EXPECT_EQ(f.events.pasted, (std::vector<std::u16string>{u"echo hi\n"}));
}

TEST(WindowMouse, ClipboardInUse) {
    MouseFixture f;
    f.clipboard.available = false;
    const size_t before = f.dialogs.shown.size();
    f.mouse.CopyToClipboard();
    f.mouse.PasteFrom(platform::ClipboardKind::Clipboard);
    EXPECT_EQ(f.dialogs.shown.size(), before + 2);
    EXPECT_TRUE(f.events.pasted.empty());
    f.clipboard.available = true;
    f.mouse.CopyToClipboard();  // nothing selected: the whole screen
    EXPECT_EQ(f.clipboard.texts[platform::ClipboardKind::Clipboard].substr(0, 22), u"ls my_file.txt      \r\n");
}

}  // namespace
}  // namespace qw::core

namespace qw::core {
namespace {

TEST(WindowMouse, ASingleClickWaitsOnlyWhenADoubleClickActionIsSet) {
    MouseFixture f;
    int waits = 0;
    f.mouse.onWaitForDoubleClick = [&] { ++waits; };
    // No double-click action: the right click acts at once.
    f.mouse.Event(K::Press, MouseButton::Right, {2, 1}, {});
    EXPECT_EQ(f.events.slots, std::vector<MouseSlot>{MouseSlot::RightClick});
    EXPECT_EQ(waits, 0);
    // With one: it waits; a second click makes it the double click alone.
    f.events.slots.clear();
    f.events.setSlots = {MouseSlot::RightDouble, MouseSlot::MiddleDouble};
    f.mouse.Event(K::Press, MouseButton::Right, {2, 1}, {});
    EXPECT_TRUE(f.events.slots.empty());
    f.mouse.Event(K::DoubleClick, MouseButton::Right, {2, 1}, {});
    f.mouse.DoubleClickTimeOver();  // the timer of the first click
    EXPECT_EQ(f.events.slots, std::vector<MouseSlot>{MouseSlot::RightDouble});
    // No second click: the single click acts when the time is over.
    f.events.slots.clear();
    f.mouse.Event(K::Press, MouseButton::Middle, {3, 1}, {});
    EXPECT_TRUE(f.events.slots.empty());
    f.mouse.DoubleClickTimeOver();
    EXPECT_EQ(f.events.slots, std::vector<MouseSlot>{MouseSlot::MiddleClick});
    EXPECT_EQ(waits, 2);
    // A host that reads the mouse gets the click at once, and no action runs.
    f.events.slots.clear();
    f.events.reported = true;
    f.mouse.Event(K::Press, MouseButton::Right, {2, 1}, {});
    EXPECT_TRUE(f.events.slots.empty());
    EXPECT_EQ(waits, 2);
}

}  // namespace
}  // namespace qw::core

namespace qw::core {
namespace {

TEST(WindowMouse, ACopyCarriesThePictureOfABlockOrOneRow) {
    MouseFixture f;
    std::vector<std::pair<display::CellPos, display::CellPos>> pictures;
    f.mouse.onCopyPicture = [&](display::CellPos a, display::CellPos b) { pictures.emplace_back(a, b); };
    f.mouse.CopyToClipboard();  // nothing selected: the whole screen
    f.mouse.SetBlockType(display::BlockType::Column);
    f.Drag({5, 2}, {2, 1});
    f.mouse.CopyToClipboard();
    f.mouse.SetBlockType(display::BlockType::Stream);
    f.Drag({4, 1}, {3, 2});  // two rows of a stream: text only
    f.mouse.CopyToClipboard();
    f.Drag({4, 1}, {8, 1});  // within one row: to its last non-blank
    f.mouse.CopyToClipboard();
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_EQ(pictures[0].first, (display::CellPos{1, 1}));
    EXPECT_EQ(pictures[0].second, (display::CellPos{20, 3}));
    EXPECT_EQ(pictures[1].first, (display::CellPos{2, 1}));
    EXPECT_EQ(pictures[1].second, (display::CellPos{5, 2}));
    EXPECT_EQ(pictures[2].first, (display::CellPos{4, 1}));
    EXPECT_EQ(pictures[2].second, (display::CellPos{8, 1}));
}

}  // namespace
}  // namespace qw::core

namespace qw::core {
namespace {

// The picture is adjusted by a click with that action, and by moving with
// the right button held when that is the right click's action; the left
// button's drag stays the selection's, and a host that reads the mouse keeps it.
TEST(WindowMouse, AdjustingThePictureFollowsTheRightButton) {
    MouseFixture f;
    int adjusted = 0;
    f.mouse.onAdjustPicture = [&] { ++adjusted; };
    f.events.action = WindowMouseAction::AdjustPicture;
    f.mouse.Event(K::Press, MouseButton::Right, {2, 1}, {});
    EXPECT_EQ(adjusted, 1);

    f.events.action = WindowMouseAction::None;
    f.mouse.Event(K::Move, MouseButton::Right, {3, 1}, {});
    EXPECT_EQ(adjusted, 1);  // the right click does something else
    f.events.rightDragAdjusts = true;
    f.mouse.Event(K::Move, MouseButton::Right, {4, 2}, {});
    f.mouse.Event(K::Move, MouseButton::Right, {5, 2}, {});
    EXPECT_EQ(adjusted, 3);
    f.Drag({1, 1}, {3, 1});
    EXPECT_EQ(adjusted, 3);
    EXPECT_TRUE(f.mouse.Selection());
    f.events.reported = true;
    f.mouse.Event(K::Move, MouseButton::Right, {6, 2}, {});
    EXPECT_EQ(adjusted, 3);
}

}  // namespace
}  // namespace qw::core
