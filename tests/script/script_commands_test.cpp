#include "script/script_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>

#include "fakes.h"
#include "platform/qt/automation/qt_automation.h"
#include "text/utf8.h"

namespace qw::script {
namespace {

using command::testing::FakeKeys;
using command::testing::FakeUser;

TEST(ScriptRequest, ReadsFileOptionsAndArgument) {
    struct Case {
        const char* line;
        const char* file;
        const char* language;
        const char* procedure;
        int timeout;
        std::optional<std::string> argument;
    } cases[] = {
        {"s.js M:Go T:30 word", "s.js", "", "Go", 30, "word"},
        {"\"my dir/s.js\" e:JScript first second", "my dir/s.js", "JScript", "Main", 0, "second"},
        {"s.js \"two words\" m:Run", "s.js", "", "Run", 0, "two words"},
        {"s.js X: x:y", "s.js", "", "Main", 0, "x:y"},
    };
    for (const Case& c : cases) {
        ScriptRequest r = ParseScriptRequest(c.line);
        EXPECT_EQ(r.file, c.file) << c.line;
        EXPECT_EQ(r.language, c.language) << c.line;
        EXPECT_EQ(r.procedure, c.procedure) << c.line;
        EXPECT_EQ(r.timeout, c.timeout) << c.line;
        EXPECT_EQ(r.argument, c.argument) << c.line;
    }
    EXPECT_EQ(ScriptLanguage(ParseScriptRequest("demo.VBS")), "VBScript");
    EXPECT_EQ(ScriptLanguage(ParseScriptRequest("demo.js")), "JavaScript");
}

// SCRIPT through the desktop's JavaScript engine.
struct ScriptFixture : ::testing::Test {
    FakeKeys keys;
    FakeUser user;
    command::Interpreter interp{keys, user};
    AutomationContext ctx;
    AutomationState state;
    std::vector<std::string> messages, prompts, ran;
    std::deque<std::string> answers;
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                // Each test runs in a process of its own, side by side with others.
                                ("qw-script-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(reinterpret_cast<uintptr_t>(this)));
    void SetUp() override {
        std::filesystem::create_directories(dir);
        ctx.newEngine = [] { return platform::qt::NewScriptEngine(); };
        ctx.message = [this](const std::string& t) { messages.push_back(t); };
        ctx.askText = [this](const std::string& p) -> std::optional<std::string> {
            prompts.push_back(p);
            if (answers.empty()) return std::nullopt;
            std::string a = answers.front();
            answers.pop_front();
            return a;
        };
        ctx.runCommand = [this](const std::string& l) { ran.push_back(l); };
        RegisterAutomationCommands(interp, ctx, state);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Script(const std::string& name, const std::string& code) {
        std::ofstream(dir / name) << code;
        return (dir / name).string();
    }
};

TEST_F(ScriptFixture, AProcedureResultRunsAsACommand) {
    const std::string f = Script("s.js", "function Main() { return 'BEEP OFF'; }\n"
                                         "function Go(x) { return 'TITLE ' + x; }\n"
                                         "function Quiet() { var n = 1; }\n");
    interp.Execute("SCRIPT " + f);
    interp.Execute("SCRIPT " + f + " M:Go T:30 word");
    interp.Execute("SCRIPT " + f + " M:quiet");  // no value: nothing to run
    EXPECT_EQ(ran, (std::vector<std::string>{"BEEP OFF", "TITLE word"}));
    EXPECT_TRUE(messages.empty()) << messages[0];
    // A procedure of one argument asks for it when none was given; an empty answer stops.
    answers = {"asked", ""};
    interp.Execute("SCRIPT " + f + " M:Go");
    interp.Execute("SCRIPT " + f + " M:Go");
    EXPECT_EQ(ran.back(), "TITLE asked");
    EXPECT_EQ(ran.size(), 3u);
    EXPECT_EQ(prompts, (std::vector<std::string>(2, "Argument needed for script module: Go")));
}

TEST_F(ScriptFixture, FailuresAreShownAndNothingRuns) {
    const std::string good = Script("g.js", "function Two(a, b) { return 'X'; }\nfunction Main() { return 'Y'; }\n");
    struct Case {
        std::string args;
        std::string shown;
    } cases[] = {
        {"", "Please include script file name"},
        {dir.string() + "/none.js", "FILE NOT FOUND: "},
        {good + " M:Nope", "Script module Nope not found in file " + good},
        {good + " M:Two", "More than one argument"},
        {Script("b.vbs", "Sub Main\nEnd Sub\n"), "VBScript is not available"},
        {good + " E:PerlScript", "PerlScript is not available"},
        {Script("syntax.js", "function Main() {\n  return 1 +;\n}\n"), "On script Line : 2"},
        {Script("throw.js", "function Main() {\n  throw new Error('broken');\n}\n"), "Description : broken"},
    };
    for (const Case& c : cases) {
        messages.clear();
        interp.Execute("SCRIPT " + c.args);
        EXPECT_FALSE(interp.State().ok) << c.args;
        ASSERT_EQ(messages.size(), 1u) << c.args;
        EXPECT_NE(messages[0].find(c.shown), std::string::npos) << messages[0];
    }
    EXPECT_TRUE(ran.empty());
}

TEST_F(ScriptFixture, ATimeOutStopsARunawayProcedure) {
    const std::string f = Script("loop.js", "function Main() { for (;;) {} }\n");
    const auto start = std::chrono::steady_clock::now();
    interp.Execute("SCRIPT " + f + " T:1");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("longer than 1 seconds"), std::string::npos) << messages[0];
    // The engine is not left interrupted for the next run.
    interp.Execute("SCRIPT " + Script("ok.js", "function Main() { return 'BEEP'; }"));
    EXPECT_EQ(ran, std::vector<std::string>{"BEEP"}) << (messages.size() > 1 ? messages[1] : std::string("no message"));
}

// A bus of objects: the root "/A/B" has a property X that is the object
// "/x" and a property P; "/x" has a method Y.
struct FakeBus : AutomationBus {
    std::map<std::string, BusValue> props{{"/A/B X", {BusValue::Kind::kObject, "/x", false}},
                                          {"/A/B P", {BusValue::Kind::kText, "old", false}}};
    std::vector<std::string> calls;
    bool Connected() const override { return true; }
    bool Registered(const std::string& s) override { return s == "A.B"; }
    std::string RootObject(const std::string&) override { return "/A/B"; }
    bool Get(const std::string&, const std::string& o, const std::string& m, BusValue& v, std::string& e) override {
        auto it = props.find(o + " " + m);
        if (it == props.end()) return e = "no " + m, false;
        v = it->second;
        return true;
    }
    bool Set(const std::string&, const std::string& o, const std::string& m, const BusValue& v, std::string&) override {
        props[o + " " + m] = v;
        return true;
    }
    bool Call(const std::string&, const std::string& o, const std::string& m, const std::vector<std::string>& a,
              BusValue& r, std::string& e) override {
        std::string c = o + " " + m;
        for (const std::string& x : a) c += " [" + x + "]";
        calls.push_back(c);
        if (m == "Item") return r = {BusValue::Kind::kObject, "/item/" + a.at(0), false}, true;
        if (m == "Fail") return e = "refused", false;
        r = {BusValue::Kind::kText, "val", false};
        return true;
    }
};

struct OleFixture : ScriptFixture {
    FakeBus bus;
    void SetUp() override {
        ScriptFixture::SetUp();
        ctx.bus = &bus;
    }
    std::string Reply(const std::string& line) {
        interp.State().wideReply.clear();
        interp.Execute(line);
        return text::Utf16ToUtf8(interp.State().wideReply);
    }
};

TEST_F(OleFixture, PathsLeadThroughPropertiesToTheMember) {
    interp.Execute("OLE INIT A.B");
    ASSERT_TRUE(interp.State().ok);
    EXPECT_EQ(Reply("OLE/S A.X.Y"), "val\r");
    EXPECT_EQ(Reply("OLE A.X.Y"), "") << "only OLE/S replies a method's result";
    EXPECT_EQ(Reply("OLE a.Item(\"k 1\").Y one \"two words\""), "");
    EXPECT_EQ(bus.calls.back(), "/item/k 1 Y [one] [two words]");
    Reply("OLE A.P = TRUE");
    EXPECT_EQ(bus.props["/A/B P"].kind, BusValue::Kind::kBool);
    Reply("OLE A.P = \"some text\"");
    EXPECT_EQ(Reply("OLE GET A.P"), "some text\r");
    for (const char* bad : {"OLE B.X.Y", "OLE/S A.Nothing.Y", "OLE/S A.P.Y", "OLE/S A.X.Fail"}) {
        EXPECT_EQ(Reply(bad), "") << bad;
        EXPECT_FALSE(interp.State().ok) << bad;
    }
}

TEST_F(OleFixture, OneObjectAtATime) {
    interp.Execute("OLE INIT A.B");
    interp.Execute("OLE INIT A.B");
    EXPECT_FALSE(interp.State().ok);
    interp.Execute("OLE TERM");
    interp.Execute("OLE INIT Not.There");
    EXPECT_FALSE(interp.State().ok);
    interp.Execute("OLE/S A.X.Y");
    EXPECT_FALSE(interp.State().ok) << "a failed INIT leaves no object";
    EXPECT_EQ(messages, (std::vector<std::string>{"An OLE instance already initialized", "OLE application not present: Not.There"}));
}

struct FakeConversations : ConversationBus {
    std::deque<int> connects;
    std::vector<std::string> log;
    bool Connected() const override { return true; }
    int Connect(const std::string& a, const std::string& t, bool& started) override {
        log.push_back("connect " + a + " " + t);
        started = true;
        if (connects.empty()) return 0;
        int rc = connects.front();
        connects.pop_front();
        return rc;
    }
    int Execute(const std::string&, const std::string& t, const std::string& c) override {
        log.push_back("execute " + t + " " + c);
        return 0;
    }
    int Poke(const std::string&, const std::string&, const std::string& i, const std::string& d) override {
        log.push_back("poke " + i + "=" + d);
        return i == "bad" ? kDdeNotProcessed : 0;
    }
    int Request(const std::string&, const std::string&, const std::string& i, std::string& d) override {
        d = "value of " + i;
        return 0;
    }
};

TEST_F(ScriptFixture, AConversationWaitsForAStartingPartner) {
    FakeConversations conv;
    ctx.conversations = &conv;
    uint64_t now = 0;
    ctx.millis = [&now] { return now += 1000; };
    interp.Execute("DDEEXECUTE x");
    EXPECT_EQ(messages.back(), "DDE Error: 16394") << "no conversation yet";
    conv.connects = {kDdeNoConversation, kDdeNoConversation};
    interp.Execute("DDEINITIATE org.example.App Sheet1");
    ASSERT_TRUE(interp.State().ok);
    interp.Execute("DDEEXECUTE [open(\"f\")]");
    interp.Execute("DDEPOKE R1C1 some data");
    interp.State().wideReply.clear();
    interp.Execute("DDEREQUEST/S R2C2");
    EXPECT_EQ(text::Utf16ToUtf8(interp.State().wideReply), "value of R2C2");
    EXPECT_EQ(conv.log, (std::vector<std::string>{"connect org.example.App Sheet1", "connect org.example.App Sheet1",
                                                   "connect org.example.App Sheet1", "execute Sheet1 [open(\"f\")]",
                                                   "poke R1C1=some data"}));
    interp.Execute("DDEPOKE bad x");
    EXPECT_EQ(messages.back(), "DDE Error: 16393");
    // A partner that never answers is given up after about ten seconds.
    conv.connects = std::deque<int>(100, kDdeNoConversation);
    interp.Execute("DDEINITIATE org.example.App Sheet1");
    EXPECT_EQ(messages.back(), "DDE Error: 16394");
    EXPECT_GT(conv.connects.size(), 80u);
    conv.connects = {kDdeStartFailed};
    interp.Execute("DDEINITIATE none.Such x");
    EXPECT_EQ(messages.back(), "DDE Error: 16999");
    interp.Execute("DDEEXECUTE x");
    EXPECT_EQ(messages.back(), "DDE Error: 16394") << "a failed DDEINITIATE leaves no conversation";
}

}  // namespace
}  // namespace qw::script
