#include <gtest/gtest.h>

#include "command/interpreter.h"
#include "fakes.h"

using namespace qw::command;
using namespace qw::command::testing;

TEST(CommandTable, AbbreviationsAndExactWords) {
    struct Case {
        const char* word;
        const char* found;  // nullptr: not in the table
    } cases[] = {
        {"KEY", "KEYS"},      {"KEYS", "KEYS"},   {"E", "E"},           {"CLO", nullptr},
        {"CLOSE", nullptr},   {"CLOSEO", "CLOSEO"}, {"BAUD", "BAUD"},   {"BAU", "BAUD"},   {"BA", nullptr},
        {"XYZZY", nullptr},   {"8N1", "8N1"},     {"ZSEND/S", "ZSEND/S"}, {"_FORCEERROR", "_FORCEERROR"},
        {"~~~~~~~~~~~~~~", nullptr}, {"0", nullptr},
    };
    for (const auto& c : cases) {
        const CommandEntry* e = LookupWord(c.word);
        SCOPED_TRACE(c.word);
        if (!c.found) {
            EXPECT_EQ(e, nullptr);
        } else {
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->word, c.found);
        }
    }
    EXPECT_EQ(LookupWord("END")->action, LookupWord("E")->action);
    EXPECT_EQ(LookupWord("WF")->action, LookupWord("WAITFOR")->action);
    EXPECT_NE(LookupWord("DIR")->action, LookupWord("DIR/S")->action);
    EXPECT_FALSE(LookupWord("TITLE")->upperCase);
    EXPECT_TRUE(LookupWord("BAUD")->upperCase);
    EXPECT_FALSE(LookupWord("OPENO")->upperCase);  // file names keep their case
}

struct Interp : ::testing::Test {
    FakeKeys keys;
    FakeUser user;
    Interpreter interp{keys, user};
    std::vector<std::string> seen;  // the argument lines the probe saw
    void Probe(Action a) {
        interp.Register(a, [this](Interpreter&, Invocation& inv) { seen.push_back(inv.args.RestOfLine()); });
    }
};

TEST_F(Interp, ResultsOfExecute) {
    Probe(Action::kBaud);
    Probe(Action::kTitle);
    EXPECT_EQ(interp.Execute(""), kResultOk);
    EXPECT_TRUE(interp.State().ok);
    EXPECT_EQ(interp.Execute("CLOSE"), kResultUnknown);
    EXPECT_FALSE(interp.State().ok);
    EXPECT_EQ(Interpreter::ReportFailure(kResultUnknown), "Unknown function");
    EXPECT_EQ(Interpreter::ReportFailure(kResultFailed), "Function failed");
    EXPECT_EQ(Interpreter::ReportFailure(0), "INVALID FUNCTION");

    EXPECT_EQ(interp.Execute("baud 9600"), kResultOk);  // words are upper-cased first
    EXPECT_EQ(interp.Execute("TITLE Abc def"), kResultOk);
    EXPECT_EQ(seen, (std::vector<std::string>{"9600", "Abc def"}));  // TITLE keeps its case
    EXPECT_EQ(interp.State().lastAction, Action::kTitle);

    EXPECT_EQ(interp.Execute("PLAYSOUND x.wav"), kResultFailed);  // no code for it in this build
    EXPECT_FALSE(interp.State().ok);
}

TEST_F(Interp, ErrorKeyTakesFailures) {
    keys.defs[256 + 60] = "handler";  // F2
    EXPECT_EQ(interp.Execute(std::string("ONERROR \0<", 10)), kResultOk);
    EXPECT_EQ(interp.State().errorKey, 256 + 60);
    EXPECT_EQ(interp.Execute("_FORCEERROR"), kResultDiverted);
    EXPECT_TRUE(interp.State().ok);
    EXPECT_EQ(keys.runs, std::vector<uint16_t>{256 + 60});
    EXPECT_EQ(interp.Execute("NOSUCHWORD"), kResultUnknown);  // never to the error key
    EXPECT_EQ(keys.runs.size(), 1u);
    interp.Execute("ONERROR");
    EXPECT_EQ(interp.State().errorKey, 0);
    EXPECT_EQ(interp.Execute("_FORCEERROR"), kResultFailed);
    EXPECT_EQ(interp.Execute("ONERROR toolong"), kResultOk);
    EXPECT_FALSE(interp.State().ok);  // invalid parameter
}

TEST_F(Interp, HostRules) {
    Probe(Action::kRun);
    Probe(Action::kBeep);
    Probe(Action::kUsername);
    Probe(Action::kEnvironment);

    EXPECT_EQ(interp.Execute("BEEP OFF", 0, Source::kHost), kResultOk);
    EXPECT_EQ(interp.Execute("RUN xterm", 0, Source::kHost), kResultFailed);
    EXPECT_EQ(user.status.back(), "HOST COMMAND REFUSED: RUN");
    EXPECT_EQ(interp.Execute("PASSWORD/S", 0, Source::kHost), kResultFailed);
    // Recording makes a key definition that is saved with the keys file.
    EXPECT_EQ(interp.Execute("RECORD ON", 0, Source::kHost), kResultFailed);
    EXPECT_FALSE(interp.Recorder().Recording());
    // Settings expanded when the program sends them would hand the host the password.
    EXPECT_EQ(interp.Execute("USERNAME ${QUL_PASSWORD}", 0, Source::kHost), kResultFailed);
    EXPECT_EQ(interp.Execute("ENVIRONMENT X=${QUL_PASSWORD}", 0, Source::kHost), kResultFailed);
    EXPECT_EQ(user.status.back(), "HOST COMMAND REFUSED: ENVIRONMENT");
    EXPECT_EQ(interp.Execute("PASTE", 0, Source::kHost), kResultFailed);  // the user's clipboard

    EXPECT_EQ(seen, (std::vector<std::string>{"OFF"}));
    interp.State().trustHost = true;
    EXPECT_EQ(interp.Execute("RUN xterm", 0, Source::kHost), kResultOk);
    EXPECT_EQ(interp.Execute("RUN xterm"), kResultOk);
}

TEST_F(Interp, SubstitutionFollowsTheSource) {
    interp.Variables().Set("SET TEMP=x");
    ProgramFacts facts;
    facts.userName = [] { return std::string("bob"); };
    facts.environment = [](const std::string& n) -> std::optional<std::string> {
        if (n == "TEMP") return std::string("/tmp");
        return std::nullopt;
    };
    interp.SetFacts(facts);
    Invocation user{ArgReader("")};
    Invocation host{ArgReader(""), Source::kHost};
    EXPECT_EQ(interp.SubstituteForSend(user, "${TEMP}"), "x");
    EXPECT_EQ(interp.Substitute(user, "${TEMP}"), "/tmp");
    EXPECT_EQ(interp.Substitute(user, "${ qul_username }"), "bob");
    EXPECT_EQ(interp.Substitute(host, "${QUL_USERNAME}"), "${QUL_USERNAME}");
}
