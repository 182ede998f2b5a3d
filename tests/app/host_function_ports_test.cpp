// The host-invoked functions on the program: the command interpreter, the
// print stream, the key map and the trace behind the engine's ports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "app_session.h"
#include "keyboard/key_map.h"
#include "keyboard/keys_file.h"
#include "platform/files.h"
#include "platform/headless/recording_printer.h"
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

TEST_F(HostApp, TransferStartsAreTracedWhileNotAvailable) {
    app->HostFunctions().zmodemAutoReceive = true;
    Host("\x18" "B00");
    EXPECT_NE(app->Link().traceText.find("ZMODEM receive not available"), std::string::npos) << app->Link().traceText;
    settings::Set(app->Settings().record, settings::kKermitAutoReceive, uint8_t(1));
    Host("\x01" "# S");
    EXPECT_NE(app->Link().traceText.find("Kermit receive not available"), std::string::npos);
    Host("\x1b[1{");
    EXPECT_NE(app->Link().traceText.find("AUX port not available"), std::string::npos);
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
