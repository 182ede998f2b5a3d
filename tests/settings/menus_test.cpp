#include "settings/menus.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_services.h"

namespace qw::settings {
namespace {

struct Fixture {
    Record r = Defaults();
    MenuFacts f;
    platform::QueueDialogs dialogs;
    MenuOutcome Choose(int id, std::string_view word = {}) { return MenuCommand(id, r, f, dialogs, word); }
};

TEST(Menus, ItemsBecomeTheirCommands) {
    struct Case {
        int id;
        std::function<void(Fixture&)> setUp;
        const char* command;
    } cases[] = {
        {303, [](Fixture& x) { Set(x.r, kColumnGauge, true); }, "GAUGE OFF"},
        {303, [](Fixture& x) { Set(x.r, kColumnGauge, false); }, "GAUGE ON"},
        {304, [](Fixture& x) { Set(x.r, kStatusLine, true); }, "STATUS OFF"},
        {306, [](Fixture& x) { Set(x.r, kSmoothScroll, false); }, "SCROLL ON"},
        {301, [](Fixture& x) { Set(x.r, kBell, uint8_t(2)); }, "BEEP OFF"},
        {301, [](Fixture& x) { Set(x.r, kBell, uint8_t(0)); }, "BEEP ON"},
        {302, [](Fixture& x) { Set(x.r, kBeepIdle, false); }, "BEEP IDLE ON"},
        {3053, nullptr, "Screenmode 132x24"},
        {3052, nullptr, "Screenmode 80x25"},
        {101, [](Fixture& x) { x.f.outputFile = "/tmp/out.txt"; }, "CLOSEO"},
        {102, [](Fixture& x) { x.f.inputFile = "/tmp/in.txt"; }, "CLOSEI"},
        {203, [](Fixture& x) { x.f.outputFile = "o"; }, "KEEP"},
        {116, nullptr, "EJECT"},
        {111, nullptr, "SAVE"},
        {115, [](Fixture& x) { Set(x.r, kAllowQuit, true); }, "END"},
        {3071, nullptr, "jump off"},
        {3073, nullptr, "jump fast"},
        {3103, nullptr, "COLOREDIT"},
        {3131, [](Fixture& x) { x.f.fontBold = true; }, "font larger BOLD"},
        {3132, nullptr, "font smaller "},
        {401, [](Fixture& x) { x.f.monitor = true; }, "MONITOR OFF"},
        {403, nullptr, "review"},
        {5751, nullptr, "BACKSPACE 8"},
        {5753, nullptr, "BACKSPACE 127"},
        {505, [](Fixture& x) { Set(x.r, kAutoLineFeed, false); }, "AUTO-LF ON"},
        {506, [](Fixture& x) { Set(x.r, kFullDuplex, true); }, "half dup"},
        {506, [](Fixture& x) { Set(x.r, kFullDuplex, false); }, "full dup"},
        {507, [](Fixture& x) { Set(x.r, kKeyboardLockDisabled, true); }, "LOCK ON"},
        {508, [](Fixture& x) { Set(x.r, kConnectionType, uint8_t(1)); }, "commtype winsock"},
        {508, [](Fixture& x) { Set(x.r, kConnectionType, uint8_t(2)); }, "commtype serial"},
        {601, [](Fixture& x) { x.f.capturingToFile = true; }, "capture close"},
        {602, [](Fixture& x) { x.f.transmitRunning = true; }, "transmit off"},
        {602, [](Fixture& x) { x.f.transmitSetUp = true; }, "transmit on"},
        {604, [](Fixture& x) { x.f.transmitSetUp = true; }, "Transmit trailer \x04"},
        {606, [](Fixture& x) { Set(x.r, kReceiveQuiet, true); }, "RECEIVE QUIET OFF"},
        {704, [](Fixture& x) { x.f.recording = true; }, "RECORD OFF"},
        {704, nullptr, "RECORD ON"},
        {6508, nullptr, "ZRECEIVE"},
        {6510, nullptr, "TRANSFER-OPT"},
        {10097, nullptr, "INVOKE a"},
        {10048, nullptr, "INVOKE 0"},
    };
    for (const auto& c : cases) {
        Fixture x;
        if (c.setUp) c.setUp(x);
        SCOPED_TRACE(c.id);
        MenuOutcome out = x.Choose(c.id, "http://example.org/x");
        EXPECT_EQ(out.action, MenuAction::Command);
        EXPECT_EQ(out.command, c.command);
    }
}

// Start URL hands the text under the mouse on as it stands: it never
// becomes a command line, where it would be substituted and run.
TEST(Menus, StartUrlCarriesTheTextNotACommand) {
    Fixture x;
    const MenuOutcome out = x.Choose(585, "http://h/%QUL_PASSWORD%|beep");
    EXPECT_EQ(out.action, MenuAction::StartUrl);
    EXPECT_EQ(out.url, "http://h/%QUL_PASSWORD%|beep");
    EXPECT_EQ(out.command, "");
    EXPECT_EQ(x.Choose(585).action, MenuAction::None);  // nothing under the mouse
}

TEST(Menus, ItemsThatAskFirst) {
    struct Case {
        int id;
        std::vector<std::string> files, texts;
        std::vector<int> answers;
        const char* command;  // nullptr: no command
    } cases[] = {
        {101, {"/home/u/new file"}, {}, {}, "OPENO/N \"/home/u/new file\""},
        {101, {}, {}, {}, nullptr},  // cancelled
        {102, {"/tmp/a"}, {}, {}, "OPENI \"/tmp/a\""},
        {106, {"/tmp/logs"}, {}, {}, "LOG \"/tmp/logs\""},
        {110, {"/k/VT220.KYS"}, {}, {}, "READ \"/k/VT220.KYS\""},
        {112, {"/k/X.KYS"}, {}, {}, "MERGE \"/k/X.KYS\""},
        {601, {"/tmp/cap"}, {}, {}, "CAPTURE \"/tmp/cap\""},
        {602, {"/tmp/t"}, {}, {}, "TRANSMIT \"/tmp/t\""},
        {604, {"/tmp/t"}, {}, {}, "TRANSMIT \"/tmp/t\" trailer \x04"},
        {603, {"/tmp/t"}, {"EOF"}, {}, "transmit \"/tmp/t\" trailer EOF"},
        {121, {}, {" 30 "}, {}, "flushtimer 30"},
        {314, {}, {"My host"}, {}, "title My host"},
        {314, {}, {}, {}, nullptr},
        {512, {}, {"ann"}, {}, "username ann"},
        {561, {}, {"xterm"}, {}, "termname xterm"},
        {583, {}, {"hello|"}, {}, "answerback hello|"},
        {6103, {}, {"dir"}, {}, "kcommand dir"},
        {6301, {"/tmp/z"}, {"-b \"/tmp/z\""}, {}, "zsend -b \"/tmp/z\""},
        {6302, {"/dl/in"}, {}, {}, "Zreceive \"/dl/in\""},
        {605, {"/dl"}, {}, {0}, "DOWNLOAD-LOCK \"/dl\""},
        {605, {"/dl"}, {}, {1}, "DOWNLOAD-DIR \"/dl\""},
        {3130, {}, {"14x8"}, {}, "font 14x8"},
        {126, {"/k/new.kys"}, {}, {}, "SAVE \"/k/new.kys\""},
    };
    for (const auto& c : cases) {
        Fixture x;
        x.dialogs.fileNames.assign(c.files.begin(), c.files.end());
        x.dialogs.texts.assign(c.texts.begin(), c.texts.end());
        x.dialogs.answers.assign(c.answers.begin(), c.answers.end());
        SCOPED_TRACE(c.id);
        MenuOutcome out = x.Choose(c.id);
        if (c.command) {
            EXPECT_EQ(out.action, MenuAction::Command);
            EXPECT_EQ(out.command, c.command);
        } else {
            EXPECT_EQ(out.action, MenuAction::None);
        }
    }
}

TEST(Menus, PromptsShowTheirTitlesAndCurrentValues) {
    Fixture x;
    Set(x.r, kFlushTimer, int16_t(7));
    x.Choose(121);
    Set(x.r, kAnswerback, "a\rb");
    x.Choose(583);
    Set(x.r, kFontHeightNarrow, int16_t(12));
    Set(x.r, kFontWidthNarrow, int16_t(7));
    x.Choose(3130);
    ASSERT_EQ(x.dialogs.shown.size(), 3u);
    EXPECT_EQ(x.dialogs.shown[0], "Flush timer: Enter Flush timer in seconds, 0 to disable: 7");
    EXPECT_EQ(x.dialogs.shown[1], "Answerback: Enter answerback string (use | for Return): a|b");
    EXPECT_EQ(x.dialogs.shown[2], "Set Custom Font Size: Enter height and width in points, such as \"12x7\": 12x7");
}

TEST(Menus, NumberPromptRefusesText) {
    Fixture x;
    x.dialogs.texts = {"ten"};
    MenuOutcome out = x.Choose(595);
    EXPECT_EQ(out.action, MenuAction::Message);
    EXPECT_NE(out.message.find("ten"), std::string::npos);
}

TEST(Menus, LongAnswersAreCut) {
    Fixture x;
    x.dialogs.texts = {std::string(400, 'x')};
    MenuOutcome out = x.Choose(314);
    EXPECT_EQ(out.command, "title " + std::string(kPromptAnswerMax, 'x'));
}

TEST(Menus, PasswordIsAskedHiddenAndNeverShown) {
    Fixture x;
    Set(x.r, kPassword, "old-secret");
    x.dialogs.secrets = {"new-secret"};
    MenuOutcome out = x.Choose(513);
    EXPECT_EQ(out.command, "password new-secret");
    for (const auto& s : x.dialogs.shown) EXPECT_EQ(s.find("old-secret"), std::string::npos);
}

TEST(Menus, QuitWhenDisabled) {
    Fixture x;
    Set(x.r, kAllowQuit, false);
    MenuOutcome out = x.Choose(115);
    EXPECT_EQ(out.action, MenuAction::Message);
    EXPECT_EQ(out.message, "Function disabled");
}

TEST(Menus, ItemsThatChangeTheRecord) {
    Fixture x;
    x.Choose(1203);
    EXPECT_EQ(Get(x.r, kPrintLevel), 2);
    const bool wizard = Get(x.r, kPrintWizard);
    x.Choose(122);
    EXPECT_NE(Get(x.r, kPrintWizard), wizard);
    x.Choose(5922);
    EXPECT_EQ(Get(x.r, kLineDropAction), 2);
    EXPECT_EQ(x.Choose(308).action, MenuAction::CaretChanged);
    x.dialogs.texts = {"socks.example:1080"};
    EXPECT_EQ(x.Choose(594).action, MenuAction::SettingsChanged);
    EXPECT_EQ(Get(x.r, kSocksServer), "socks.example:1080");
    EXPECT_EQ(x.Choose(318).action, MenuAction::FontsChanged);
    EXPECT_EQ(Get(x.r, kScreenFontFace), "Courier New");
    EXPECT_EQ(Get(x.r, kScreenFontCharset), 255);
}

TEST(Menus, BackgroundPicture) {
    Fixture x;
    x.dialogs.fileNames = {"/pics/sky.jpg"};
    EXPECT_EQ(x.Choose(118).action, MenuAction::PictureChanged);
    EXPECT_EQ(Get(x.r, kPictureFile), "/pics/sky.jpg");
    EXPECT_EQ(Get(x.r, kPictureMode), 2);
    EXPECT_EQ(Get(x.r, kPictureBrightness), 1000);
    x.Choose(119);
    EXPECT_EQ(Get(x.r, kPictureFile), "");
}

TEST(Menus, PrintScreenForm) {
    Fixture x;
    Set(x.r, kGraphicPrintScreen, true);
    Set(x.r, kPrintLevel, uint8_t(0));
    EXPECT_EQ(x.Choose(114).action, MenuAction::GraphicPrintScreen);
    Set(x.r, kPrintLevel, uint8_t(2));
    Set(x.r, kPrintWizard, false);
    EXPECT_EQ(x.Choose(114).action, MenuAction::PrintScreen);
    Set(x.r, kPrintWizard, true);
    EXPECT_EQ(x.Choose(114).action, MenuAction::GraphicPrintScreen);
}

TEST(Menus, TerminalTypeAsksForItsKeysFile) {
    Fixture x;
    x.f.programDir = "/usr/share/quillwin";
    x.f.keysFileOf = [](std::string_view type) { return type == "VT100" ? std::string("VT220.KYS") : std::string(type) + ".KYS"; };
    x.dialogs.answers = {0};
    MenuOutcome out = x.Choose(5603);  // VT100
    EXPECT_EQ(out.command, "TERM VT100");
    EXPECT_EQ(out.keysFile, "/usr/share/quillwin/VT220.KYS");

    Fixture y;
    y.dialogs.answers = {0, 1};  // old SCOANSI: yes; keys file: cancel
    out = y.Choose(5609);
    EXPECT_EQ(out.command, "TERM SCOANSI");
    EXPECT_TRUE(Get(y.r, kOldScoansi));
    EXPECT_EQ(out.keysFile, "");
}

TEST(Menus, WaitingForLaunchedProgramDropsTheCommand) {
    Fixture x;
    x.f.waitingForProgram = true;
    x.dialogs.answers = {0};
    EXPECT_EQ(x.Choose(116).action, MenuAction::None);
    x.dialogs.answers = {1};
    EXPECT_EQ(x.Choose(116).action, MenuAction::StopWaiting);
}

TEST(Menus, RefreshCaptionsAndChecks) {
    Fixture x;
    x.f.outputFile = "out.txt";
    x.f.columns = 80;
    x.f.height = 25;
    Set(x.r, kColumnGauge, true);
    Set(x.r, kJumpScroll, uint16_t(50));
    Set(x.r, kPrintLevel, uint8_t(3));
    Set(x.r, kPrintWizard, false);
    MenuLooks looks = RefreshMenu(MainMenu(), x.r, x.f);
    EXPECT_EQ(looks[101].caption, "Close out.txt");
    EXPECT_EQ(looks[102].caption, "&Open File To Send...");
    EXPECT_TRUE(looks[203].enabled);
    EXPECT_TRUE(looks[303].checked);
    EXPECT_TRUE(looks[3051].checked);  // 80x24 at a height of 25
    EXPECT_FALSE(looks[3052].checked);
    EXPECT_TRUE(looks[3072].checked);
    EXPECT_TRUE(looks[1204].checked);
    EXPECT_FALSE(looks[1201].checked);
    EXPECT_FALSE(looks[119].enabled);  // no picture loaded

    Set(x.r, kPrintWizard, true);
    x.f.outputFile.clear();
    x.f.pasting = true;
    looks = RefreshMenu(MainMenu(), x.r, x.f);
    EXPECT_FALSE(looks[1204].enabled);
    EXPECT_FALSE(looks[203].enabled);
    EXPECT_FALSE(looks[204].enabled);
    EXPECT_FALSE(looks[202].enabled);
}

TEST(Menus, BusyLeavesOnlyPrintingCopyPasteReviewAndAbort) {
    Fixture x;
    x.f.atTop = false;
    Set(x.r, kPrintWizard, false);  // the wizard greys the print levels on its own
    MenuLooks looks = RefreshMenu(MainMenu(), x.r, x.f);
    for (const auto& [id, look] : looks) {
        const bool allowed = id == 113 || id == 117 || id == 121 || (id >= 1201 && id <= 1204) || id == 114 ||
                             id == 116 || id == 122 || id == 201 || id == 204 || id == 608;
        SCOPED_TRACE(id);
        EXPECT_EQ(look.enabled, allowed);
    }
    x.f.reviewing = true;
    EXPECT_TRUE(RefreshMenu(MainMenu(), x.r, x.f)[403].enabled);
}

TEST(Menus, KioskMask) {
    EXPECT_TRUE(SmallMenu(0).empty());
    Menu all = SmallMenu(0x7FF);
    for (int id : {114, 116, 115, 611, 601, 201, 204, 580, 584, 902, 903}) EXPECT_TRUE(HasItem(all, id)) << id;
    // Print Screen and Copy only: the other submenus are gone.
    Menu two = SmallMenu(1 | 32);
    EXPECT_TRUE(HasItem(two, 114));
    EXPECT_TRUE(HasItem(two, 201));
    EXPECT_FALSE(HasItem(two, 115));
    EXPECT_FALSE(HasItem(two, 204));
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].items.size(), 1u);  // no separator left behind
}

