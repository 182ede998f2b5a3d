// The host-invoked functions on the program: the command interpreter, the
// print stream, the key map and the trace behind the engine's ports.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

#include "app_session.h"
#include "keyboard/key_map.h"
#include "keyboard/keys_file.h"
#include "keyboard/type_ahead_ring.h"
#include "platform/files.h"
#include "platform/headless/recording_printer.h"
#include "transfer/transfer_options.h"
#include "print/print_stream.h"

using namespace qw;

namespace {

struct HostApp : ::testing::Test, core::testing::AppSession {
    platform::RecordingDevices printers;

    HostApp() : AppSession({"/nonexistent", "/nonexistent", "/nonexistent/config", "/tmp", "/tmp"}) {}
    void SetUp() override {
        ASSERT_TRUE(started);
        app->Print().services.devices = &printers;
    }
    std::string Row(int r) { return app->Screen().RowText(r); }
};

TEST_F(HostApp, HostCommandsRunWithTheHostAsSource) {
    Host("\x1e" "TITLE From The Host" "\x1d");
    EXPECT_EQ(settings::Get(app->Settings().record, settings::kWindowTitle), "From The Host");
    EXPECT_EQ(Row(1), "TITLE From The Host");

    // A word the host may not use does not run.
    const std::string before = app->Interpreter().State().downloadDir;
    Host("\x1e" "DOWNLOAD-DIR /etc" "\x1d");
    EXPECT_EQ(app->Interpreter().State().downloadDir, before);
}

TEST_F(HostApp, PassthroughStopsAfterAnEscapeThatFailedToMatch) {
    ASSERT_TRUE(print::SetPrinterName(app->Print(), "LPT1"));
    Host("\x1b[5i" "report\x1b" "\x1b[4i" "after");
    print::ClosePrinting(app->Print());
    ASSERT_EQ(printers.contents.size(), 1u);
    EXPECT_EQ(printers.contents.begin()->second, "report\x1b");
    EXPECT_EQ(Row(1), "after");  // the host's output after the stop is the screen's again
}

// PASSTHRU started by hand: the host's bytes go to the printer until its
// stop sequence; a key typed ends it (and is taken), as does the end of
// the host's bytes on a link that is gone, so it never holds the program.
TEST_F(HostApp, PassthroughByHandEndsAtTheStopAKeyOrTheEndOfTheLink) {
    ASSERT_TRUE(print::SetPrinterName(app->Print(), "LPT1"));
    auto run = [&](const std::string& bytes) {
        engine::MemoryInput in(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        engine::HostInput* old = Engine().input;
        Engine().input = &in;
        app->Interpreter().Execute("PASSTHRU");
        EXPECT_TRUE(app->Interpreter().State().ok);
        app->HostFunctions().Receive(Engine(), {});  // what is left is the screen's
        Engine().input = old;
        print::ClosePrinting(app->Print());
        std::string printed;
        for (auto& [name, text] : printers.contents) printed += std::exchange(text, {});
        return printed;
    };
    EXPECT_EQ(run("to the printer\x1b[4i" "on screen"), "to the printer");
    EXPECT_EQ(Row(1), "on screen");
    EXPECT_EQ(run("no stop comes"), "no stop comes");

    keyboard::RingPut(app->Keyboard().ring, 'x');
    EXPECT_EQ(run("\x1b[2J\x1b[Hleft for the screen"), "");
    EXPECT_TRUE(keyboard::RingEmpty(app->Keyboard().ring));
    EXPECT_EQ(Row(1), "left for the screen");
    app->Interpreter().Execute("PASSTHRU NOW");
    EXPECT_FALSE(app->Interpreter().State().ok);
}

TEST_F(HostApp, HostKeysGoToTheHostLayerAndAreNeverSaved) {
    Host("\x1bQ0'abc'");
    const keyboard::KeyDefinition* d = keyboard::Fetch(app->Keyboard().map, 315);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->layer, keyboard::KeyLayer::kHost);
    EXPECT_EQ(std::string(d->data.begin(), d->data.end()), "abc");
    EXPECT_FALSE(app->Keyboard().map.keysChanged);
    const std::vector<uint8_t> saved = keyboard::SerializeKeysFile(app->Keyboard().map);
    EXPECT_EQ(std::string(saved.begin(), saved.end()).find("abc"), std::string::npos);
}

TEST_F(HostApp, HostSetAnswerbackIsForTheSessionOnly) {
    ASSERT_TRUE(app->Screen().SelectTerminalType("VIEWPOINT"));
    const std::string before = settings::Get(app->Settings().record, settings::kAnswerback);
    app->Screen().TakeReplies(SIZE_MAX);
    Host("\x1b" "c;abc\x19" "\x1b" "e7" "\x1b" "e!" "\x05");
    EXPECT_EQ(app->Screen().TakeReplies(SIZE_MAX), "abc\x06");
    EXPECT_EQ(settings::Get(app->Settings().record, settings::kAnswerback), before);
}

TEST_F(HostApp, TransferStartsAreTracedWhileNotAvailableAndAuxPortIsKept) {
    transfer::SetZmodemAutoReceive(app->Settings().record, true);
    Host("\x18" "B00");
    EXPECT_NE(app->Link().traceText.find("ZMODEM receive not available"), std::string::npos) << app->Link().traceText;
    settings::Set(app->Settings().record, settings::kKermitAutoReceive, uint8_t(1));
    Host("\x01" "# S");
    EXPECT_NE(app->Link().traceText.find("Kermit receive not available"), std::string::npos);
    // The host's port and speed are kept for the port.
    Host("\x1b[4;2;19200{");
    EXPECT_EQ(settings::Get(app->Settings().record, settings::kAuxPortName), "COM2");
    EXPECT_EQ(settings::Get(app->Settings().record, settings::kAuxPortSpeed), 19200u);
}

TEST_F(HostApp, CaptureToAFileAndToThePrinter) {
    char dir[] = "/tmp/qw-capture-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/cap.txt";
    settings::Set(app->Settings().record, settings::kCaptureControls, uint8_t(0));  // formatted
    ASSERT_TRUE(app->HostFunctions().StartCapture(Engine(), 3, file));
    Host("hello\r\n\x1b[1mworld\r\n");
    app->HostFunctions().StopCapture(Engine());
    Host("not captured\r\n");
    std::optional<std::vector<uint8_t>> got = platform::ReadFile(file);
    ASSERT_TRUE(got);
    EXPECT_EQ(std::string(got->begin(), got->end()), "hello\r\nworld\r\n");
    std::remove(file.c_str());
    rmdir(dir);

    EXPECT_FALSE(app->HostFunctions().StartCapture(Engine(), 3, "/nonexistent/dir/cap.txt"));

    ASSERT_TRUE(print::SetPrinterName(app->Print(), "LPT1"));
    settings::Set(app->Settings().record, settings::kCaptureControls, uint8_t(1));  // raw, everything
    ASSERT_TRUE(app->HostFunctions().StartCapture(Engine(), 2));
    Host("a\x1b[7mb\r\n");
    app->HostFunctions().StopCapture(Engine());
    print::ClosePrinting(app->Print());
    ASSERT_EQ(printers.contents.size(), 1u);
    EXPECT_EQ(printers.contents.begin()->second, "a\x1b[7mb\r\n");
}

}  // namespace

