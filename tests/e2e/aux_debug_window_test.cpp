// The "AUX Debug" text window of the Qt front end on a private X server.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>

#include "display/display_settings.h"
#include "platform/event_pump.h"
#include "platform/qt/qt_window.h"
#include "support/peers.h"
#include "../support/qt_offscreen.h"

using namespace qw;
using namespace qw::e2e;

QW_QT_LEAK_SUPPRESSIONS

namespace {

void PumpFor(platform::EventPump& pump, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        pump.PumpPending();
        pump.WaitForEvents(10);
    }
}

TEST(AuxDebugWindow, LinesOpenAWindowOfItsOwn) {
    for (const char* p : {"Xvfb", "xdotool"})
        if (FindProgram(p).empty()) GTEST_SKIP() << p << " is not installed (packages xvfb and xdotool)";
    TempDir dir;
    Peer xvfb;
    std::string display;
    ASSERT_TRUE(StartXServer(xvfb, dir.File("xvfb.log"), display)) << "Xvfb did not start";
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("WAYLAND_DISPLAY");
    std::string error;
    int argc = 1;
    char name[] = "quillwin";
    char* argv[] = {name, nullptr};
    auto win = platform::qt::TerminalWindowApp::Create(argc, argv, display::DisplaySettings{}, error);
    ASSERT_TRUE(win) << error;
    const std::string search = "xdotool search --sync --onlyvisible --name '^AUX Debug$' > '" + dir.File("ids") + "'";
    EXPECT_NE(Shell("xdotool search --onlyvisible --name '^AUX Debug$' > /dev/null"), 0) << "no window before a line";
    win->AppendTextWindow("AUX Debug", "Into 2-way AUX mode\r\n");
    win->AppendTextWindow("AUX Debug", ">>> label[0D]\r\n");
    PumpFor(win->Pump(), 300);
    EXPECT_EQ(Shell("timeout 10 " + search), 0);
}

}  // namespace