TEST(Menus, MouseMenuFollowsTheMenuBar) {
    Fixture x;
    Menu kiosk = SmallMenu(1);  // Print Screen only
    x.f.kiosk = true;
    MenuLooks looks = RefreshMouseMenu(kiosk, x.r, x.f, "http://x");
    EXPECT_FALSE(looks[201].enabled);
    EXPECT_FALSE(looks[204].enabled);
    EXPECT_TRUE(looks[114].enabled);
    EXPECT_FALSE(looks[585].enabled);
    EXPECT_FALSE(looks[586].enabled);
    x.f.kiosk = false;
    looks = RefreshMouseMenu(MainMenu(), x.r, x.f, "");
    EXPECT_FALSE(looks[585].enabled);  // no word under the mouse
    EXPECT_TRUE(looks[201].enabled);
}

TEST(Menus, Accelerators) {
    using A = Accelerator;
    struct Case {
        int mods;
        const char* key;
        int id;
    } cases[] = {
        {A::kAlt, "1", 3053}, {A::kAlt, "x", 115}, {A::kAlt, "X", 115}, {A::kShift, "Insert", 204},
        {A::kCtrl, "Insert", 201}, {A::kAlt, "q", 0}, {A::kCtrl, "x", 0}, {A::kAlt | A::kShift, "x", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(AcceleratorItem(Accelerators(), c.mods, c.key), c.id) << c.key;
}

TEST(Menus, CaptionsAndHints) {
    EXPECT_EQ(PlainCaption("&Print Screen\bAlt+P"), "Print Screen");
    EXPECT_EQ(CaptionBeforeHint("132x24\bAlt+1"), "132x24");
    EXPECT_EQ(MenuTerminalTypes().size(), 15u);
}

}  // namespace
}  // namespace qw::settings