// The AUX port on a real tty (the slave side of a pty that the test holds).
struct AuxPty {
    int master = -1, slave = -1;
    std::string path;
    AuxPty() {
        char name[128];
        if (openpty(&master, &slave, name, nullptr, nullptr) == 0) path = name;
        fcntl(master, F_SETFL, O_NONBLOCK);
    }
    ~AuxPty() {
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }
    std::string ReadAll() {
        std::string out;
        char buf[256];
        for (int tries = 0; tries < 50; ++tries) {
            long n = read(master, buf, sizeof buf);
            if (n > 0) out.append(buf, size_t(n));
            else if (!out.empty()) break;
            else usleep(2000);
        }
        return out;
    }
};

TEST_F(HostApp, AuxTwoWayModeCarriesBothWaysAndShowsTheDebugText) {
    AuxPty pty;
    ASSERT_FALSE(pty.path.empty());
    settings::Record& rec = app->Settings().record;
    settings::Set(rec, settings::kAuxPortName, pty.path + ":9600,n,8,1");
    settings::Set(rec, settings::kAuxDebug, true);
    // Open before the device sends: the line is raw only from then on.
    ASSERT_TRUE(app->HostFunctions().Aux().Open());
    ASSERT_EQ(write(pty.master, "scan1\r", 6), 6);
    usleep(20000);
    app->Screen().TakeReplies(SIZE_MAX);
    Host("\x1b[1{" "to printer\r\n" "\x1b[2{" "after");
    EXPECT_EQ(pty.ReadAll(), "to printer\r\n");
    EXPECT_EQ(app->Screen().TakeReplies(SIZE_MAX), "scan1\r");
    EXPECT_EQ(Row(1), "after");
    const std::string& dbg = app->HostFunctions().messages.auxDebugText;
    EXPECT_NE(dbg.find("Into 2-way AUX mode"), std::string::npos) << dbg;
    EXPECT_NE(dbg.find(">>> to printer\r\n"), std::string::npos) << dbg;
    EXPECT_NE(dbg.find("<<< scan1[0D]"), std::string::npos) << dbg;
    ASSERT_FALSE(window.textWindow.empty());
    EXPECT_EQ(window.textWindow.front(), "AUX Debug: Into 2-way AUX mode\r\n");

    // Input mode: what the device sends goes to the host in the transmit
    // step, and the status line shows AUX meanwhile.
    app->Spine().TransmitStep();
    ASSERT_FALSE(window.indicators.empty());
    EXPECT_FALSE(window.indicators.back().aux);
    Host("\x1b[3{");
    app->Spine().TransmitStep();
    EXPECT_TRUE(window.indicators.back().aux);
    ASSERT_EQ(write(pty.master, "12345\r", 6), 6);
    usleep(20000);
    std::optional<std::string> in = app->HostFunctions().Aux().InputBytes();
    ASSERT_TRUE(in.has_value());
    EXPECT_EQ(*in, "12345\r");
    Host("\x1b[4;0;1{");
    EXPECT_FALSE(comm::AuxIsOpen(app->HostFunctions().auxDevice));
    app->Spine().TransmitStep();
    EXPECT_FALSE(window.indicators.back().aux);
}

