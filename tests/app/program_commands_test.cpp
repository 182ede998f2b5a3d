#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app_session.h"
#include "app/program_commands.h"
#include "engine/screen_text.h"
#include "keyboard/key_dispatch.h"
#include "keyboard/keyboard_config.h"
#include "platform/headless/fake_serial.h"

using namespace qw;

namespace {

struct App : ::testing::Test, core::testing::AppSession {
    App() : AppSession({"/nonexistent", "/nonexistent", "/nonexistent/config", "/tmp"}) {}
    void SetUp() override { ASSERT_TRUE(started); }
    // Host bytes through the engine's receive step alone.
    void Host(const std::string& bytes) {
        engine::MemoryInput in(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        engine::Interpreter& e = app->Screen().Engine();
        engine::HostInput* old = e.input;
        e.input = &in;
        while (!in.Done()) engine::ReceiveStep(e);
        e.input = old;
    }
};

}  // namespace

TEST_F(App, SendQueuesTextOrAScreenRegion) {
    command::Interpreter& i = app->Interpreter();
    i.Execute("SET TEMP=x");
    i.Execute("SEND \"${TEMP}\"");
    EXPECT_EQ(app->Spine().State().pendingWide, u"x\r");
    app->Spine().State().pendingWide.clear();

    Host("\x1b[2;3Habc\x1b[3;3Hdef\x1b(0\x1b[4;3Hqk\x1b(B");
    i.Execute("SEND/N 3 5 2 4");
    EXPECT_EQ(app->Spine().State().pendingWide, u"abc\rdef\r\u2500\u2510 ");
    EXPECT_EQ(i.Execute("SEND 3 5 2"), command::kResultOk);
    EXPECT_FALSE(i.State().ok);  // a region needs four numbers
}

TEST_F(App, TitleCharsetAndWaitFor) {
    command::Interpreter& i = app->Interpreter();
    i.Execute("TITLE My Host");
    EXPECT_EQ(settings::Get(app->Settings().record, settings::kWindowTitle), "My Host");

    i.Execute("CHARSET/S UTF8");
    EXPECT_EQ(i.State().lineReply, "00");
    i.Execute("CHARSET/S NO-SUCH-SET");
    EXPECT_EQ(i.State().lineReply, "01");

    i.Execute("WAITFOR login: 2");
    EXPECT_EQ(app->Screen().Engine().waitFor, "LOGIN:");
    EXPECT_TRUE(app->Spine().State().waitFor.armed);
    Host("host Login:");
    EXPECT_TRUE(app->Screen().Engine().waitMatched);
    app->Spine().onStep();
    EXPECT_FALSE(app->Spine().State().waitFor.armed);

    // Without seconds the wait lasts a day, and an expired wait goes to the error key.
    i.Execute("WF prompt>");
    EXPECT_EQ(app->Spine().State().waitFor.atMillis, clock.now + 24ull * 3600 * 18 * 55);
    app->Keyboard().map = {};
    clock.now = app->Spine().State().waitFor.atMillis + 1;
    app->Spine().TransmitStep();
    EXPECT_FALSE(app->Spine().State().waitFor.armed);
    EXPECT_TRUE(app->Screen().Engine().waitFor.empty());
}

TEST_F(App, TermSelectsATypeWithItsDefaults) {
    command::Interpreter& i = app->Interpreter();
    engine::Interpreter& e = app->Screen().Engine();
    const settings::Record& rec = app->Settings().record;
    i.Execute("TERM SCOANSI");
    EXPECT_TRUE(i.State().ok);
    EXPECT_EQ(e.type->name, "SCOANSI");
    EXPECT_EQ(app->Screen().Screen().buf.rows, 25);  // 80 x 25, no status line
    EXPECT_FALSE(e.statusLineShown);
    EXPECT_EQ(settings::Get(rec, settings::kTerminalType), "SCOANSI");
    i.Execute("TERM wyse50");
    EXPECT_EQ(e.type->name, "WYSE50");
    EXPECT_TRUE(e.family.propagate);
    EXPECT_EQ(app->Screen().Screen().buf.rows, 24);
    i.Execute("TERM WYSE60");
    EXPECT_FALSE(e.family.propagate);
    EXPECT_EQ(settings::Get(rec, settings::kTerminalType), "WYSE60");
    // Not a terminal type: an invalid parameter, and nothing changes.
    for (const char* bad : {"TERM WYSE99", "TERM", "TERM VT100 VT220"}) {
        i.Execute(bad);
        EXPECT_FALSE(i.State().ok) << bad;
        EXPECT_EQ(e.type->name, "WYSE60") << bad;
        EXPECT_EQ(settings::Get(rec, settings::kTerminalType), "WYSE60") << bad;
    }
}

// The Delete key of each type is what the terminfo entry of the name the
// type gives the host (kdch1) says, so Delete deletes under the cursor in
// bash, vim and less; Backspace stays the configured backspace character.
TEST_F(App, TheDeleteKeyOfEachTypeIsItsTerminfoKey) {
    const struct {
        const char* type;
        std::vector<uint8_t> del;
    } cases[] = {
        {"VT220", {0x1B, '[', '3', '~'}}, {"VT420", {0x1B, '[', '3', '~'}}, {"LINUX", {0x1B, '[', '3', '~'}},
        {"SCOANSI", {0x7F}},              {"AT386", {0x1B, '[', 'P'}},      {"QUILLWIN", {0x7F}},
        {"WYSE60", {0x7F}},
    };
    for (const auto& c : cases) {
        app->Interpreter().Execute(std::string("TERM ") + c.type);
        ASSERT_EQ(app->Screen().Engine().type->name, c.type);
        EXPECT_EQ(keyboard::HostSequenceOf(app->Keyboard(), keyboard::key::kDel), c.del) << c.type;
        EXPECT_EQ(keyboard::HostSequenceOf(app->Keyboard(), keyboard::key::kBackspace),
                  std::vector<uint8_t>{keyboard::BackspaceCharacter(app->Settings().record)})
            << c.type;
    }
}

TEST_F(App, PrinterCommandsReachThePrintStream) {
    command::Interpreter& i = app->Interpreter();
    settings::Record& rec = app->Settings().record;
    char tmpl[] = "/tmp/qw-print-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    char* old = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir.c_str()), 0);

    i.Execute("PRINTER out.prn");  // a device printer: a file, whose name keeps its case
    EXPECT_TRUE(i.State().ok);
    EXPECT_EQ(settings::Get(rec, settings::kPrinterName), "out.prn");
    i.Execute("PRINTLINE hello there");
    i.Execute("PRINTLN second");
    Host("\x1b[2J\x1b[HHello\r\nWorld\x1b(0qk\x1b(B");
    i.Execute("PRINT 1 7 1 2");  // a region: its rows, each with a line end
    if (FILE* f = std::fopen((dir + "/page.txt").c_str(), "wb")) {
        std::fputs("caf\xE9\r\n", f);
        std::fclose(f);
    }
    i.Execute("PRINTFILE /I page.txt");  // a device printer gets the file's bytes
    EXPECT_TRUE(i.State().ok);
    for (const char* bad : {"PRINTFILE missing.txt", "PRINTFILE /X page.txt", "PRINTFILE", "PRINTFILE page.JPG"}) {
        i.Execute(bad);
        EXPECT_FALSE(i.State().ok) << bad;
    }
    print::ClosePrinting(app->Print());
    std::string got;
    if (FILE* f = std::fopen((dir + "/out.prn").c_str(), "rb")) {
        char buf[256];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) got.append(buf, n);
        std::fclose(f);
    }
    EXPECT_EQ(got, "hello there\r\nsecond\r\nHello  \r\nWorld??\r\ncaf\xE9\r\n");

