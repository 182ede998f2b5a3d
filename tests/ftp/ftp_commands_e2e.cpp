// The windowless FTP words run by the program against pyftpdlib.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <filesystem>

#include "app/application.h"
#include "core/windowless_port.h"
#include "ftp/url_file.h"
#include "ftp_server.h"
#include "platform/headless/headless_display.h"
#include "platform/headless/headless_services.h"
#include "platform/posix/poll_pump.h"
#include "settings/settings_file.h"

namespace qw::e2e {
namespace {

// The program, its current directory a folder of the test's own.
struct Program {
    platform::PollPump pump;
    platform::QueueDialogs dialogs;
    platform::HeadlessDisplay display;
    core::WindowlessPort window{pump, dialogs};
    TempDir dir;
    std::string oldCwd = std::filesystem::current_path();
    std::unique_ptr<core::Application> app;

    Program() {
        std::filesystem::current_path(dir.path);
        platform::ProgramDirs dirs{dir.path, dir.path, dir.path, dir.path, dir.path};
        app = std::make_unique<core::Application>(
            core::Platform{&platform::SystemClock(), &pump, &dialogs, &display, &window, false}, dirs,
            core::ProgramOptions{});
        core::StartupOptions o;
        o.settingsOrigin = core::kOriginNone;
        o.settingsNamed = true;
        EXPECT_TRUE(app->Spine().Start(o, dirs));
        settings::Set(Record(), settings::kConnectionType, uint8_t(comm::kKindTelnet));
        settings::Set(Record(), settings::kHostName, "127.0.0.1");
    }
    ~Program() { std::filesystem::current_path(oldCwd); }
    settings::Record& Record() { return app->Settings().record; }
    // Runs a line and gives back the reply it left for the host.
    std::string Run(const std::string& line, command::Source source = command::Source::kUser) {
        app->Interpreter().State().lineReply.clear();
        app->Interpreter().Execute(line, 0, source);
        return app->Interpreter().State().lineReply;
    }
    bool Shown(const std::string& text) const {
        for (const std::string& s : dialogs.shown)
            if (s.find(text) != std::string::npos) return true;
        return false;
    }
};

class FtpWords : public ::testing::Test {
protected:
    void SetUp() override {
        QW_NEED_PYFTPDLIB();
        ASSERT_TRUE(server.Start("us@er", "p:w"));
        std::filesystem::create_directories(server.root.File("dir"));
        WriteText(server.root.File("dir/f.txt"), "the file's text\n");
    }
    std::string Address(const std::string& path) const {
        return "us%40er:p%3Aw@127.0.0.1:" + std::to_string(server.port) + "/" + path;
    }
    PyFtpServer server;
    Program program;
};

TEST_F(FtpWords, GetLogsInWithTheDecodedUserAndWritesTheFileHere) {
    WriteText(program.dir.File("f.txt"), "old");
    for (const char* mode : {"", "PASSIVE "}) {
        EXPECT_EQ(program.Run(std::string("FTPGET/S ") + mode + Address("dir/f.txt")), "00") << mode;
        EXPECT_EQ(ReadText(program.dir.File("f.txt")), "the file's text\n");
    }
    EXPECT_EQ(program.app->Transfers().lastReceived, program.dir.File("f.txt"));
    EXPECT_NE(server.Log().find("USER 'us@er' logged in"), std::string::npos) << server.Log();
}

TEST_F(FtpWords, ALocalNameAndTextModeAndAnUpload) {
    program.app->Interpreter().State().grandAbort = true;  // an abort of something before ends nothing now
    EXPECT_EQ(program.Run("FTPGET/S ASCII " + Address("dir/f.txt") + " copy.txt"), "00");
    EXPECT_EQ(ReadText(program.dir.File("copy.txt")), "the file's text\n");
    WriteText(program.dir.File("up.bin"), std::string(100000, '\x01') + "\r\n\xff");
    EXPECT_EQ(program.Run("FTPPUT/S " + Address("dir/up.bin") + " up.bin"), "00");
    EXPECT_EQ(ReadText(server.root.File("dir/up.bin")), ReadText(program.dir.File("up.bin")));
    EXPECT_EQ(program.Run("FTPPUT/S " + Address("dir/none.bin") + " missing.bin"), "01");
}

TEST_F(FtpWords, AMissingFileFailsWithTheServersReplyAndKeepsTheLocalFile) {
    WriteText(program.dir.File("gone.txt"), "keep me");
    EXPECT_EQ(program.Run("FTPGET/S " + Address("dir/gone.txt")), "01");
    EXPECT_EQ(ReadText(program.dir.File("gone.txt")), "keep me");
    program.Run("FTPGET " + Address("dir/gone.txt"));
    EXPECT_TRUE(program.Shown("WININET error: \r\n550 ")) << testing::PrintToString(program.dialogs.shown);
    EXPECT_FALSE(program.app->Interpreter().State().ok);
    EXPECT_EQ(ReadText(program.dir.File("gone.txt")), "keep me");
}

TEST_F(FtpWords, AddressesThatCannotBeUsedFailBeforeAnyConnection) {
    const std::string port = std::to_string(server.port);
    struct Case {
        std::string address;
        const char* why;
    } cases[] = {
        {"us%40er:p%3Aw@127.0.0.1:" + port, "no slash after the host"},
        {"us%40er:p%3Aw@127.0.0.1:21x/dir/f.txt", "a port that is no number"},
        {"us%40er:p%0D%0ANOOP@127.0.0.1:" + port + "/dir/f.txt", "CR LF in the password"},
        {"us%0Aer:p%3Aw@127.0.0.1:" + port + "/dir/f.txt", "LF in the user"},
    };
    // The test's own wait for the port is the one session the server saw.
    auto sessions = [this] {
        const std::string log = server.Log();
        size_t n = 0;
        for (size_t at = log.find("session opened"); at != std::string::npos; at = log.find("session opened", at + 1)) ++n;
        return n;
    };
    // The server logs that session on its own time: wait until it has.
    for (int i = 0; i < 100 && sessions() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const size_t before = sessions();
    for (const Case& c : cases) EXPECT_EQ(program.Run("FTPGET/S " + c.address), "01") << c.why;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a session would be logged by now
    EXPECT_EQ(sessions(), before) << server.Log();
}

TEST_F(FtpWords, OnlyALinkWithAHostAllowsTheWords) {
    settings::Set(program.Record(), settings::kConnectionType, uint8_t(comm::kKindSerial));
    EXPECT_EQ(program.Run("FTPGET/S " + Address("dir/f.txt")), "01");
    EXPECT_FALSE(std::filesystem::exists(program.dir.File("f.txt")));
}

TEST_F(FtpWords, TheLockedDownloadDirectoryRefusesOtherFolders) {
    std::filesystem::create_directories(program.dir.File("dl"));
    std::filesystem::create_directories(program.dir.File("other"));
    settings::Set(program.Record(), settings::kDownloadDirMode, uint8_t(2));
    settings::Set(program.Record(), settings::kDownloadDir, program.dir.File("dl") + "/");
    EXPECT_EQ(program.Run("FTPGET/S " + Address("dir/f.txt") + " " + program.dir.File("other/f.txt")), "03");
    program.Run("FTPGET " + Address("dir/f.txt") + " " + program.dir.File("other/f.txt"));
    EXPECT_TRUE(program.Shown("OUTPUT FILES ALLOWED ONLY IN: ")) << testing::PrintToString(program.dialogs.shown);
    EXPECT_FALSE(std::filesystem::exists(program.dir.File("other/f.txt")));
    // A bare name goes into the download directory.
    EXPECT_EQ(program.Run("FTPGET/S " + Address("dir/f.txt")), "00");
    EXPECT_EQ(ReadText(program.dir.File("dl/f.txt")), "the file's text\n");
}

TEST_F(FtpWords, TheTerminalsPasswordStaysWithTheTerminalsHost) {
    // The stored password would open this login; a named host never gets it.
    ASSERT_TRUE(settings::SetPassword(program.app->Settings(), "p:w", false));
    EXPECT_EQ(program.Run("FTPGET/S us%40er@127.0.0.1:" + std::to_string(server.port) + "/dir/f.txt"), "01");
    EXPECT_FALSE(std::filesystem::exists(program.dir.File("f.txt")));
}

TEST_F(FtpWords, DeleteRemovesAPathBelowTheLoginDirectory) {
    WriteText(server.root.File("dir/old.txt"), "x");
    EXPECT_EQ(program.Run("FTPDELETE/S " + Address("dir/old.txt")), "00");
    EXPECT_FALSE(std::filesystem::exists(server.root.File("dir/old.txt")));
    EXPECT_EQ(program.Run("FTPDELETE/S " + Address("dir/old.txt")), "01");
    program.Run("FTPDELETE " + Address("dir/old.txt"));
    EXPECT_TRUE(program.Shown("WININET error: \r\n550 "));
}

TEST_F(FtpWords, TheHostsWordsKeepToTheDownloadFolder) {
    EXPECT_EQ(program.Run("FTPGET/S " + Address("dir/f.txt") + " ../escape.txt", command::Source::kHost), "01");
    EXPECT_FALSE(std::filesystem::exists(program.dir.File("../escape.txt")));
}

}  // namespace
}  // namespace qw::e2e

namespace qw::e2e {
namespace {

// A download that does not end as a whole file is a failure, and the file
// that was there stays.
TEST(FtpBrokenDownloads, AShortFileOrABadFinalReplyFails) {
    for (const char* mode : {"short", "refuse"}) {
        Program program;
        Peer server;
        const int port = FreePort();
        ASSERT_TRUE(server.Start({"/usr/bin/python3", std::string(QW_SOURCE_DIR) + "/tests/ftp/fixtures/short_ftpd.py",
                                  std::to_string(port), mode}));
        ASSERT_TRUE(WaitForPort(port));
        WriteText(program.dir.File("f.bin"), "what was here");
        EXPECT_EQ(program.Run("FTPGET/S PASSIVE u:p@127.0.0.1:" + std::to_string(port) + "/f.bin"), "01") << mode;
        EXPECT_EQ(ReadText(program.dir.File("f.bin")), "what was here") << mode;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(program.dir.path), {}), 1) << "a temporary file stayed";
    }
}

}  // namespace
}  // namespace qw::e2e

