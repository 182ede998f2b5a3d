// The mouse actions the program decides, and a paste made while one of the
// program's own prompts reads the keyboard: the prompt takes it.
#include <gtest/gtest.h>

#include "app_session.h"
#include "keyboard/key_dispatch.h"
#include "keyboard/key_codes.h"

using namespace qw;

namespace {

struct MouseActions : ::testing::Test, core::testing::AppSession {
    MouseActions() : AppSession({"/nonexistent", "/nonexistent", "/nonexistent/config", "/tmp"}) {}
    void SetUp() override { ASSERT_TRUE(started); }
    settings::Record& Rec() { return app->Settings().record; }
};

// Adjust palette: the action of any click (bit 7 ignored), and the right
// button's drag while it is the right click's action.
TEST_F(MouseActions, AdjustPaletteIsTheWindowsToDo) {
    settings::Set(Rec(), settings::kMouseLeftDouble, uint8_t(0x84));
    EXPECT_EQ(app->Events().MouseAction(core::MouseSlot::LeftDouble, {}), core::WindowMouseAction::AdjustPicture);
    EXPECT_FALSE(app->Events().RightDragAdjustsPicture());  // the right click still opens the pop-up menu
    settings::Set(Rec(), settings::kMouseRightClick, uint8_t(4));
    EXPECT_TRUE(app->Events().RightDragAdjustsPicture());
}

// The pop-up menu's Start URL opens the text under the mouse as it stands:
// it is no command line, so nothing in it is substituted or run.
TEST_F(MouseActions, StartUrlFromThePopUpOpensTheTextAsItStands) {
    app->Menus().Choose(585, "http://h.example/?p=%QUL_PASSWORD%|beep");
    EXPECT_EQ(opener.opened, std::vector<std::string>{"http://h.example/?p=%QUL_PASSWORD%|beep"});
    EXPECT_EQ(app->Spine().State().pendingCommand, "");
    app->Menus().Choose(585, "/usr/bin/xterm");  // no web or mail address
    EXPECT_EQ(opener.opened.size(), 1u);
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_NE(dialogs.shown.back().find("Not a web or mail address"), std::string::npos);
}

// Alt-F opens the Command prompt; a paste then types its first line there
// and runs it, a CR LF pair read as the one Return.
TEST_F(MouseActions, APasteGoesIntoTheCommandPrompt) {
    struct Case {
        const char* name;
        std::u16string pasted;
        bool oneLine;
        const char* title;
    } cases[] = {
        {"a line and Return", u"TITLE pasted\r\nnext", false, "pasted"},
        {"one line only", u"TITLE first\r\nTITLE second\r\n", true, "first"},
        {"characters beyond 8 bits", u"TITLE a\u0416b\r\n", false, "a?b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings::Set(Rec(), settings::kWindowTitle, "");
        settings::Set(Rec(), settings::kPasteOneLine, c.oneLine);
        app->Events().Paste(c.pasted);
        // A second prompt reads what the paste left: a line without its
        // Return, or nothing after the one-line limit.
        for (int open = 0; open < 2; ++open) keyboard::PumpKey(app->Keyboard(), keyboard::key::kAltF, true);
        EXPECT_EQ(settings::Get(Rec(), settings::kWindowTitle), c.title);
    }
}

}  // namespace