    i.Execute("PRINTER no-such-dir/x");
    EXPECT_FALSE(i.State().ok);

    i.Execute("PRINTLEVEL raw");
    EXPECT_EQ(settings::Get(rec, settings::kPrintLevel), 3);
    const struct {
        const char* command;
        int level;
    } lows[] = {{"PRINTLOW ON", 1}, {"PRINTLOW OFF", 0}, {"PRINTLOW SP", 2}, {"PRINTLOW RAW", 3}};
    for (const auto& c : lows) {
        i.Execute(c.command);
        EXPECT_EQ(settings::Get(rec, settings::kPrintLevel), c.level) << c.command;
    }
    i.Execute("PRINTLEVEL WIZARD");
    EXPECT_TRUE(settings::Get(rec, settings::kPrintWizard));
    i.Execute("PRINTTOFILE out.txt");
    EXPECT_TRUE(settings::Get(rec, settings::kPrintToFile));
    EXPECT_EQ(settings::Get(rec, settings::kPrintFileName), "out.txt");
    i.Execute("PRINTTOFILE off");
    EXPECT_FALSE(settings::Get(rec, settings::kPrintToFile));
    EXPECT_EQ(settings::Get(rec, settings::kPrintFileName), "out.txt");
    i.Execute("PRINTINIT init.txt");
    EXPECT_EQ(settings::Get(rec, settings::kPrintInitFile), "init.txt");
    i.Execute("FLUSHTIMER 12");
    EXPECT_EQ(settings::Get(rec, settings::kFlushTimer), 12);
    for (const char* bad : {"PRINTLEVEL MEDIUM", "FLUSHTIMER -1", "FLUSHTIMER", "PRINTER", "PRINTTOFILE", "PRINTINIT",
                            "PRINTLOW SPOOLERS", "PRINTLOW"}) {
        i.Execute(bad);
        EXPECT_FALSE(i.State().ok) << bad;
    }
    EXPECT_EQ(settings::Get(rec, settings::kFlushTimer), 12);

