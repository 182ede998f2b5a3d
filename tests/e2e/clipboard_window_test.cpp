// The window's clipboard on a real X server (Xvfb), read and filled by
// xclip: a copy is offered as UTF-8, as the 8-bit ISO-8859-1 text of X11's
// STRING and as the DOS console's code page, with the desktop's LF line
// ends; text another program put there is read back with CR LF.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "platform/qt/qt_window.h"
#include "support/peers.h"

// The font configuration and message bus libraries keep caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }

namespace qw::e2e {
namespace {

using platform::ClipboardKind;

struct ClipboardWindow : ::testing::Test {
    TempDir dir;
    Peer xvfb;
    std::unique_ptr<platform::qt::TerminalWindowApp> win;

    void SetUp() override {
        for (const char* p : {"Xvfb", "xclip"})
            if (FindProgram(p).empty()) GTEST_SKIP() << p << " is not installed (packages xvfb, xclip)";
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

    // What xclip reads for `target` while the window's events are pumped
    // (the window answers the request itself).
    std::string Read(const std::string& selection, const std::string& target) {
        const std::string out = dir.File("out");
        std::remove(out.c_str());
        Peer xclip;
        if (!xclip.Start({"xclip", "-o", "-selection", selection, "-t", target}, out)) return "(xclip did not start)";
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (xclip.Running() && std::chrono::steady_clock::now() < end) {
            win->Pump().PumpPending();
            win->Pump().WaitForEvents(10);
        }
        std::ifstream in(out, std::ios::binary);
        std::stringstream got;
        got << in.rdbuf();
        return got.str();
    }
};

TEST_F(ClipboardWindow, ACopyIsOfferedInEachForm) {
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

TEST_F(ClipboardWindow, AnotherProgramsTextIsReadWithCrLf) {
    ASSERT_EQ(Shell("printf 'one\\ntwo\\r\\nthree\\n' | xclip -i -selection clipboard"), 0);
    const auto text = win->DesktopClipboard()->Text(ClipboardKind::Clipboard);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, u"one\r\ntwo\r\nthree\r\n");
}

}  // namespace
}  // namespace qw::e2e
