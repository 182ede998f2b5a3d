// Keystrokes through the keyboard to a real program: key events (as the
// window reports them) are translated, dispatched and sent; `od` records the
// bytes that arrive.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "../keyboard/vt220_keys.h"
#include "keyboard/key_dispatch.h"
#include "support/peers.h"

namespace qw::keyboard {
namespace {

using Bytes = std::vector<uint8_t>;

// od reading a FIFO; what it prints is parsed back into bytes.
struct OdRecorder {
    e2e::TempDir dir;
    e2e::Peer od;
    int fd = -1;

    bool Start() {
        const std::string fifo = dir.File("keys.fifo");
        if (mkfifo(fifo.c_str(), 0600) != 0) return false;
        if (!od.Start({"sh", "-c", "exec od -An -tx1 -v < '" + fifo + "'"}, dir.File("od.txt")))
            return false;
        // Wait (bounded) for od to open its end; a writer alone would block.
        for (int i = 0; i < 500 && fd < 0; ++i) {
            fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (fd < 0) return false;
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return true;
    }
    bool Write(std::span<const uint8_t> b) {
        return fd >= 0 && write(fd, b.data(), b.size()) == static_cast<ssize_t>(b.size());
    }
    // Closes the FIFO, waits for od to finish and returns what it received.
    Bytes Finish() {
        close(fd);
        fd = -1;
        for (int i = 0; i < 500 && od.Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(dir.File("od.txt"));
        Bytes out;
        std::string hex;
        while (in >> hex) out.push_back(static_cast<uint8_t>(std::stoi(hex, nullptr, 16)));
        return out;
    }
};

// X11 keycodes and keysyms of the keys typed.
KeyEvent Press(uint32_t scan, uint32_t ks, std::string text, bool numLock = false) {
    KeyEvent e;
    e.scanCode = scan;
    e.keysym = ks;
    e.text = std::move(text);
    e.numLock = numLock;
    return e;
}

TEST(KeyboardE2e, TypedKeysArriveAsTheTerminalSequences) {
    if (e2e::FindProgram("od").empty()) GTEST_SKIP() << "od (coreutils) is not installed";
    OdRecorder rec;
    ASSERT_TRUE(rec.Start());

    KeyboardState kb;
    KeyTranslator tr;
    TerminalKeys terminal{testing::Vt220Keys(), false, 127};
    kb.services.terminal = [&] { return terminal; };
    kb.services.send = [&](std::span<const uint8_t> b) { return rec.Write(b); };
    ASSERT_TRUE(Define(kb.map, 316, Bytes{'e', 'c', 'h', 'o', ' ', 'h', 'i', '|'}, true, KeyLayer::kUser));

    auto type = [&](const KeyEvent& e) {
        TranslateKeyEvent(tr, e);
        PumpKeyWords(kb, tr, true);
        for (int i = 0; i < 100 && TransmitKeys(kb); ++i) {
        }
    };
    using namespace keysym;
    type(Press(46, 'l', "l"));
    type(Press(39, 's', "s"));
    type(Press(36, kReturn, "\r"));
    type(Press(111, kUp, ""));                  // cursor keys in normal mode
    terminal.applicationCursorKeys = true;      // the host's ESC [ ? 1 h
    type(Press(111, kUp, ""));
    type(Press(67, kF1, ""));
    type(Press(80, kKpUp, ""));                 // keypad 8, Num Lock off
    type(Press(80, kKp0 + 8, "8", true));       // keypad 8, Num Lock on
    type(Press(104, kKpEnter, "\r"));           // keypad Enter
    type(Press(22, kBackSpace, "\b"));          // BACKSPACE 127
    type(Press(68, kF1 + 1, ""));               // F2: the user's definition
    {
        KeyEvent e = Press(11, '2', "");
        e.ctrl = true;
        type(e);  // Ctrl-2: one NUL
    }

    const Bytes expected = {'l', 's', '\r', 0x1B, '[', 'A', 0x1B, 'O', 'A', 0x1B, 'O', 'P', 0x1B, 'O', 'A',
                            '8', '\r', 0x7F, 'e', 'c', 'h', 'o', ' ', 'h', 'i', '\r', 0x00};
    EXPECT_EQ(rec.Finish(), expected);
}

}  // namespace
}  // namespace qw::keyboard