    EXPECT_EQ(chdir(old), 0);
    std::free(old);
    std::filesystem::remove_all(dir);
}

// What the window shows is what the screen holds, after a burst that clears,
// colours and draws line glyphs.
TEST_F(App, DisplayImageFollowsTheScreen) {
    Host("\x1b[2J\x1b[H\x1b[1;31mRed bold\x1b[0m normal \x1b[44mblue bg\x1b[0m\r\n"
         "\x1b(0lqqk\r\nx  x\r\nmqqj\x1b(B\r\n24 80\r\n");
    engine::UpdateCursor(app->Screen().Screen());
    for (int row = 1; row <= 5; ++row) {
        for (int col = 1; col <= 20; ++col)
            EXPECT_EQ(display.At(row, col), engine::CellAt(app->Screen().Screen(), row, col))
                << "row " << row << " col " << col;
    }
}

// A soft-character load reaches the window's loader: its parameters, its
// data and its end; a front end that draws none gets no data.
TEST_F(App, SoftCharacterLoadIsHandedOn) {
    for (bool takes : {true, false}) {
        SCOPED_TRACE(takes ? "window draws them" : "nothing draws them");
        window.takesSoftChars = takes;
        window.softData.clear();
        window.softEnds = 0;
        Host("\x1b[H\x1bP1;1;1{ @~~/??\x1b\\after");
        app->Screen().ReceiveLoop();
        ASSERT_GE(window.softParams.size(), 3u);
        EXPECT_EQ(window.softParams[0], 1);
        EXPECT_EQ(window.softData.find("~~/??") != std::string::npos, takes) << window.softData;
        EXPECT_EQ(window.softEnds, takes ? 1 : 0);
        EXPECT_EQ(app->Screen().RowText(1), "after");
    }
}

// READ, MERGE, SAVE and DEFINE reach the key map; a bad keys file changes
// nothing and says so; the host may not load keys files.
TEST_F(App, KeysFileCommands) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("qw_keys_cmd_" + std::to_string(getpid()));
    fs::create_directories(dir);
    auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    };
    const std::string good = write("good.kys", "ahello\nbbye\n");
    const std::string more = write("more.kys", "cmore\n");
    const std::string bad = write("bad.kys", std::string("\0\3\x3B\1\1\0\0x", 8));
    command::Interpreter& i = app->Interpreter();
    keyboard::KeyMap& map = app->Keyboard().map;

    EXPECT_EQ(i.Execute("READ " + good), command::kResultOk);
    EXPECT_TRUE(keyboard::IsDefined(map, 'a'));
    EXPECT_TRUE(keyboard::IsDefined(map, 'b'));
    EXPECT_EQ(i.Execute("MERGE " + more), command::kResultOk);
    EXPECT_TRUE(keyboard::IsDefined(map, 'c'));
    EXPECT_TRUE(keyboard::IsDefined(map, 'a'));
    EXPECT_EQ(i.Execute("READ " + more), command::kResultOk);  // READ replaces
    EXPECT_FALSE(keyboard::IsDefined(map, 'a'));

    dialogs.shown.clear();
    EXPECT_EQ(i.Execute("READ " + bad), command::kResultOk);
    EXPECT_TRUE(keyboard::IsDefined(map, 'c'));  // nothing lost
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0], "QuillWin: UNABLE TO READ KEYFILE: " + bad);
    i.Execute("READ");
    EXPECT_FALSE(i.State().ok);  // no name

    EXPECT_EQ(i.Execute("DEFINE x xyz|"), command::kResultOk);
    EXPECT_TRUE(keyboard::IsDefined(map, 'x'));
    const std::string saved = (dir / "Saved.kys").string();  // the name keeps its case
    EXPECT_EQ(i.Execute("SAVE " + saved), command::kResultOk);
    EXPECT_TRUE(fs::exists(saved));
    EXPECT_EQ(i.Execute("SAVE /nonexistent/dir/k.kys"), command::kResultFailed);

    EXPECT_EQ(i.Execute("READ " + good, 0, command::Source::kHost), command::kResultFailed);
    EXPECT_EQ(i.Execute("MERGE " + good, 0, command::Source::kHost), command::kResultFailed);
    EXPECT_FALSE(keyboard::IsDefined(map, 'a'));
    fs::remove_all(dir);
}

