// The status line's indicators follow the program's state: the window hears
// of each change once, from the transmit step of the loop's turn.
#include <gtest/gtest.h>

#include "app_session.h"
#include "comm/connection.h"
#include "platform/headless/fake_serial.h"

using namespace qw;

namespace {

struct Indicators : ::testing::Test, core::testing::AppSession {
    Indicators() : AppSession({"/nonexistent", "/nonexistent", "/nonexistent/config", "/tmp"}) {}
    void SetUp() override { ASSERT_TRUE(started); }
    // What the window was told after one more turn's transmit step.
    const core::StatusIndicators& Shown() {
        app->Spine().TransmitStep();
        EXPECT_FALSE(window.indicators.empty());
        return window.indicators.back();
    }
};

TEST_F(Indicators, EachFollowsItsState) {
    const core::StatusIndicators start = Shown();
    EXPECT_EQ(start, core::StatusIndicators{});
    const std::size_t told = window.indicators.size();
    Shown();
    EXPECT_EQ(window.indicators.size(), told) << "told again without a change";

    Host("\x1b[1z");  // the host switches to page 1
    EXPECT_EQ(Shown().page, std::optional<int>(1));
    Host("\x1b[0z");
    EXPECT_EQ(Shown().page, std::optional<int>(0)) << "shown from the first switch on";

    command::Interpreter& i = app->Interpreter();
    i.Execute("RECORD ON");
    EXPECT_TRUE(Shown().recordingMacro);
    i.Execute("HOLD ON");
    EXPECT_TRUE(Shown().held);
    i.Execute("HOLD OFF");
    EXPECT_FALSE(Shown().held);

    // LOCK: the host's "not ready for input" locks the keyboard.
    i.Execute("LOCK ON");
    Host("\x1b[2h");
    EXPECT_TRUE(Shown().keyboardLocked);
    Host("\x1b[2l");
    EXPECT_FALSE(Shown().keyboardLocked);
    i.Execute("LOCK OFF");
    Host("\x1b[2h");
    EXPECT_FALSE(Shown().keyboardLocked) << "the host locks nothing while LOCK is off";
}

// Half-duplex line mode: after a line the keyboard waits for the host, and
// the status line says so until its prompt comes.
TEST_F(Indicators, HalfDuplexLineModeWaitsForTheHostsPrompt) {
    auto port = std::make_shared<platform::FakeSerialPort::Record>();
    app->Link().openSerial = [&](const std::string&, platform::SerialOpenError*, int*) {
        return std::unique_ptr<platform::SerialPort>(std::make_unique<platform::FakeSerialPort>(port));
    };
    settings::Record& rec = app->Settings().record;
    settings::Set(rec, settings::kConnectionType, uint8_t(comm::kKindSerial));
    settings::Set(rec, settings::kHalfDuplexLine, true);
    ASSERT_EQ(comm::OpenConnection(app->Link(), true), comm::kOpened);
    app->Spine().QueueLine("DIR");
    app->Spine().TransmitStep();
    app->Spine().QueueString("more");
    EXPECT_EQ(port->written, "DIR\r");
    EXPECT_FALSE(app->Spine().State().hostReady);
    EXPECT_TRUE(Shown().keyboardLocked);
    Host("listing\r\n\x07");  // the host's answer, then its prompt
    EXPECT_EQ(port->written, "DIR\r") << "nothing more before the prompt";
    EXPECT_FALSE(Shown().keyboardLocked);
    EXPECT_EQ(port->written, "DIR\rmore");
}

}  // namespace
