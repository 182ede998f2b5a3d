#include <gtest/gtest.h>

#include "command/host_command_reader.h"
#include "fakes.h"
#include "platform/headless/headless_services.h"

using namespace qw::command;
using namespace qw::command::testing;

struct HostReader : ::testing::Test {
    FakeKeys keys;
    FakeUser user;
    Interpreter interp{keys, user};
    qw::platform::ManualClock clock{5000};
    HostCommandReader reader{interp, clock};
    std::string echoed;
    std::vector<std::string> beeps;
    void SetUp() override {
        reader.echo = [this](uint8_t b) { echoed += char(b); };
        interp.Register(Action::kBeep, [this](Interpreter&, Invocation& inv) { beeps.push_back(inv.args.RestOfLine()); });
    }
    void Send(const std::string& bytes) {
        for (unsigned char b : bytes) reader.Feed(b);
    }
};

TEST_F(HostReader, RunsCommandsBetweenIntroducerAndEnd) {
    ASSERT_TRUE(reader.Begin());
    Send("BEEP OFF\x1D");
    EXPECT_EQ(beeps, std::vector<std::string>{"OFF"});
    EXPECT_EQ(echoed, "BEEP OFF");
    EXPECT_FALSE(reader.Active());
    EXPECT_TRUE(user.questions.empty());
    bool resumed = false;
    reader.resumeTransmission = [&] { resumed = true; };
    reader.Begin();
    Send("beep\x13");
    EXPECT_TRUE(resumed);  // DC3 ends the command and resumes transmission
    EXPECT_EQ(beeps.size(), 2u);
}

TEST_F(HostReader, UnknownCommandsAndTimeoutsAskToSuppress) {
    reader.Begin();
    Send("xyzzy\x1F");
    ASSERT_EQ(user.questions.size(), 1u);
    EXPECT_EQ(user.questions[0], "Error in command from host.  Suppress commands from host?");
    EXPECT_FALSE(interp.State().suppressHost);

    user.answer = true;
    reader.Begin();
    Send("BEEP");
    clock.now += kHostCommandMillis;
    reader.Poll();
    EXPECT_TRUE(reader.Active());
    clock.now += 1;
    reader.Poll();
    EXPECT_FALSE(reader.Active());
    EXPECT_TRUE(beeps.empty());  // nothing ran
    EXPECT_EQ(user.questions.size(), 2u);
    EXPECT_TRUE(interp.State().suppressHost);
    EXPECT_FALSE(reader.Begin());  // suppressed from now on

    interp.State().suppressHost = false;
    user.questions.clear();
    reader.Begin();
    Send("RUN sh\x1D");  // refused, but not a question
    EXPECT_TRUE(user.questions.empty());
    EXPECT_EQ(user.status.back(), "HOST COMMAND REFUSED: RUN");
}

TEST_F(HostReader, OverlongCommandFailsUnrun) {
    reader.Begin();
    Send("BEEP " + std::string(kMaxHostCommand - 5, 'x') + "\x1D");
    EXPECT_EQ(beeps.size(), 1u);  // 255 bytes still run
    EXPECT_TRUE(user.questions.empty());
    reader.Begin();
    Send("BEEP " + std::string(kMaxHostCommand - 4, 'x') + "\x1D");
    EXPECT_EQ(beeps.size(), 1u);
    EXPECT_EQ(user.questions.size(), 1u);
    EXPECT_FALSE(reader.Active());
}

TEST_F(HostReader, InterruptRunsNothing) {
    reader.Begin();
    Send("BEEP");
    reader.Interrupt();
    Send("\x1D");
    EXPECT_TRUE(beeps.empty());
}
