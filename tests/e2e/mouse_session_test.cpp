// The mouse and the clipboard through the whole program on a local program:
// the host paints the screen, the window's mouse acts on the program's
// display image, and the local program records every byte it receives.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "core/window_mouse.h"
#include "display/display_image.h"
#include "host_session.h"
#include "platform/headless/memory_clipboard.h"

namespace qw::e2e {
namespace {

using engine::MouseButton;
using K = core::WindowMouse::Kind;

struct Image {
    display::DisplayImage image{80, 25};
};

// The host waits for one byte, shows `paint` (a printf format), then
// records `count` bytes.
struct MouseSession : Image, HostSession {
    platform::MemoryClipboard clipboard;
    platform::RecordingUrlOpener opener;
    core::WindowMouse mouse{image, clipboard, dialogs};

    explicit MouseSession(size_t count)
        : HostSession("stty raw -echo; head -c 1 >/dev/null; printf \"$(cat paint)ready\\r\\n\"; head -c " +
                          std::to_string(count) + " | od -An -tx1 -v > got; echo finished",
                      &image) {
        mouse.Attach(&app->Events());
        mouse.SetUrlOpener(&opener);
    }
    // Shows the paint once the program is set up.
    bool Paint(const std::string& paint) {
        std::ofstream(dir.File("paint")) << paint;
        app->Spine().QueueString("g");
        return RunUntil([&] { return ScreenHas("ready"); });
    }
    // What the host received, as hex bytes ("d0 9f ...").
    std::string Received() {
        if (!RunUntil([&] { return ScreenHas("finished"); })) return "(nothing arrived)";
        std::ifstream in(dir.File("got"));
        std::string out, byte;
        while (in >> byte) out += (out.empty() ? "" : " ") + byte;
        return out;
    }
    settings::Record& Rec() { return app->Settings().record; }
};

struct Case {
    const char* name;
    std::function<void(MouseSession&)> setUp;  // before the host paints
    std::string paint;
    std::function<void(MouseSession&)> act;
    std::string received;
};

void Utf8(MouseSession& s) { s.app->Interpreter().Execute("CHARSET UTF8"); }

void PasteCyrillic(MouseSession& s) {
    s.clipboard.texts[platform::ClipboardKind::Clipboard] = u"\u0416\u00e9\r\n";
    s.mouse.PasteFrom(platform::ClipboardKind::Clipboard);
}

TEST(MouseSession, ClicksAndPastesReachTheHostAsTheirBytes) {
    const Case cases[] = {
        // The default double-click sends the word with "_" and CR, in the
        // host's character set: UTF-8 here, not the low byte of each letter.
        {"word in the host character set", Utf8, "ls \xD0\x9F\xD1\x80\xD0\xB8_1 x\\r\\n",
         [](MouseSession& s) { s.mouse.Event(K::DoubleClick, MouseButton::Left, {5, 1}, {}); },
         "d0 9f d1 80 d0 b8 5f 31 0d"},
        // The clipboard's Unicode text, and with the paste option off its
        // 8-bit text, where what the ANSI code page lacks is "?".
        {"paste of the Unicode text", Utf8, "", PasteCyrillic, "d0 96 c3 a9 0d"},
        {"paste of the 8-bit text",
         [](MouseSession& s) {
             Utf8(s);
             settings::Set(s.Rec(), settings::kPasteOption, false);
         },
         "", PasteCyrillic, "3f c3 a9 0d"},
        // Button-event reports on a screen wider than a byte can count: a
        // click beyond column 223 sends nothing, one at 223 its report.
        {"reports within one byte", [](MouseSession& s) { s.app->Events().RoomChanged(250, 24); }, "\\033[?1000h",
         [](MouseSession& s) {
             for (int col : {230, 223}) {
                 s.mouse.Event(K::Press, MouseButton::Left, {col, 1}, {});
                 s.mouse.Event(K::Release, MouseButton::Left, {col, 1}, {});
             }
         },
         "1b 5b 4d 20 ff 21 1b 5b 4d 23 ff 21"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MouseSession s((c.received.size() + 1) / 3);
        c.setUp(s);
        ASSERT_TRUE(s.Paint(c.paint));
        c.act(s);
        EXPECT_EQ(s.Received(), c.received);
    }
}

// Start URL opens the text under the click literally with the desktop's
// opener: no command runs, nothing is substituted, nothing reaches the host.
TEST(MouseSession, StartUrlHandsTheTextToTheOpenerAsIs) {
    MouseSession s(1);
    ASSERT_TRUE(s.Paint("see <http://h.example/$(id)?u=%%QUL_PASSWORD%%> now\\r\\n"));
    settings::Set(s.Rec(), settings::kMouseRightClick, uint8_t(6));
    s.mouse.Event(K::Press, MouseButton::Right, {12, 1}, {});
    EXPECT_EQ(s.opener.opened, std::vector<std::string>{"http://h.example/$(id)?u=%QUL_PASSWORD%"});
    EXPECT_EQ(s.app->Spine().State().pendingCommand, "");
    s.mouse.Event(K::Press, MouseButton::Right, {2, 1}, {});  // "see" is no address
    EXPECT_EQ(s.opener.opened.size(), 1u);
    s.app->Spine().QueueString("!");
    EXPECT_EQ(s.Received(), "21");  // the first byte the host saw is the one sent after
}

}  // namespace
}  // namespace qw::e2e