// The download folder keeps the case it was given.
TEST_F(App, DownloadFolderKeepsItsCase) {
    settings::Set(app->Settings().record, settings::kDownloadDir, "/home/Ann/My Downloads/");
    command::Invocation inv{command::ArgReader("")};
    EXPECT_EQ(app->Interpreter().Substitute(inv, "${QUL_DOWNDIR}"), "/home/Ann/My Downloads");  // no final separator
}

// Replies that find no room to wait are reported on the status line.
TEST_F(App, RefusedRepliesAreReported) {
    std::string requests;
    for (int i = 0; i < 5000; ++i) requests += "\x1b[c";  // far more replies than can wait
    Host(requests);
    ASSERT_GT(app->Screen().Engine().failedReplies, 0);
    app->Screen().ReceiveLoop();
    const engine::Screen& s = app->Screen().Screen();
    EXPECT_NE(engine::ScreenRowText(s, s.buf.totalRows).find("UNABLE TO TRANSMIT"), std::string::npos);
}

// CHARSET takes the names a Linux user types; an unknown name and a table
// that is not there are told on the status line, the table once.
TEST_F(App, CharsetNamesAndMissingTables) {
    command::Interpreter& i = app->Interpreter();
    window.drawsStatus = true;
    i.Execute("CHARSET klingon");
    EXPECT_FALSE(i.State().ok);
    EXPECT_EQ(window.status, (std::vector<std::string>{"UNKNOWN CHARACTER SET: KLINGON"}));
    window.status.clear();

    i.Execute("CHARSET utf-8");
    ASSERT_TRUE(i.State().ok);
    Host("caf\xC3\xA9 ");
    i.Execute("CHARSET latin2");  // no tables in this program's folders
    ASSERT_TRUE(i.State().ok);
    Host("\xA1\xB1\xA1");
    EXPECT_EQ(engine::ScreenRowText(app->Screen().Screen(), 1), "café \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(window.status, (std::vector<std::string>{"TRANSLATION FILE NOT FOUND: i-8859-2.uni"}));
}

// DIAL and HANGUP on a serial line with a modem on it.
TEST_F(App, DialAndHangUpOnASerialLine) {
    auto port = std::make_shared<platform::FakeSerialPort::Record>();
    platform::ScriptedModem modem;
    modem.dial = "BUSY";
    app->Link().openSerial = [&](const std::string&, platform::SerialOpenError*, int*) {
        port->closed = false;
        auto p = std::make_unique<platform::FakeSerialPort>(port);
        p->onWrite = std::ref(modem);
        return std::unique_ptr<platform::SerialPort>(std::move(p));
    };
    settings::Record& rec = app->Settings().record;
    settings::Set(rec, settings::kConnectionType, uint8_t(comm::kKindSerial));
    window.drawsStatus = true;
    command::Interpreter& i = app->Interpreter();
    i.Execute("DIAL \"555 1234\" 3 1");
    EXPECT_EQ(settings::Get(rec, settings::kDialNumber), "555 1234");
    EXPECT_EQ(settings::Get(rec, settings::kDialWait), 3);
    EXPECT_EQ(settings::Get(rec, settings::kDialRetries), 1);
    EXPECT_EQ(modem.dials, 2);
    EXPECT_EQ(window.status.back(), "BAD MODEM STATUS: BUSY");

    modem.dial = "CONNECT 2400";
    i.Execute("DIAL");  // the stored number, wait and retries
    EXPECT_EQ(modem.dials, 3);
    EXPECT_TRUE(comm::IsConnected(app->Link()));
    port->written.clear();
    i.Execute("HANGUP");
    EXPECT_EQ(port->written, "+++ATH\r");
    i.Execute("DIAL 123 soon");
    EXPECT_FALSE(i.State().ok);
    EXPECT_EQ(settings::Get(rec, settings::kDialNumber), "555 1234") << "nothing stored from an invalid DIAL";
}

// The user presses Alt-A (the program-wide abort).
static void TypeAltA(core::Application& app) {
    keyboard::KeyEvent altA;
    altA.scanCode = 38;  // the A key
    altA.keysym = 'a';
    altA.alt = true;
    altA.text = "a";
    keyboard::TranslateKeyEvent(app.KeyboardPort().Translator(), altA);
}

// Alt-A typed during WAIT reaches the program's abort and ends the wait at
// the next turn, as F9 does (the clock here never moves on by itself).
TEST_F(App, AltAEndsAWait) {
    TypeAltA(*app);
    command::Interpreter& i = app->Interpreter();
    const std::function<void()> turn = i.whileWaiting;
    int turns = 0;
    i.whileWaiting = [&] {
        if (++turns > 50) i.State().grandAbort = true;  // the test's own way out
        turn();
    };
    i.Execute("WAIT 600");
    EXPECT_LE(turns, 2);
    EXPECT_TRUE(i.State().ok);
}

// Alt-A reaches the dial loop while it waits for the modem: the dial ends
// at once, with the modem told to stop and no failure to report.
TEST_F(App, AltAAbortsADial) {
    auto port = std::make_shared<platform::FakeSerialPort::Record>();
    int dials = 0;
    app->Link().openSerial = [&](const std::string&, platform::SerialOpenError*, int*) {
        auto p = std::make_unique<platform::FakeSerialPort>(port);
        // The modem takes the init and then says nothing while it dials;
        // the user gives up.
        p->onWrite = [&](platform::FakeSerialPort::Record& r, std::string_view text) {
            if (text.starts_with("ATV1E1")) r.input += "\r\nOK\r\n";
            if (!text.starts_with("ATD")) return;
            ++dials;
            TypeAltA(*app);
        };
        return std::unique_ptr<platform::SerialPort>(std::move(p));
    };
    settings::Record& rec = app->Settings().record;
    settings::Set(rec, settings::kConnectionType, uint8_t(comm::kKindSerial));
    window.drawsStatus = true;
    const uint64_t start = clock.now;
    app->Interpreter().Execute("DIAL 5551234 10 3");
    EXPECT_EQ(dials, 1) << "no retry after an abort";
    EXPECT_LT(clock.now - start, 10000u);
    EXPECT_TRUE(port->written.ends_with("ATD5551234\r\r")) << port->written;
    EXPECT_EQ(window.status, (std::vector<std::string>{std::string(39, ' ') + "Hit <alt-A> to abort DIAL", ""}));
    EXPECT_NE(app->Link().traceText.find("USER CANCEL"), std::string::npos);

    // The next dial starts afresh.
    app->Interpreter().Execute("DIAL 5551234");
    EXPECT_EQ(dials, 2);
}

// KEEP writes the screen into the output file; CLOSEO names it in
// QUL_LAST_RECD; a printer file is held to the download lock like any other.
TEST_F(App, KeepAndTheDownloadLock) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("qw-keep-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "lock");
    window.drawsStatus = true;
    command::Interpreter& i = app->Interpreter();
    i.Execute("KEEP");
    EXPECT_EQ(dialogs.shown.back(), "QuillWin: NO OUTPUT FILE OPEN");

    Host("\x1b[2;1Habc\x1b[3;1Hd\xe9" "f");  // Latin-1 from the host, UTF-8 in the file
    i.Execute("OPENO " + (dir / "Screen.txt").string());
    i.Execute("KEEP 1 3 2 3");
    i.Execute("KEEP/N 1 2 2 3");
    i.Execute("CLOSEO");
    i.Execute("ENV/S QUL_LAST_RECD");
    EXPECT_EQ(i.State().lineReply, (dir / "Screen.txt").string());
    std::ifstream in(dir / "Screen.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "abc\r\nd\xc3\xa9" "f\r\nabd\xc3\xa9");

    i.Execute("DOWNLOAD-LOCK " + (dir / "lock").string());
    i.Execute("PRINTTOFILE " + (dir / "print.txt").string());
    EXPECT_FALSE(i.State().ok);
    ASSERT_FALSE(window.status.empty());
    EXPECT_EQ(window.status.back(), "OUTPUT FILES ALLOWED ONLY IN: " + fs::canonical(dir / "lock").string());
    i.Execute("PRINTTOFILE print.txt");
    EXPECT_TRUE(i.State().ok);
    EXPECT_EQ(settings::Get(app->Settings().record, settings::kPrintFileName), (dir / "lock" / "print.txt").string());
    i.Execute("DOWNLOAD-LOCK");
    fs::remove_all(dir);
}
