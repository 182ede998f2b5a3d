// A host that writes UTF-8 in a UTF-8 session and 8-bit text in a CP437
// session: the program's screen, fed from the real receive ring, shows the
// characters the host meant.
#include <gtest/gtest.h>

#include <chrono>

#include "settings/charset_settings.h"
#include "charset/charset_state.h"
#include "comm_session.h"
#include "core/engine_screen.h"
#include "core/windowless_port.h"
#include "platform/headless/headless_display.h"
#include "platform/headless/headless_services.h"

namespace qw::e2e {
namespace {

std::string ScreenOfHost(const std::string& charsetName, const std::string& command, const std::string& until) {
    CommSession s;
    settings::Record record = settings::Defaults();
    charset::CharsetState charsets;
    EXPECT_TRUE(charset::ApplyCharsetCommand(record, charsets, charsetName, charset::CharsetTarget::Screen));
    platform::HeadlessDisplay display;
    platform::QueueDialogs dialogs;
    core::WindowlessPort window(s.pump, dialogs);
    core::EngineScreen screen(s.c, record, core::TickClock(platform::SystemClock()), display, window);
    screen.charsets = &charsets;
    EXPECT_TRUE(screen.InitMemory(0, 0));

    s.c.settings.kind = comm::kKindLocalProgram;
    s.c.settings.localCommand = command;
    s.c.settings.lineDropPolicy = comm::kDropStay;
    comm::ApproveLocalProgram(s.c, command);
    EXPECT_EQ(comm::OpenConnection(s.c, true), comm::kOpened) << s.c.traceText;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (screen.RowText(1).find(until) == std::string::npos && std::chrono::steady_clock::now() < end) {
        s.pump.WaitForEvents(20);
        s.pump.PumpPending();
        comm::PollConnection(s.c);
        screen.ReceiveLoop();
    }
    comm::CloseConnection(s.c);
    return screen.RowText(1);
}

TEST(CharsetSessionE2E, Utf8Session) {
    // é, the euro sign, an em dash, then a cut-off character before a colour change.
    EXPECT_EQ(ScreenOfHost("UTF8", "printf 'caf\\303\\251 \\342\\202\\254 a\\342\\200\\224b \\303\\033[1mX end'", "end"),
              "café € a—b �X end");
}

TEST(CharsetSessionE2E, Cp437Session) {
    EXPECT_EQ(ScreenOfHost("CP-437", "printf '\\311\\315\\273 \\202t\\202 \\234 end'", "end"), "╔═╗ été £ end");
}

}  // namespace
}  // namespace qw::e2e
