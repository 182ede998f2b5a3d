// The menus of the whole program: an item leaves its command for the main
// loop, acts on the settings or asks first; the host name item connects and
// asks again after a failure; accelerators choose items.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app_session.h"
#include "platform/headless/recording_printer.h"
#include "print/print_stream.h"

using namespace qw;

namespace {

struct Menus : ::testing::Test, core::testing::AppSession {
    Menus() : AppSession({"/nonexistent", "/nonexistent", "/nonexistent/config", "/tmp"}) {}
    void SetUp() override {
        ASSERT_TRUE(started);
        app->Menus().Install(core::kNormalMenus);
    }
    std::string& Pending() { return app->Spine().State().pendingCommand; }
    settings::Record& Rec() { return app->Settings().record; }
};

TEST_F(Menus, ItemsLeaveTheirCommandForTheMainLoop) {
    settings::Set(Rec(), settings::kColumnGauge, false);
    app->Menus().Choose(303);
    EXPECT_EQ(Pending(), "GAUGE ON");
    settings::Set(Rec(), settings::kColumnGauge, true);
    app->Menus().Choose(303);
    EXPECT_EQ(Pending(), "GAUGE OFF");
}

TEST_F(Menus, RecordedIntoAMacro) {
    app->Interpreter().Recorder().Start();
    app->Menus().Choose(116);
    EXPECT_NE(app->Interpreter().Recorder().Buffer().find("EJECT"), std::string::npos);
}

TEST_F(Menus, HostNameConnectsAndAsksAgainAfterAFailure) {
    settings::Set(Rec(), settings::kConnectionType, uint8_t(comm::kKindTelnet));
    // Port 1 on this machine refuses; the second answer gives up.
    dialogs.texts = {"127.0.0.1:1"};
    app->Menus().Choose(591);
    EXPECT_EQ(settings::Get(Rec(), settings::kHostName), "127.0.0.1:1");
    ASSERT_GE(dialogs.shown.size(), 3u);
    EXPECT_EQ(dialogs.shown[0].rfind("Host Name: Enter Host Name or # [:port]", 0), 0u);
    EXPECT_EQ(dialogs.shown[1].rfind("QuillWin: ", 0), 0u);  // the connection's error
    EXPECT_EQ(dialogs.shown[2], "Host Name: Enter Host Name or # [:port] 127.0.0.1:1");
    EXPECT_FALSE(comm::IsConnected(app->Link()));
}

TEST_F(Menus, DialogsThisFrontEndLacksAreSaidSo) {
    app->Menus().Choose(205);
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_NE(dialogs.shown.back().find("not available"), std::string::npos);
}

TEST_F(Menus, AcceleratorsFollowTheirSetting) {
    keyboard::KeyEvent altX;
    altX.alt = true;
    altX.keysym = 'x';
    settings::Set(Rec(), settings::kAllowQuit, true);
    settings::Set(Rec(), settings::kAllowAccelerators, true);
    EXPECT_TRUE(app->Menus().Accelerator(altX));
    EXPECT_EQ(Pending(), "END");
    Pending().clear();
    settings::Set(Rec(), settings::kAllowAccelerators, false);
    EXPECT_FALSE(app->Menus().Accelerator(altX));
    EXPECT_EQ(Pending(), "");
}

TEST_F(Menus, KioskMenuKeepsItsMask) {
    app->Menus().Install(1 | 4);  // Print Screen and Quit
    EXPECT_TRUE(settings::HasItem(app->Menus().Bar(), 114));
    EXPECT_TRUE(settings::HasItem(app->Menus().Bar(), 115));
    EXPECT_FALSE(settings::HasItem(app->Menus().Bar(), 201));
    // An accelerator whose item the menu lacks does nothing.
    keyboard::KeyEvent altD;
    altD.alt = true;
    altD.keysym = 'd';
    EXPECT_FALSE(app->Menus().Accelerator(altD));
}

// Print Screen prints what the mouse marked: as text, and drawn.
TEST_F(Menus, PrintScreenPrintsTheMarkedRegion) {
    platform::RecordingDevices devices;
    platform::RecordingDesktop desktop;
    app->Print().services.devices = &devices;
    app->Print().services.desktop = &desktop;
    Host("\x1b[H\x1b[2Jfirst row\r\nsecond row here\r\nthird row");
    window.marked = core::MarkedRegion{1, 1, 7, 2, 6};  // a stream from "row" to "second"

    settings::Set(Rec(), settings::kGraphicPrintScreen, false);
    settings::Set(Rec(), settings::kPrinterName, "screen.prn");
    app->Menus().Choose(114);
    print::CloseJob(app->Print(), false);
    EXPECT_EQ(devices.contents["screen.prn"], "row\r\nsecond\r\n");

    settings::Set(Rec(), settings::kGraphicPrintScreen, true);
    settings::Set(Rec(), settings::kPrinterName, "WPRN");
    print::SetPrinterName(app->Print(), "WPRN");
    app->Menus().Choose(114);
    ASSERT_TRUE(print::CloseJob(app->Print(), false));
    ASSERT_EQ(desktop.documents.size(), 1u);
    EXPECT_EQ(platform::RecordingDesktop::Lines(desktop.documents[0].pages.at(0)),
              (std::vector<std::u16string>{u"row", u"second"}));
}

}  // namespace

