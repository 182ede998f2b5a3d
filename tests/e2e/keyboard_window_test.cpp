// Keys typed into the real window (xdotool on Xvfb) reach a local program
// on a pseudo-terminal as the terminal type's sequences: the program (od
// behind head) records every byte it receives. Halfway it puts the cursor
// keys in application mode (ESC [ ? 1 h), which the engine reads.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "../keyboard/vt220_keys.h"
#include "comm_session.h"
#include "engine/interpreter.h"
#include "engine/screen_buffer.h"
#include "keyboard/key_dispatch.h"
#include "platform/headless/headless_display.h"
#include "platform/qt/qt_window.h"
#include "support/peers.h"
#include "../support/qt_offscreen.h"

QW_QT_LEAK_SUPPRESSIONS

namespace qw::e2e {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadOd(const std::string& path) {
    std::ifstream in(path);
    Bytes out;
    std::string hex;
    while (in >> hex) out.push_back(static_cast<uint8_t>(std::stoi(hex, nullptr, 16)));
    return out;
}

TEST(KeyboardWindowE2e, TypedKeysReachTheHostAsTerminalSequences) {
    for (const char* p : {"Xvfb", "xdotool", "od", "head", "stty"})
        if (FindProgram(p).empty()) GTEST_SKIP() << p << " is not installed (packages xvfb, xdotool, coreutils)";
    TempDir dir;
    Peer xvfb;
    std::string display;
    ASSERT_TRUE(StartXServer(xvfb, dir.File("xvfb.log"), display, "1024x768x24")) << "Xvfb did not start";
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("WAYLAND_DISPLAY");

    std::string error;
    int argc = 1;
    char name[] = "quillwin";
    char* argv[] = {name, nullptr};
    auto win = platform::qt::TerminalWindowApp::Create(argc, argv, display::DisplaySettings{}, error);
    ASSERT_TRUE(win) << error;

    const Bytes expected = {
        'l', 's', '\r',                     // plain keys
        0x1B, '[', 'A', 0x1B, '[', 'D',     // Up, Left in normal mode
        0x1B, 'O', 'A', 0x1B, 'O', 'C',     // Up, Right after the host's ESC [ ? 1 h
        0x1B, 'O', 'P', 0x1B, '[', '1', '8', '~',  // F1, F7
        0x1B, 'O', 'B', '\r',               // keypad 2 and keypad Enter, Num Lock off
        '8', '\r',                          // keypad 8 and keypad Enter, Num Lock on
        'e', 'c', 'h', 'o', ' ', 'h', 'i', '\r',  // F2: a user definition
        0x7F,                               // Backspace with BACKSPACE 127
        0x00,                               // Ctrl-2: one NUL
    };
    const std::string out = dir.File("received.txt");
    CommSession s;
    s.c.settings.kind = comm::kKindLocalProgram;
    const std::string first = dir.File("first"), rest = dir.File("rest");
    s.c.settings.localCommand = "stty raw -echo; echo ready; head -c 9 > '" + first +
                                "'; printf '\\033[?1h'; head -c " + std::to_string(expected.size() - 9) +
                                " > '" + rest + "'; cat '" + first + "' '" + rest + "' | od -An -tx1 -v > '" +
                                out + "'; echo finished";
    s.c.settings.lineDropPolicy = comm::kDropStay;
    comm::ApproveLocalProgram(s.c, s.c.settings.localCommand);
    ASSERT_EQ(comm::OpenConnection(s.c, true), comm::kOpened) << s.c.traceText;
    ASSERT_TRUE(s.WaitFor("ready")) << s.transcript;

    keyboard::KeyboardState kb;
    keyboard::KeyTranslator tr;
    // The host's output goes through the engine, which owns the cursor-keys mode.
    platform::HeadlessDisplay screenImage;
    engine::Screen screen;
    screen.sink = &screenImage;
    ASSERT_TRUE(engine::InitScreenMemory(screen, 0, 24));
    engine::Interpreter engine;
    engine::InitInterpreter(engine, screen, nullptr, nullptr, nullptr);
    size_t interpreted = 0;
    auto interpretHostOutput = [&] {
        for (; interpreted < s.transcript.size(); ++interpreted)
            engine::InterpretByte(engine, static_cast<uint8_t>(s.transcript[interpreted]));
    };
    keyboard::TerminalKeys terminal{keyboard::testing::Vt220Keys(), false, 127};
    size_t sent = 0;
    kb.services.terminal = [&] { return terminal; };
    kb.services.send = [&](std::span<const uint8_t> b) {
        sent += b.size();
        return comm::SendRaw(s.c, b.data(), b.size());
    };
    ASSERT_TRUE(keyboard::Define(kb.map, 316, Bytes{'e', 'c', 'h', 'o', ' ', 'h', 'i', '|'}, true,
                                 keyboard::KeyLayer::kUser));
    win->onKey = [&](const keyboard::KeyEvent& k, bool press) {
        if (press) keyboard::TranslateKeyEvent(tr, k);
    };
    // The main loop's turns: window events, the key pump, the transmit step, the link.
    auto turnsUntilSent = [&](size_t count) {
        for (int i = 0; i < 500 && sent < count; ++i) {
            win->Pump().PumpPending();
            keyboard::PumpKeyWords(kb, tr, true);
            while (keyboard::TransmitKeys(kb)) {
            }
            s.Turn(5);
        }
        return sent;
    };
    const std::string id = std::to_string(win->NativeWindowId());
    auto xdotool = [&](const std::string& keys) {
        return Shell("xdotool windowfocus --sync " + id + " key --delay 20 " + keys);
    };
    for (int i = 0; i < 20; ++i) {
        win->Pump().PumpPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(xdotool("l s Return Up Left"), 0);
    ASSERT_EQ(turnsUntilSent(9), 9u);
    ASSERT_TRUE(s.WaitFor("\x1b[?1h")) << s.transcript;
    interpretHostOutput();
    terminal.applicationCursorKeys = engine.cursorKeysApplication;
    ASSERT_TRUE(terminal.applicationCursorKeys);
    ASSERT_EQ(xdotool("Up Right F1 F7 KP_Down KP_Enter"), 0);
    ASSERT_EQ(turnsUntilSent(27), 27u);
    ASSERT_EQ(xdotool("Num_Lock"), 0);
    ASSERT_EQ(xdotool("KP_8 KP_Enter Num_Lock F2 BackSpace ctrl+2"), 0);
    turnsUntilSent(expected.size());
    ASSERT_TRUE(s.WaitFor("finished")) << s.transcript;
    EXPECT_EQ(ReadOd(out), expected);
}

}  // namespace
}  // namespace qw::e2e
