// Files named by URLs sent by the transfer commands: the whole program,
// without a window, reads the document from Python's web server or from
// pyftpdlib and sends it to lrzsz's receivers on a pseudo-terminal under
// the URL's last name, shown and logged under the URL; nothing of it stays
// in the program's folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "../ftp/ftp_server.h"
#include "app/application.h"
#include "core/windowless_port.h"
#include "platform/headless/headless_display.h"
#include "platform/headless/headless_services.h"
#include "platform/posix/poll_pump.h"
#include "transfer_session.h"

namespace qw::e2e {
namespace {

namespace fs = std::filesystem;

// The Protocol Status window: each file name it was given.
struct NamesShown final : transfer::ProgressView {
    std::vector<std::string> names;
    void Open(const transfer::ProgressFields& f) override { Show(f); }
    void Show(const transfer::ProgressFields& f) override {
        const std::string& name = f.record.fileName;
        if (!name.empty() && (names.empty() || names.back() != name)) names.push_back(name);
    }
    void Close() override {}
    bool CancelPressed() override { return false; }
};

// The program with its link to `peer` (run in the folder "peer"), its own
// files in "config".
struct Program {
    platform::PollPump pump;
    platform::QueueDialogs dialogs;
    platform::HeadlessDisplay display;
    core::WindowlessPort window{pump, dialogs};
    TempDir dir;
    std::string peerDir = dir.File("peer");
    std::string config = dir.File("config");
    std::string downloads = dir.File("downloads");
    NamesShown progress;
    std::unique_ptr<core::Application> app;