namespace qw::e2e {
namespace {

// Files named by URLs, copied by COPY: from a web server and from an FTP
// server, through the same reader.
TEST(UrlFiles, CopyReadsHttpAndFtpUrls) {
    QW_NEED_PYFTPDLIB();
    Program program;
    WebServer web;
    ASSERT_TRUE(web.Start());
    std::string big;
    for (int i = 0; i < 5000; ++i) big += "line " + std::to_string(i) + "\n";
    WriteText(web.root.File("page.txt"), big);
    PyFtpServer ftp;
    ASSERT_TRUE(ftp.Start("u", "p"));
    WriteText(ftp.root.File("f.txt"), "by ftp");

    const std::string base = web.Url("");
    EXPECT_EQ(program.Run("COPY/S " + base + "page.txt got.txt"), "00");
    EXPECT_EQ(ReadText(program.dir.File("got.txt")), big);
    EXPECT_EQ(program.Run("COPY/S ftp://u:p@127.0.0.1:" + std::to_string(ftp.port) + "/f.txt ftp.txt"), "00");
    EXPECT_EQ(ReadText(program.dir.File("ftp.txt")), "by ftp");

    // A missing page or a scheme the reader does not speak is no file.
    WriteText(program.dir.File("kept.txt"), "kept");
    EXPECT_EQ(program.Run("COPY/S " + base + "missing.txt kept.txt"), "01");
    EXPECT_EQ(program.Run("COPY/S file:///etc/hostname kept.txt"), "01");
    EXPECT_EQ(ReadText(program.dir.File("kept.txt")), "kept");
    // Nor does the host make the program fetch one.
    EXPECT_EQ(program.Run("COPY/S " + base + "page.txt host.txt", command::Source::kHost), "01");
}

TEST(UrlFiles, ReadsInPiecesAndSeeksForward) {
    WebServer web;
    ASSERT_TRUE(web.Start());
    std::string bytes;
    for (int i = 0; i < 100000; ++i) bytes += char('a' + i % 26);
    WriteText(web.root.File("b.bin"), bytes);
    ftp::UrlFile f;
    ASSERT_TRUE(f.Open(web.Url("b.bin"))) << f.Error();
    std::string piece;
    ASSERT_TRUE(f.Read(10, piece));
    EXPECT_EQ(piece, bytes.substr(0, 10));
    EXPECT_TRUE(f.Seek(5));  // back within the buffer
    ASSERT_TRUE(f.Read(5, piece));
    EXPECT_EQ(piece, bytes.substr(5, 5));
    EXPECT_TRUE(f.Seek(60000));
    EXPECT_FALSE(f.Seek(10)) << "what was handed out long ago is gone";
    ASSERT_TRUE(f.Read(50000, piece, true));
    EXPECT_EQ(piece, bytes.substr(60000));
    EXPECT_FALSE(f.Read(1, piece, false)) << "a read past the end that wants all it asked for";
    EXPECT_EQ(f.Position(), 100000u);
    EXPECT_FALSE(ftp::UrlFile().Open(web.Url("none")));
}

}  // namespace
}  // namespace qw::e2e