namespace {

TEST_F(Menus, MenuLanguageSwitchesToAModuleAndBack) {
    const std::string dir = ::testing::TempDir() + "/menus_language";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/quilldeu.lang") << "language 1031\nmenu MAINMENU\n&Datei\n\t115\t&Beenden\nmenu MOUSEMENU\n201\tKopieren\n"
                                              "string 11001 BEEP OFF\n";
    // A session whose program folder holds the module.
    core::testing::AppSession s({dir, dir, dir + "/config", "/tmp"});
    ASSERT_TRUE(s.started);
    s.app->Menus().Install(core::kNormalMenus);
    EXPECT_EQ(s.app->Interpreter().Execute("MENULANGUAGE Deutsch"), command::kResultOk);
    EXPECT_EQ(settings::Get(s.app->Settings().record, settings::kMenuLanguage), 1031);
    ASSERT_EQ(s.app->Menus().Bar().size(), 1u);
    EXPECT_EQ(s.app->Menus().Bar()[0].caption, "&Datei");
    // The module's numbered texts are items too.
    s.app->Menus().Choose(11001);
    EXPECT_EQ(s.app->Spine().State().pendingCommand, "BEEP OFF");
    s.app->Interpreter().Execute("MENULANGUAGE 0");
    EXPECT_EQ(settings::Get(s.app->Settings().record, settings::kMenuLanguage), 0);
    EXPECT_GT(s.app->Menus().Bar().size(), 1u);
    // A language without a module fails and leaves the setting at 0.
    EXPECT_NE(s.app->Interpreter().Execute("MENULANGUAGE French"), command::kResultOk);
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// The wheel and the review of the scroll-back.
struct Wheel : Menus {
    std::vector<uint16_t> Ring() {
        std::vector<uint16_t> out;
        while (auto c = keyboard::RingTake(app->Keyboard().ring)) out.push_back(*c);
        return out;
    }
};

TEST_F(Wheel, UpStartsTheReviewOrGoesToAHostThatReadsTheMouse) {
    settings::Set(Rec(), settings::kWheelAction, uint8_t(1));
    app->Events().Wheel(2, false, true);
    EXPECT_EQ(Pending(), "REVIEW");
    EXPECT_EQ(Ring(), std::vector<uint16_t>{keyboard::key::kUp});  // the second notch moves it
    Pending().clear();
    app->Events().Wheel(-1, false, true);
    EXPECT_EQ(Pending(), "");  // down outside the review: nothing

    // With the host reading the mouse the wheel gives cursor keys.
    Host("\x1b[?1000h");
    app->Events().Wheel(-2, false, true);
    EXPECT_EQ(Ring(), (std::vector<uint16_t>{keyboard::key::kDown, keyboard::key::kDown}));
    // Alt keeps it for the review.
    app->Events().Wheel(1, true, true);
    EXPECT_EQ(Pending(), "REVIEW");
    Pending().clear();
    // Not from the main loop (a command runs): nothing.
    Host("\x1b[?1000l");
    app->Events().Wheel(1, false, false);
    EXPECT_EQ(Pending(), "");
    // So does a full-screen program on the alternate screen.
    Host("\x1b[?1049h");
    app->Events().Wheel(1, false, true);
    EXPECT_EQ(Ring(), std::vector<uint16_t>{keyboard::key::kUp});
    EXPECT_EQ(Pending(), "");
    Host("\x1b[?1049l");
    settings::Set(Rec(), settings::kWheelAction, uint8_t(2));
    app->Events().Wheel(1, false, true);
    EXPECT_EQ(Ring(), std::vector<uint16_t>{keyboard::key::kUp});
}

TEST_F(Wheel, ReviewShowsOlderLinesAndReturns) {
    for (int i = 1; i <= 40; ++i) Host("row " + std::to_string(i) + "\r\n");
    const std::string live = app->Screen().RowText(1);
    // Up twice, then leave.
    for (uint16_t k : {keyboard::key::kUp, keyboard::key::kUp, uint16_t(27)}) keyboard::RingPut(app->Keyboard().ring, k);
    app->Interpreter().Execute("REVIEW");
    EXPECT_FALSE(app->Reviewing());
    EXPECT_EQ(app->Screen().RowText(1), live);
    EXPECT_TRUE(Ring().empty());
}

}  // namespace