    explicit Program(const std::string& peer) {
        Shell("mkdir -p '" + peerDir + "' '" + config + "' '" + downloads + "'");
        platform::ProgramDirs dirs{dir.path, dir.path, config, downloads, dir.path, dir.path};
        core::Platform platform{&platform::SystemClock(), &pump, &dialogs, &display, &window, false};
        platform.transferProgress = &progress;
        app = std::make_unique<core::Application>(platform, dirs, core::ProgramOptions{});
        core::StartupOptions o;
        o.settingsOrigin = core::kOriginNone;
        o.settingsNamed = true;
        o.connectionKind = comm::kKindLocalProgram;
        o.localCommand = "cd '" + peerDir + "' && exec " + peer;
        o.localProgramNamed = o.hostNamed = true;
        EXPECT_TRUE(app->Spine().Start(o, dirs));
        settings::Set(app->Settings().record, settings::kDownloadDir, downloads + "/");  // where xfer.log goes
    }
    std::string Run(const std::string& line, command::Source source = command::Source::kUser) {
        app->Interpreter().State().lineReply.clear();
        app->Interpreter().Execute(line, 0, source);
        return app->Interpreter().State().lineReply;
    }
    std::size_t ConfigFiles() const {
        std::size_t n = 0;
        for (const auto& e : fs::directory_iterator(config)) n += e.path().filename().string().rfind("url-", 0) == 0;
        return n;
    }
};

#define NEED_LRZSZ() \
    if (FindProgram("rz").empty()) GTEST_SKIP() << "lrzsz is not installed"

TEST(UrlSends, EachProtocolSendsTheDocumentUnderItsName) {
    NEED_LRZSZ();
    WebServer web;
    ASSERT_TRUE(web.Start());
    MakeFile(web.root.File("data 1.bin"), 300000, 21);
    struct Case {
        const char* command;
        const char* peer;
    };
    // YMODEM does not escape: rb's line is made raw by socat (an XOFF in a
    // block would stop its answers).
    // The web server takes no notice of the user and password in the URL.
    std::string url = web.Url("data%201.bin");
    url.insert(url.find("//") + 2, "u:secret@");
    const std::string shown = "http://u@" + url.substr(url.find('@') + 1);
    for (const Case& c : {Case{"ZSEND/S", "rz -y"}, Case{"YSEND/S", "socat STDIO,raw,echo=0 EXEC:'rb -q -y'"}}) {
        Program p(c.peer);
        // -D: this transfer writes xfer.log.
        EXPECT_EQ(p.Run(std::string(c.command) + " -D " + url), "00") << c.command;
        EXPECT_TRUE(SameFiles(web.root.File("data 1.bin"), p.peerDir + "/data 1.bin")) << c.command;
        EXPECT_EQ(p.ConfigFiles(), 0u) << c.command;
        // The window and the log name the document by its URL, never by the
        // copy sent, and never show the password.
        EXPECT_EQ(p.progress.names, std::vector<std::string>{shown}) << c.command;
        const auto log = platform::ReadFile(p.downloads + "/xfer.log");
        ASSERT_TRUE(log) << c.command;
        const std::string logText(log->begin(), log->end());
        EXPECT_NE(logText.find("CmdLine: -D " + shown), std::string::npos) << logText;
        EXPECT_NE(logText.find("File Name: " + shown + "  File Size: 300000"), std::string::npos) << logText;
        EXPECT_EQ(logText.find("url-"), std::string::npos) << logText;
        EXPECT_EQ(logText.find("secret"), std::string::npos) << logText;
    }
}

TEST(UrlSends, ByFtpAndByKermit) {
    QW_NEED_PYFTPDLIB();
    if (FindProgram("kermit").empty()) GTEST_SKIP() << "C-Kermit is not installed (Debian package ckermit)";
    PyFtpServer ftp;
    ASSERT_TRUE(ftp.Start("u", "p"));
    MakeFile(ftp.root.File("k.bin"), 50000, 22);
    Program p("kermit -Y -q -C 'set carrier-watch off, set delay 0, set file type binary, receive, exit'");
    const std::string url = "ftp://u:p@127.0.0.1:" + std::to_string(ftp.port) + "/k.bin";
    EXPECT_EQ(p.Run("KSEND/S " + url), "00");
    EXPECT_TRUE(SameFiles(ftp.root.File("k.bin"), p.peerDir + "/k.bin"));
    EXPECT_EQ(p.progress.names, std::vector<std::string>{"ftp://u@127.0.0.1:" + std::to_string(ftp.port) + "/k.bin"});
    EXPECT_EQ(p.ConfigFiles(), 0u);
}

TEST(UrlSends, RefusedForTheHostAndWhenTheDocumentIsMissing) {
    NEED_LRZSZ();
    WebServer web;
    ASSERT_TRUE(web.Start());
    MakeFile(web.root.File("a.bin"), 1000, 23);
    Program p("rz -y");
    // The host makes the program fetch nothing it was not trusted with.
    EXPECT_EQ(p.Run("ZSEND/S " + web.Url("a.bin"), command::Source::kHost), "02");
    EXPECT_EQ(p.Run("ZSEND/S " + web.Url("missing.bin")), "02");
    EXPECT_EQ(p.ConfigFiles(), 0u);
    // A trusted host may.
    settings::Set(p.app->Settings().record, command::kTrustHostCommands, uint8_t(1));
    EXPECT_EQ(p.Run("ZSEND/S " + web.Url("a.bin"), command::Source::kHost), "00");
    EXPECT_TRUE(SameFiles(web.root.File("a.bin"), p.peerDir + "/a.bin"));
}

// TRANSMIT reads the document's lines from the open file, whose name is
// already gone.
TEST(UrlSends, TransmitReadsTheDocumentsLines) {
    WebServer web;
    ASSERT_TRUE(web.Start());
    WriteText(web.root.File("lines.txt"), "first line\nsecond line\n");
    Program p("cat >/dev/null");
    p.Run("TRANSMIT " + web.Url("lines.txt"));
    transfer::TextTransmitter& t = p.app->TextTransmitter();
    ASSERT_TRUE(t.IsOpen());
    EXPECT_EQ(p.ConfigFiles(), 0u);
    std::string sent;
    for (int i = 0; i < 4; ++i)
        if (const auto next = t.NextLine()) sent += next->line + "|";
    EXPECT_NE(sent.find("first line"), std::string::npos) << sent;
    EXPECT_NE(sent.find("second line"), std::string::npos) << sent;
}

}  // namespace
}  // namespace qw::e2e
