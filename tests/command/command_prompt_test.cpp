#include <gtest/gtest.h>

#include "command/command_prompt.h"
#include "fakes.h"
#include "settings/settings_record.h"

using namespace qw::command;
using namespace qw::command::testing;

namespace {

struct FakeView : PromptView {
    std::string prompt, visible;
    int cursor = 0, ends = 0;
    int region[4] = {};
    void ShowPromptLine(const std::string& p, const std::string& v, int c, bool) override {
        prompt = p;
        visible = v;
        cursor = c;
    }
    void EndPrompt() override { ++ends; }
    int Columns() const override { return 80; }
    int Rows() const override { return 24; }
    int CursorRow() const override { return 1; }
    int CursorCol() const override { return 1; }
    void HighlightRegion(int a, int b, int c, int d) override {
        region[0] = a, region[1] = b, region[2] = c, region[3] = d;
    }
};

struct Prompt : ::testing::Test {
    FakeKeys keys;
    FakeUser user;
    Interpreter interp{keys, user};
    FakeView view;
    CommandPrompt prompt{interp, view, true};
    std::vector<std::string> lines;
    void SetUp() override {
        interp.Register(Action::kTitle, [this](Interpreter&, Invocation& inv) { lines.push_back(inv.args.RestOfLine()); });
        interp.Register(Action::kVersionS, [](Interpreter& in, Invocation&) { in.SetLineReply("Version 12.6za"); });
    }
    void Type(const std::string& s) {
        for (unsigned char c : s) prompt.Key(c);
    }
};

}  // namespace

TEST_F(Prompt, TypesAndRunsALine) {
    prompt.Open();
    EXPECT_EQ(view.prompt, "FUNCTION: ");
    Type("TITLE Hello");
    EXPECT_EQ(view.visible, "TITLE Hello");
    EXPECT_EQ(view.cursor, 22);
    EXPECT_FALSE(prompt.Key(keys::kReturn));
    EXPECT_EQ(lines, std::vector<std::string>{"Hello"});
    EXPECT_EQ(view.ends, 1);

    prompt.Open();
    Type("NOSUCH");
    prompt.Key(keys::kReturn);
    EXPECT_EQ(user.messages.back(), "Unknown function");
    prompt.Open();
    Type("TITLE x");
    prompt.Key(keys::kEsc);  // Esc gives an empty line
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(Prompt, NestedPromptInsertsItsReply) {
    prompt.Open();
    Type("TITLE ");
    prompt.Key(keys::kF6);
    Type("VERSION/S");
    prompt.Key(keys::kReturn);
    EXPECT_TRUE(prompt.IsOpen());
    prompt.Key(keys::kReturn);
    EXPECT_EQ(lines, std::vector<std::string>{"Version 12.6za"});
}

TEST_F(Prompt, RegionMarking) {
    prompt.Open();
    Type("TITLE");
    prompt.Key(keys::kF7);
    EXPECT_EQ(view.prompt, "Use arrows to move corners, F7 to swap corners, ESC, or RETURN");
    prompt.Key(keys::kHome);
    prompt.Key(keys::kPgUp);
    prompt.Key(keys::kF7);
    prompt.Key(keys::kRight);
    prompt.Key(keys::kDown);
    EXPECT_EQ(view.region[0], 1);
    EXPECT_EQ(view.region[1], 41);
    prompt.Key(keys::kReturn);
    prompt.Key(keys::kReturn);
    EXPECT_EQ(lines, std::vector<std::string>{"1 41 1 13"});
}

TEST(FunctionScreen, LinesAndStateOfTheSettings) {
    qw::settings::Record rec{};
    qw::settings::Set(rec, qw::settings::kBell, 2);
    qw::settings::Set(rec, qw::settings::kBaud, 1152);
    FunctionScreenFacts facts;
    facts.versionText = "Version 12.6za";
    facts.outputFile = "cap.txt";
    FunctionScreenText t = BuildFunctionScreen(rec, 80, facts);
    ASSERT_EQ(t.lines.size(), 24u);
    EXPECT_EQ(t.lines[6].substr(0, 21), "OPERATING ENVIRONMENT");
    EXPECT_EQ(t.lines[6].size(), 80u);
    EXPECT_EQ(t.lines[0].substr(40, 23), "QuillWin Version 12.6za");
    EXPECT_NE(t.lines[18].find("Baud 115200"), std::string::npos);
    EXPECT_NE(t.lines[13].find("Openo[/n] cap.txt"), std::string::npos);
    EXPECT_EQ(t.lines[23], "ENTER A FUNCTION, OR ENTER TO RETURN: ");
    bool slowMarked = false;
    for (auto& s : t.highlighted)
        if (s.row == 10 && t.lines[9].substr(size_t(s.col - 1), size_t(s.length)) == "slow") slowMarked = true;
    EXPECT_TRUE(slowMarked);
    EXPECT_TRUE(FunctionScreenClosesAfter(Action::kDir));
    EXPECT_FALSE(FunctionScreenClosesAfter(Action::kBaud));
}
