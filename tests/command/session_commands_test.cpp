#include <gtest/gtest.h>

#include "command/interpreter.h"
#include "fakes.h"

using namespace qw::command;
using namespace qw::command::testing;
namespace s = qw::settings;

struct Session : ::testing::Test {
    FakeKeys keys;
    FakeUser user;
    Interpreter interp{keys, user};
    s::Record rec = s::Defaults();
    std::vector<int> ends;
    bool allowEnd = true;
    void SetUp() override {
        interp.SetRecord(&rec);
        interp.endProgram = [this](uint8_t st) {
            ends.push_back(st);
            return allowEnd;
        };
    }
};

TEST_F(Session, BellSettings) {
    struct Case {
        const char* line;
        int bell;
        bool idle;
        bool ok;
    } cases[] = {
        {"BEEP OFF", 0, false, true}, {"BEEP", 1, false, true},     {"BEEP SL", 2, false, true},
        {"BEEP IDLE", 2, true, true}, {"NO BEEP IDLE", 2, false, true}, {"NO BEEP", 0, false, true},
        {"beep on", 1, false, true},  {"BEEP LOUD", 1, false, false},
    };
    for (const auto& c : cases) {
        interp.Execute(c.line);
        EXPECT_EQ(interp.State().ok, c.ok) << c.line;
        EXPECT_EQ(s::Get(rec, s::kBell), c.bell) << c.line;
        EXPECT_EQ(s::Get(rec, s::kBeepIdle), c.idle) << c.line;
    }
    interp.Execute("NO LOCK");
    EXPECT_TRUE(s::Get(rec, s::kKeyboardLockDisabled));
}

TEST_F(Session, ProgramControlAndReplies) {
    interp.Execute("E");
    interp.Execute("DROPOUT");
    interp.Execute("STAY");
    EXPECT_EQ(ends, (std::vector<int>{1, 2, 3}));
    allowEnd = false;
    EXPECT_EQ(interp.Execute("CPM"), kResultFailed);  // the exit check refused

    interp.Execute("VERSION/S");
    EXPECT_EQ(interp.State().lineReply, "Version 12.6za");
    interp.Execute("VERSION");
    EXPECT_EQ(user.messages.back(), "Version 12.6za");
    interp.Execute("MESSAGE Hello ${QUL_PROGRAM}");
    EXPECT_EQ(user.messages.back(), "Hello QUILLWIN");
    EXPECT_EQ(interp.Execute("EXPECT abc abc"), kResultOk);
    EXPECT_EQ(interp.Execute("EXPECT abc abd"), kResultFailed);
    EXPECT_EQ(interp.Execute("ENV/S HOME", 0, Source::kHost), kResultFailed);  // refused to the host
}

TEST_F(Session, TrustHostCommandsSetting) {
    interp.Register(Action::kRun, [](Interpreter&, Invocation&) {});
    EXPECT_EQ(interp.Execute("RUN x", 0, Source::kHost), kResultFailed);
    s::Set(rec, kTrustHostCommands, 7);  // a stray value is not "on"
    EXPECT_EQ(interp.Execute("RUN x", 0, Source::kHost), kResultFailed);
    s::Set(rec, kTrustHostCommands, 1);
    EXPECT_EQ(interp.Execute("RUN x", 0, Source::kHost), kResultOk);
}
