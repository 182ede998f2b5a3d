#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app_session.h"
#include "platform/headless/fake_serial.h"
#include "print/print_stream.h"
#include "settings/settings_file.h"

using namespace qw;
namespace s = qw::settings;

namespace {

struct Words : ::testing::Test, core::testing::AppSession {
    Words() : AppSession({"/nonexistent", "/nonexistent", "/nonexistent/config", "/tmp"}) {}
    void SetUp() override { ASSERT_TRUE(started); }
    command::Interpreter& I() { return app->Interpreter(); }
    s::Record& Rec() { return app->Settings().record; }
};

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

// CONNECT takes the kind, the user, the password and the host from its
// address; nothing listens on the port, so each open fails with the
// connection's own text and the settings stay as the address gave them.
TEST_F(Words, ConnectAddresses) {
    struct Case {
        const char* line;
        uint8_t kind;
        const char* host;
        const char* user;
        const char* password;
    } cases[] = {
        {"CONNECT TELNET://127.0.0.1:1/", comm::kKindTelnet, "127.0.0.1:1", "", ""},
        {"CONNECT ssh://bob:pw@127.0.0.1:1", comm::kKindSsh, "127.0.0.1:1", "bob", "pw"},
        {"CONNECT RLogin://ann@127.0.0.1:1", comm::kKindRlogin, "127.0.0.1:1", "ann", "pw"},
        {"CONNECT 127.0.0.1:2", comm::kKindRlogin, "127.0.0.1:2", "ann", "pw"},  // no prefix: the kind stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const size_t messages = dialogs.shown.size();
        I().Execute(c.line);
        EXPECT_EQ(s::Get(Rec(), s::kConnectionType), c.kind);
        EXPECT_EQ(s::Get(Rec(), s::kHostName), c.host);
        EXPECT_EQ(s::Get(Rec(), s::kUserName), c.user);
        EXPECT_EQ(s::CurrentPassword(app->Settings()), *c.password ? c.password : "");
        EXPECT_FALSE(comm::IsConnected(app->Link()));
        EXPECT_GT(dialogs.shown.size(), messages);  // the open's failure is shown
    }
    I().Execute("COMMTYPE TELNETS");
    EXPECT_FALSE(I().State().ok);
    I().Execute("COMMTYPE WINSOCK");
    EXPECT_EQ(s::Get(Rec(), s::kConnectionType), comm::kKindTelnet);

    // The host moves no link, unless the user trusts it.
    for (const char* line : {"CONNECT TELNET://127.0.0.1:9", "COMMTYPE SSH", "DIAL 5551234", "HANGUP"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(I().Execute(line, 0, command::Source::kHost), command::kResultFailed);
    }
    EXPECT_EQ(s::Get(Rec(), s::kHostName), "127.0.0.1:2");
    EXPECT_EQ(s::Get(Rec(), s::kConnectionType), comm::kKindTelnet);
}

// The line words reach an open serial line at once.
TEST_F(Words, LineWordsApplyToAnOpenSerialLine) {
    auto port = std::make_shared<platform::FakeSerialPort::Record>();
    int opens = 0;
    app->Link().openSerial = [&](const std::string&, platform::SerialOpenError*, int*) {
        ++opens;
        port->closed = false;
        return std::unique_ptr<platform::SerialPort>(std::make_unique<platform::FakeSerialPort>(port));
    };
    s::Set(Rec(), s::kConnectionType, uint8_t(comm::kKindSerial));
    s::Set(Rec(), s::kPort, 1);
    ASSERT_EQ(comm::OpenConnection(app->Link(), true), comm::kOpened);
    I().Execute("BAUD 1152");
    I().Execute("8N1");
    ASSERT_FALSE(port->applied.empty());
    const platform::SerialLine& line = port->applied.back();
    EXPECT_EQ(line.baud, 115200u);
    EXPECT_EQ(line.dataBits, 8);
    EXPECT_EQ(line.parity, platform::Parity::kNone);
    EXPECT_EQ(opens, 1);
    I().Execute("PORT 2");  // another port: closed and opened again
    EXPECT_EQ(opens, 2);
    EXPECT_TRUE(comm::IsConnected(app->Link()));
    I().Execute("BREAK");
    EXPECT_NE(std::find(port->events.begin(), port->events.end(), "break 1"), port->events.end());
}

TEST_F(Words, PrintWordsReachAPrinterFile) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("qw-printwords-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string out = (dir / "out.prn").string();
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir);  // a printer name has at most 10 characters
    I().Execute("PRINTER out.prn");
    ASSERT_TRUE(I().State().ok);
    Host("\x1b[2J\x1b[HAbc\r\nDef");
    I().Execute("PRINTER-SETUP \x10" "1BE\x10" "0x");  // DLE and two hex digits stand for a byte
    I().Execute("PRINT/N 1 3 1 2");                    // rows without line ends
    I().Execute("EJECT");
    EXPECT_TRUE(I().State().ok);
    // The printer as the output file, and as COPY's destination.
    I().Execute("OPENO/S WPRN");
    EXPECT_EQ(I().State().lineReply, "00");
    I().Execute("WRITELINE into the output file");
    I().Execute("PRINTLINE \x10" "21 printed");
    I().Execute("CLOSEO");
    std::ofstream(dir / "page.txt") << "copied\r\n";
    I().Execute("COPY/S page.txt WPRN");
    EXPECT_EQ(I().State().lineReply, "00");
    I().Execute("COPY/S http://127.0.0.1:1/x.txt copy.txt");  // no URL reader in this build
    EXPECT_EQ(I().State().lineReply, "01");
    print::ClosePrinting(app->Print());
    EXPECT_EQ(ReadAll(out), "\x1b" "E\x10" "0xAbcDef\finto the output file\r\n! printed\r\ncopied\r\n");

    I().Execute("PRINTFONT \"Courier New\" 10");  // PRINTFONT sees its line in upper case
    EXPECT_EQ(s::Get(Rec(), s::kPrintFontName), "COURIER NEW");
    EXPECT_EQ(s::Get(Rec(), s::kPrintFontSize), 10.0);
    I().Execute("PRINTFONT Lucida Sans Typewriter 9");
    EXPECT_EQ(s::Get(Rec(), s::kPrintFontName), "LUCIDA SANS TYPEWRITER");
    I().Execute("PRINTFONT-ALT Courier,Mono");
    EXPECT_EQ(s::Get(Rec(), s::kAltPrintFonts), "Courier|Mono");
    I().Execute("PRINTMACRO P");
    EXPECT_EQ(s::Get(Rec(), s::kPrintMacroKey), 'P');
    I().Execute("RAW-SETUP /dev/lp0");  // a device name keeps its case
    EXPECT_EQ(s::Get(Rec(), s::kRawPortName), "/dev/lp0");
    I().Execute("RAW-SETUP DEFAULT");
    EXPECT_EQ(s::Get(Rec(), s::kRawPortName), "");
    for (const char* bad : {"PRINTFONT Courier", "PRINTFONT Courier big", "PRINT/N 1 2", "RAW-SETUP /dev/usb/lp0"}) {
        SCOPED_TRACE(bad);
        I().Execute(bad);
        EXPECT_FALSE(I().State().ok);
    }
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
}

namespace {

void DefineKey(keyboard::KeyboardState& kb, char key, const std::string& text) {
    keyboard::Define(kb.map, uint8_t(key), std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                     false, keyboard::KeyLayer::kUser);
}

// The transmit step's turns until no key run is left.
void StepRuns(core::Application& app) {
    for (int i = 0; i < 200 && keyboard::AnyRunActive(app.Keyboard().runs); ++i) app.Spine().TransmitStep();
}

}  // namespace

// CALL runs a definition and comes back; INVOKE drops the rest of the run.
// A definition the host calls runs its commands under the host's rules.
TEST_F(Words, CallAndInvokeRunDefinitions) {
    keyboard::KeyboardState& kb = app->Keyboard();
    DefineKey(kb, 'c', std::string("\0@TITLE called|", 15));
    DefineKey(kb, 'a', std::string("\0@CALL c|\0@TITLE after|", 24));
    DefineKey(kb, 'i', std::string("\0@INVOKE c|\0@TITLE dropped|", 28));
    I().Execute("CALL a");
    StepRuns(*app);
    EXPECT_EQ(s::Get(Rec(), s::kWindowTitle), "after");
    I().Execute("CALL i");
    StepRuns(*app);
    EXPECT_EQ(s::Get(Rec(), s::kWindowTitle), "called");
    EXPECT_FALSE(keyboard::AnyRunActive(kb.runs));
    I().Execute("CALL z");  // no definition
    EXPECT_EQ(I().State().result, command::kResultFailed);

    DefineKey(kb, 'h', std::string("\0@DEFAULTS|\0@HEXPATCH 3A 00|", 29));
    const uint8_t before = Rec()[0x3A];
    I().Execute("CALL h", 0, command::Source::kHost);
    StepRuns(*app);
    EXPECT_EQ(Rec()[0x3A], before);  // HEXPATCH refused: the run was the host's
}

TEST_F(Words, ComposeUnicodeAndWaitQuiet) {
    struct Case {
        const char* line;
        std::u16string sent;
        bool ok = true;
    } cases[] = {
        {"COMPOSE/S 'e", u"\u00E9"},      {"COMPOSE/S \"Y", u"\u0178"},  // the table's code 0x9F
        {"COMPOSE/S e=", u"\u20AC"},      {"COMPOSE/S >o", u"\u00F4"},   // a mark that composes
        {"COMPOSE/S <z", u"\u017E"},      {"COMPOSE/S <q", u"", false},  // nothing to compose
        {"UNICODE/S 263a", u"\u263A"},    {"UNICODE/S 1F600", u"\U0001F600"},
        {"UNICODE/S D800", u"", false},   {"UNICODE/S xyz", u"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        I().State().wideReply.clear();
        I().Execute(c.line);
        EXPECT_EQ(I().State().ok, c.ok);
        EXPECT_EQ(I().State().wideReply, c.sent);
    }

    // WAITQUIET holds the key runs until the host has been quiet; its end
    // is no failure for the error key.
    DefineKey(app->Keyboard(), 'e', std::string("\0@TITLE erred|", 14));
    I().Execute("ONERROR e");
    I().Execute("WAITQUIET 2");
    EXPECT_TRUE(app->Spine().State().waitFor.armed);
    clock.now += 3000;
    app->Spine().TransmitStep();
    EXPECT_FALSE(app->Spine().State().waitFor.armed);
    StepRuns(*app);
    EXPECT_NE(s::Get(Rec(), s::kWindowTitle), "erred");

    // WAIT counts tenths on the clock; F9 (the program-wide abort) ends it.
    int turns = 0;
    I().whileWaiting = [&] {
        ++turns;
        clock.now += 100;
    };
    I().Execute("WAIT 5");
    EXPECT_EQ(turns, 5);
    I().whileWaiting = [&] { I().State().grandAbort = true; };
    I().Execute("WAIT 600");
    EXPECT_TRUE(I().State().ok);
    I().Execute("WAIT soon");
    EXPECT_FALSE(I().State().ok);
}

// PICK writes fields of screen columns, one line per row that has them.
TEST_F(Words, PickWritesScreenColumns) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("qw-pick-" + std::to_string(getpid()) + ".csv");
    std::filesystem::remove(file);
    Host("\x1b[2J\x1b[HWidget    12.50  3-\r\nBolt       0.25 10 \r\nTotal\r\n");
    I().Execute("PICK 1 10 1 2 A");
    EXPECT_FALSE(I().State().ok);  // no output file
    I().Execute("OPENO " + file.string());
    I().Execute("PICK 1 9 1 2 A 11 15 1 2 N 17 19 1 2 - 1 5 3 3");
    EXPECT_TRUE(I().State().ok);
    I().Execute("CLOSEO");
    EXPECT_EQ(ReadAll(file), "\"Widget\",12.50,-3\r\n\"Bolt\",0.25,10\r\nTotal\r\n");
    for (const char* bad : {"PICK 1 200 1 2", "PICK 1 10 1 2 Q", "PICK 1 10 1"}) {
        SCOPED_TRACE(bad);
        I().Execute(bad);
        EXPECT_FALSE(I().State().ok);
    }
    std::filesystem::remove(file);
}

// CLONE starts a second copy of the program on the current settings file
// (a stand-in for the program here), only for a network link.
TEST(CloneWord, StartsACopyOnTheSettingsFile) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("qw-clone-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path got = dir / "args";
    std::ofstream(dir / "quillwin") << "#!/bin/sh\nprintf '%s|' \"$@\" > '" << got.string() << "'\n";
    fs::permissions(dir / "quillwin", fs::perms::owner_all);
    core::testing::AppSession s({dir.string(), dir.string(), (dir / "config").string(), "/tmp"});
    ASSERT_TRUE(s.started);
    command::Interpreter& i = s.app->Interpreter();
    settings::Set(s.app->Settings().record, settings::kConnectionType, uint8_t(comm::kKindSerial));
    i.Execute("CLONE");
    EXPECT_EQ(i.State().result, command::kResultFailed);
    settings::Set(s.app->Settings().record, settings::kConnectionType, uint8_t(comm::kKindSsh));
    settings::Set(s.app->Settings().record, settings::kHostName, "srv:2222");
    i.Execute("CLONE");
    EXPECT_TRUE(i.State().ok);
    s.app->Settings().fileName = (dir / "work.def").string();
    for (int n = 0; n < 500 && !(fs::exists(got) && fs::file_size(got) > 0); ++n) usleep(10000);
    EXPECT_EQ(ReadAll(got), "NONE|SSH://srv:2222|");
    fs::remove(got);
    i.Execute("CLONE");
    for (int n = 0; n < 500 && !(fs::exists(got) && fs::file_size(got) > 0); ++n) usleep(10000);
    EXPECT_EQ(ReadAll(got), (dir / "work.def").string() + "|");
    fs::remove_all(dir);
}

TEST_F(Words, PictureWordsStoreTheBackground) {
    const std::filesystem::path pic = std::filesystem::temp_directory_path() / ("qw-pic-" + std::to_string(getpid()) + ".bmp");
    std::ofstream(pic) << "BM";
    I().Execute("BMP " + pic.string() + " CELL 1 2 40 12 0 0 0 0 1200 0");
    EXPECT_TRUE(I().State().ok);
    EXPECT_EQ(s::Get(Rec(), s::kPictureFile), pic.string());
    EXPECT_EQ(s::Get(Rec(), s::kPictureMode), 1);
    EXPECT_EQ(s::Get(Rec(), s::kPicturePosition, 0), 0x00020001u);
    EXPECT_EQ(s::Get(Rec(), s::kPicturePosition, 1), 0x000C0028u);
    EXPECT_EQ(s::Get(Rec(), s::kPictureBrightness), 1200);
    EXPECT_EQ(s::Get(Rec(), s::kPictureContrast), 1000);  // 0 keeps it
    I().Execute("BMP-ADJUST 0 800");
    EXPECT_EQ(s::Get(Rec(), s::kPictureBrightness), 1200);
    EXPECT_EQ(s::Get(Rec(), s::kPictureContrast), 800);
    I().Execute("BMP-VIEW 10 10 50 60");
    EXPECT_EQ(s::Get(Rec(), s::kPictureViewport, 1), 0x003C0032u);
    I().Execute("BMP-WINDOW WATERMARK 0 0 0 0");
    EXPECT_EQ(s::Get(Rec(), s::kPictureMode), 2);
    EXPECT_EQ(s::Get(Rec(), s::kPicturePosition, 1), 0u);
    for (const std::string bad : {std::string("BMP /nonexistent/x.bmp"), "BMP " + pic.string() + " 1 2", std::string("BMP-VIEW 1 2 3"),
                                  std::string("BMP-ADJUST")}) {
        SCOPED_TRACE(bad);
        I().Execute(bad);
        EXPECT_FALSE(I().State().ok);
    }
    EXPECT_EQ(s::Get(Rec(), s::kPictureFile), pic.string());
    I().Execute("BMP-CLOSE");
    EXPECT_EQ(s::Get(Rec(), s::kPictureFile), "");
    std::filesystem::remove(pic);
}
