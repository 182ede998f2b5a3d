// The window's mouse and clipboard on a real X server (Xvfb). The clipboard,
// read and filled by xclip: a copy is offered as UTF-8, as the 8-bit
// ISO-8859-1 text of X11's STRING and as the DOS console's code page, with
// the desktop's LF line ends; text another program put there is read back
// with CR LF. The right button dragged by xdotool adjusts the picture.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "settings/settings_record.h"

#include "platform/qt/qt_window.h"
#include "support/peers.h"
#include "../support/qt_offscreen.h"

QW_QT_LEAK_SUPPRESSIONS

namespace qw::e2e {
namespace {

using platform::ClipboardKind;

struct MouseWindow : ::testing::Test {
    TempDir dir;
    Peer xvfb;
    std::unique_ptr<platform::qt::TerminalWindowApp> win;

    void SetUp() override {
        for (const char* p : {"Xvfb", "xclip", "xdotool"})
            if (FindProgram(p).empty()) GTEST_SKIP() << p << " is not installed (packages xvfb, xclip, xdotool)";
        std::string display;
        ASSERT_TRUE(StartXServer(xvfb, dir.File("xvfb.log"), display, "640x480x24")) << "Xvfb did not start";
        setenv("DISPLAY", display.c_str(), 1);
        unsetenv("QT_QPA_PLATFORM");
        unsetenv("WAYLAND_DISPLAY");
        std::string error;
        static int argc = 1;
        static char name[] = "quillwin";
        static char* argv[] = {name, nullptr};
        win = platform::qt::TerminalWindowApp::Create(argc, argv, display::DisplaySettings{}, error);
        ASSERT_TRUE(win) << error;
    }

    // The window's events for `ms`, or until `done`.
    void PumpFor(int ms, const std::function<bool()>& done = {}) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!(done && done()) && std::chrono::steady_clock::now() < end) {
            win->Pump().PumpPending();
            win->Pump().WaitForEvents(10);
        }
    }

    // What xclip reads for `target` while the window's events are pumped
    // (the window answers the request itself).
    std::string Read(const std::string& selection, const std::string& target) {
        const std::string out = dir.File("out");
        std::remove(out.c_str());
        Peer xclip;
        if (!xclip.Start({"xclip", "-o", "-selection", selection, "-t", target}, out)) return "(xclip did not start)";
        PumpFor(10000, [&] { return !xclip.Running(); });
        std::ifstream in(out, std::ios::binary);
        std::stringstream got;
        got << in.rdbuf();
        return got.str();
    }
};

TEST_F(MouseWindow, ACopyIsOfferedInEachForm) {
    platform::Clipboard* cb = win->DesktopClipboard();
    ASSERT_TRUE(cb);
    ASSERT_TRUE(cb->SetText(ClipboardKind::Clipboard, u"caf\u00e9 \u0416 \u2500\r\nrow 2"));
    struct Case {
        const char* target;
        std::string bytes;
    } cases[] = {
        {"UTF8_STRING", "caf\xC3\xA9 \xD0\x96 \xE2\x94\x80\nrow 2"},
        {"text/plain;charset=utf-8", "caf\xC3\xA9 \xD0\x96 \xE2\x94\x80\nrow 2"},
        {"STRING", "caf\xE9 ? ?\nrow 2"},
        {"text/plain;charset=ISO-8859-1", "caf\xE9 ? ?\nrow 2"},
        {"text/plain;charset=IBM437", "caf\x82 ? \xC4\nrow 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(Read("clipboard", c.target), c.bytes);
    }
    // The primary selection, which a drag fills, is offered the same way.
    ASSERT_TRUE(cb->SetText(ClipboardKind::PrimarySelection, u"\u00e0 b"));
    EXPECT_EQ(Read("primary", "STRING"), "\xE0 b");
    EXPECT_EQ(Read("primary", "UTF8_STRING"), "\xC3\xA0 b");
}

TEST_F(MouseWindow, AnotherProgramsTextIsReadWithCrLf) {
    ASSERT_EQ(Shell("printf 'one\\ntwo\\r\\nthree\\n' | xclip -i -selection clipboard"), 0);
    // The window learns that another program owns the clipboard from an X
    // event: until it has read it, it may still answer with its own copy.
    std::optional<std::u16string> text;
    for (int i = 0; i < 40; ++i) {
        PumpFor(50);
        text = win->DesktopClipboard()->Text(ClipboardKind::Clipboard);
        if (text && *text == u"one\r\ntwo\r\nthree\r\n") break;
    }
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, u"one\r\ntwo\r\nthree\r\n");
}

// The program's side for the drag: the right click's action is to adjust
// the picture; the host does not read the mouse.
struct AdjustingEvents final : core::WindowEvents {
    void KeyPressed(const keyboard::KeyEvent&) override {}
    bool CloseRequested() override { return true; }
    void MouseButton(engine::MouseButton, bool, int, int, engine::MouseModifiers) override {}
    bool MouseReported() const override { return false; }
    core::WindowMouseAction MouseAction(core::MouseSlot, const core::MousePicks&) override {
        return core::WindowMouseAction::None;
    }
    bool RightDragAdjustsPicture() const override { return true; }
    void Paste(std::u16string) override {}
};

// Contrast follows the pointer across the window, brightness down it.
TEST_F(MouseWindow, DraggingTheRightButtonAdjustsThePicture) {
    AdjustingEvents events;
    win->Attach(events);
    const std::string id = std::to_string(win->NativeWindowId());
    PumpFor(300);
    ASSERT_EQ(Shell("xdotool windowactivate --sync " + id + " 2>/dev/null || xdotool windowfocus --sync " + id), 0);
    const std::string geometry = dir.File("geometry");
    ASSERT_EQ(Shell("xdotool getwindowgeometry --shell " + id + " > " + geometry), 0);
    int width = 0, height = 0;
    std::ifstream in(geometry);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("WIDTH=", 0) == 0) width = std::stoi(line.substr(6));
        if (line.rfind("HEIGHT=", 0) == 0) height = std::stoi(line.substr(7));
    }
    ASSERT_GT(width, 100);
    ASSERT_GT(height, 100);
    auto at = [&](int x, int y) { return std::to_string(x) + " " + std::to_string(y); };
    ASSERT_EQ(Shell("xdotool mousemove --window " + id + " " + at(width / 8, height / 2) + " mousedown 3 sleep 0.1" +
                    " mousemove --window " + id + " " + at(width / 4, height / 2) + " sleep 0.1" + " mousemove --window " +
                    id + " " + at(width / 2, height * 3 / 4) + " sleep 0.1 mouseup 3"),
              0);
    PumpFor(500);
    settings::Record rec = settings::Defaults();
    win->StoreSettings(rec);
    // Half way across; three quarters down the window, which is somewhat
    // less of the terminal area below the menu bar.
    EXPECT_NEAR(settings::Get(rec, settings::kPictureContrast), 500, 30);
    EXPECT_NEAR(settings::Get(rec, settings::kPictureBrightness), 500, 100);
}

}  // namespace
}  // namespace qw::e2e