TEST_F(HostApp, AnAuxDeviceThatCannotOpenIsInvalid) {
    settings::Set(app->Settings().record, settings::kAuxPortName, "/nonexistent/ttyX");
    Host("\x1b[1{" "lost?" "\x1b[2{");
    EXPECT_FALSE(comm::AuxIsOpen(app->HostFunctions().auxDevice));
    EXPECT_NE(app->HostFunctions().auxDevice.ioResult, 0);
}

namespace {

// The host's print screen takes the graphic form on the desktop printer:
// the screen's text in its colours, its own colours left as black on white.
TEST_F(HostApp, HostPrintScreenDrawsTheScreenInColour) {
    platform::RecordingDesktop desktop;
    app->Print().services.desktop = &desktop;
    Host("\x1b[H\x1b[2J\x1b[31;44mred\x1b[0m plain\x1b[2i");
    ASSERT_TRUE(print::CloseJob(app->Print(), false)) << app->Print().debug.text;
    ASSERT_EQ(desktop.documents.size(), 1u) << app->Print().debug.text;
    const auto& page = desktop.documents[0].pages.at(0);
    ASSERT_GE(page.texts.size(), 2u);
    EXPECT_EQ(page.texts[0].text, u"red");
    EXPECT_NE(page.texts[0].font.colour, 0u);
    EXPECT_EQ(page.texts[1].text, u" plain");
    EXPECT_EQ(page.texts[1].font.colour, 0u);
    int filled = 0;
    for (const auto& s : page.shapes) filled += s.kind == platform::RecordingDesktop::Shape::kFill && s.colour != 0xFFFFFF;
    EXPECT_EQ(filled, 3);  // the blue behind "red"
    EXPECT_TRUE(printers.contents.empty());
}

}  // namespace
