// RUN, LAUNCH and KILL with real children.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "command/interpreter.h"
#include "fakes.h"

using namespace qw::command;
using namespace qw::command::testing;
namespace fs = std::filesystem;

namespace {

struct ProgramWords : ::testing::Test {
    FakeKeys keys;
    FakeUser user;
    Interpreter interp{keys, user};
    std::string Reply(const std::string& line, Source source = Source::kUser) {
        interp.State().lineReply.clear();
        interp.Execute(line, 0, source);
        return interp.State().lineReply;
    }
};

TEST_F(ProgramWords, RunWaitsAndReportsTheExitCode) {
    struct Row {
        const char* line;
        std::string reply;
        size_t prompts;  // "HIT ENTER TO CONTINUE"
    } rows[] = {
        {"RUN/S /bin/sh -c \"exit 3\"", "3", 0},
        {"RUN/S /MIN true", "0", 0},
        {"RUN /bin/sh -c \"exit 0\"", "", 1},
        {"RUN/N /bin/sh -c \"exit 0\"", "", 0},
        {"RUN/N false", "", 1},
        {"LAUNCH/S false", "1", 1},
        {"RUN/S no-such-program-here", "-2", 0},
    };
    for (const Row& r : rows) {
        keys.prompts.clear();
        EXPECT_EQ(Reply(r.line), r.reply) << r.line;
        EXPECT_EQ(keys.prompts.size(), r.prompts) << r.line;
    }
    interp.Execute("RUN no-such-program-here");
    ASSERT_FALSE(user.messages.empty());
    EXPECT_EQ(user.messages.back(), "FILE NOT FOUND: no-such-program-here");
    EXPECT_EQ(Reply("RUN/S /HIDE"), "");  // no program
    EXPECT_FALSE(interp.State().ok);
}

// A value substituted into the line is one argument: its ";" and "$(...)"
// are text, not commands.
TEST_F(ProgramWords, SubstitutedValuesAreNeverShellSyntax) {
    const fs::path out = fs::temp_directory_path() / ("qw-run-" + std::to_string(getpid()));
    const fs::path marker = out.string() + ".ran";
    const std::string title = "x; touch " + marker.string() + " $(touch " + marker.string() + ")";
    interp.SetFacts({.title = [&] { return title; }});
    EXPECT_EQ(Reply("RUN/S /bin/sh -c \"echo $1 > " + out.string() + "\" sh ${QUL_TITLE}"), "0");
    EXPECT_FALSE(fs::exists(marker));
    std::ifstream in(out);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), title + "\n");
    fs::remove(out);
}

TEST_F(ProgramWords, LaunchReturnsAndKillEndsIt) {
    EXPECT_FALSE(interp.Execute("KILL") == kResultOk && interp.State().ok);  // nothing runs
    interp.Execute("LAUNCH sleep 30");
    ASSERT_TRUE(interp.State().ok);
    const int pid = interp.State().children.last;
    ASSERT_GT(pid, 0);
    EXPECT_EQ(kill(pid, 0), 0);
    interp.Execute("KILL");
    EXPECT_TRUE(interp.State().ok);
    for (int i = 0; i < 500 && !interp.State().children.running.empty(); ++i) {
        ReapChildren(interp.State().children);
        usleep(2000);
    }
    EXPECT_TRUE(interp.State().children.running.empty());
    EXPECT_EQ(interp.State().children.lastExitCode, 128 + SIGTERM);
    interp.Execute("KILL");
    EXPECT_FALSE(interp.State().ok);

    // The host may not start programs unless it is trusted.
    Reply("LAUNCH sleep 30", Source::kHost);
    EXPECT_FALSE(interp.State().ok);
    EXPECT_EQ(interp.State().children.last, 0);
}

}  // namespace
