// Every host word that names a file, through the program's real handlers and
// files: run from a current folder outside the download folder, the file a
// handler opens lies in the download folder, or the word is refused, or the
// user is asked first.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "app_session.h"
#include "command/command_table.h"
#include "platform/files.h"
#include "print/print_stream.h"

using namespace qw;
namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file under `dir` with its contents.
std::map<std::string, std::string> Contents(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (!e.is_directory()) out[e.path().lexically_relative(dir).string()] = e.is_regular_file() ? Read(e.path()) : "";
    return out;
}

std::string RsCommand(const std::string& line) { return "\x1e" + line + "\x1d"; }

// The C332 file line: ESC r 2 (output) or 1 (input), the name, GS, its sum.
std::string FileLine(char which, const std::string& name) {
    unsigned sum = 0;
    for (unsigned char c : name) sum += c;
    return std::string("\x1br") + which + name + "\x1d" + char(sum & 0xFF);
}

struct Session : core::testing::AppSession {
    std::vector<std::string>& status = window.status;

    explicit Session(const platform::ProgramDirs& dirs, bool trusted = false) : AppSession(dirs, trusted) {
        EXPECT_TRUE(started);
        window.drawsStatus = true;
    }
    // Ends the session as the program does: printing and files are closed.
    void End() {
        print::ClosePrinting(app->Print());
        app.reset();
    }
};

struct HostFileWords : ::testing::Test {
    fs::path root, home, dl, config, work, outside;
    platform::ProgramDirs dirs;
    std::string oldCwd;

    void SetUp() override {
        root = fs::temp_directory_path() / ("qw-host-words-" + std::to_string(getpid()));
        fs::remove_all(root);
        home = root / "home";
        dl = home / "Downloads";
        config = home / ".config" / "quillwin";
        work = root / "work";
        outside = root / "outside";
        for (const fs::path& d : {dl, config, work, outside}) fs::create_directories(d);
        std::ofstream(work / "README") << "the user's own readme\n";
        std::ofstream(work / "readme") << "another\n";
        std::ofstream(home / ".bashrc") << "export PS1\n";
        std::ofstream(config / "quill.kys") << "akeep\n";
        std::ofstream(outside / "secret.txt") << "secret\n";
        fs::create_symlink(outside / "secret.txt", dl / "link-out");
        dirs = {"/nonexistent", "/nonexistent", config.string(), dl.string(), "/nonexistent", home.string()};
        oldCwd = fs::current_path().string();
        fs::current_path(work);
    }
    void TearDown() override {
        fs::current_path(oldCwd);
        fs::remove_all(root);
    }
};

TEST_F(HostFileWords, EveryWordThatNamesAFile) {
    enum Outcome { kInDownloads, kRefused, kAsked };
    const std::string secret = (outside / "secret.txt").string();
    struct Row {
        const char* word;   // the word whose handler is shown (empty: the C332 file exchange)
        std::string bytes;  // what the host sends
        Outcome outcome;
        std::string file;     // kInDownloads: the file, relative to the download folder
        std::string content;  // and what it holds; kAsked: the file asked about
        std::string data = {};  // C332: sent after the file line, as N7900 (C332 has no ^R)
    } rows[] = {
        {"PRINTER", RsCommand("PRINTER readme") + RsCommand("PRINTLINE hi"), kInDownloads, "readme", "hi\r\n"},
        {"PRINTER", RsCommand("PRINTER x/../../Downloads/y"), kRefused, "", ""},
        {"PRINTER", RsCommand("PRINTER /tmp/x"), kRefused, "", ""},
        {"PRINTER", RsCommand("PRINTER link-out"), kRefused, "", ""},
        {"PRINTER", RsCommand("PRINTER PRN"), kRefused, "", ""},
        {"PRINTTOFILE",
         RsCommand("PRINTLEVEL RAW") + RsCommand("PRINTTOFILE leak.txt") + RsCommand("PRINTLINE out"), kInDownloads,
         "leak.txt", "out\r\n"},
        {"PRINTTOFILE", RsCommand("PRINTTOFILE ../README"), kRefused, "", ""},
        {"PRINTTOFILE", RsCommand("PRINTTOFILE .profile"), kRefused, "", ""},
        {"PRINTFILE", RsCommand("PRINTFILE " + secret), kAsked, "", secret},
        {"PRINTFILE", RsCommand("PRINTFILE /I link-out"), kAsked, "", secret},
        {"PRINTINIT", RsCommand("PRINTINIT " + secret), kAsked, "", secret},
        {"TYPE", RsCommand("TYPE " + secret), kAsked, "", secret},
        {"READ", RsCommand("READ " + (config / "quill.kys").string()), kRefused, "", ""},
        {"MERGE", RsCommand("MERGE quill.kys"), kRefused, "", ""},
        {"SAVE", RsCommand("SAVE mine.kys"), kRefused, "", ""},
        {"OPENO", RsCommand("OPENO got.txt") + RsCommand("WRITE hi") + RsCommand("CLOSEO"), kInDownloads, "got.txt",
         "hi"},
        {"OPENO/N", RsCommand("OPENO/N ../README"), kRefused, "", ""},
        {"OPENO/S", RsCommand("OPENO/S /tmp/x"), kRefused, "", ""},
        {"OPENE", RsCommand("OPENE link-out"), kRefused, "", ""},
        {"OPENE/N", RsCommand("OPENE/N a.txt") + RsCommand("WRITELINE x") + RsCommand("CLOSEO"), kInDownloads,
         "a.txt", "x\r\n"},
        {"OPENE/S", RsCommand("OPENE/S .profile"), kRefused, "", ""},
        {"COPY", RsCommand("COPY " + secret + " got.txt"), kAsked, "", secret},
        {"COPY/S", RsCommand("COPY/S link-out got.txt"), kAsked, "", secret},
        {"DELETE", RsCommand("DELETE ../README"), kRefused, "", ""},
        {"DELETE/N", RsCommand("DELETE/N " + secret), kRefused, "", ""},
        {"DELETE/S", RsCommand("DELETE/S link-out"), kRefused, "", ""},
        {"RENAME", RsCommand("RENAME link-out ../x"), kRefused, "", ""},
        {"MKDIR", RsCommand("MKDIR ../made"), kRefused, "", ""},
        {"MKDIR/S", RsCommand("MKDIR/S /tmp/made"), kRefused, "", ""},
        {"", FileLine('2', "got.txt"), kInDownloads, "got.txt", "data", "\x12" "data\x14"},
        {"", FileLine('2', ".bashrc"), kRefused, "", "", "\x12" "evil\x14"},
        {"", FileLine('2', "../README"), kRefused, "", "", "\x12" "evil\x14"},
        {"", FileLine('1', "link-out"), kAsked, "", secret},
        // Transfers: what the host sends out is asked about; what it names to
        // receive into stays in the download folder.
        {"XSEND", RsCommand("XSEND " + secret), kAsked, "", secret},
        {"XSEND/S", RsCommand("XSEND/S -K " + secret), kAsked, "", secret},
        {"YSEND", RsCommand("YSEND " + secret), kAsked, "", secret},
        {"YSEND/S", RsCommand("YSEND/S " + secret), kAsked, "", secret},
        {"KSEND", RsCommand("KSEND " + secret), kAsked, "", secret},
        {"KSEND/S", RsCommand("KSEND/S " + secret), kAsked, "", secret},
        {"KSND", RsCommand("KSND " + secret), kAsked, "", secret},
        {"KSND/S", RsCommand("KSND/S " + secret), kAsked, "", secret},
        {"ZSEND", RsCommand("ZSEND " + secret), kAsked, "", secret},
        {"ZSEND/S", RsCommand("ZSEND/S " + secret), kAsked, "", secret},
        {"ASEND", RsCommand("ASEND " + secret), kAsked, "", secret},
        {"OPENI", RsCommand("OPENI " + secret), kAsked, "", secret},
        {"OPENI/S", RsCommand("OPENI/S BLOCK " + secret), kAsked, "", secret},
        {"TRANSMIT", RsCommand("TRANSMIT CRC " + secret), kAsked, "", secret},
        {"XRECEIVE", RsCommand("XRECEIVE ../README"), kRefused, "", ""},
        {"XRECEIVE/S", RsCommand("XRECEIVE/S /tmp/x"), kRefused, "", ""},
        {"YRECEIVE", RsCommand("YRECEIVE .profile"), kRefused, "", ""},
        {"YRECEIVE/S", RsCommand("YRECEIVE/S link-out"), kRefused, "", ""},
        {"KRECEIVE", RsCommand("KRECEIVE ../x"), kRefused, "", ""},
        {"KRECEIVE/S", RsCommand("KRECEIVE/S ../x"), kRefused, "", ""},
        {"KRCV", RsCommand("KRCV x AS ../x"), kRefused, "", ""},
        {"KRCV/S", RsCommand("KRCV/S x AS /tmp/x"), kRefused, "", ""},
        {"ZRECEIVE", RsCommand("ZRECEIVE ../x"), kRefused, "", ""},
        {"ZRECEIVE/S", RsCommand("ZRECEIVE/S ../x"), kRefused, "", ""},
        {"CAPTURE", RsCommand("CAPTURE got.txt") + "captured\r\n" + RsCommand("CAPTURE OFF"), kInDownloads, "got.txt",
         "captured\r\n"},
        {"CAPTURE", RsCommand("CAPTURE ../README"), kRefused, "", ""},
        // FTP: a download stays in the download folder, an upload is asked about.
        {"FTPGET", RsCommand("FTPGET u:p@127.0.0.1:9/f.txt ../README"), kRefused, "", ""},
        {"FTPGET/S", RsCommand("FTPGET/S u:p@127.0.0.1:9/f.txt /tmp/x"), kRefused, "", ""},
        {"FTPPUT", RsCommand("FTPPUT u:p@127.0.0.1:9/f.txt " + secret), kAsked, "", secret},
        {"FTPPUT/S", RsCommand("FTPPUT/S u:p@127.0.0.1:9/f.txt link-out"), kAsked, "", secret},
    };
    std::set<command::Action> shown;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bytes);
        const auto workBefore = Contents(work), homeBefore = Contents(home), dlBefore = Contents(dl);
        Session s(dirs);
        if (row.word[0]) shown.insert(command::LookupWord(row.word)->action);
        else ASSERT_TRUE(s.app->Screen().SelectTerminalType("C332"));
        s.dialogs.answers = {1};  // "No" to any question
        s.Host(row.bytes);
        if (!row.data.empty()) {
            ASSERT_TRUE(s.app->Screen().SelectTerminalType("N7900"));
            s.Host(row.data);
        }
        const std::vector<std::string> shownDialogs = s.dialogs.shown;
        const std::vector<std::string> status = s.status;
        s.End();

        EXPECT_EQ(Contents(work), workBefore);  // the current folder is never touched
        auto home = Contents(this->home);
        auto dlNow = Contents(dl);
        for (const auto& [name, text] : dlNow) home.erase("Downloads/" + name);
        for (const auto& [name, text] : dlBefore) home["Downloads/" + name] = text;
        EXPECT_EQ(home, homeBefore);  // nothing outside the download folder either
        bool refusedShown = false;
        for (const std::string& t : status) refusedShown |= t.find("REFUSED") != std::string::npos;
        switch (row.outcome) {
            case kInDownloads:
                EXPECT_EQ(Read(dl / row.file), row.content);
                EXPECT_TRUE(shownDialogs.empty());
                break;
            case kRefused:
                EXPECT_EQ(dlNow, dlBefore);
                EXPECT_TRUE(refusedShown);
                EXPECT_TRUE(shownDialogs.empty());
                break;
            case kAsked:
                EXPECT_EQ(dlNow, dlBefore);
                EXPECT_EQ(shownDialogs,
                          std::vector<std::string>{"QuillWin: The host asks for the file " + row.content + ". Send it?"});
                break;
        }
        fs::remove_all(dl);
        fs::create_directories(dl);
        fs::create_symlink(outside / "secret.txt", dl / "link-out");
    }

    // Every word with a handler that writes or sends a file has its row.
    Session s(dirs);
    for (const command::CommandEntry& e : command::CommandTable()) {
        if (e.hostRule != command::HostRule::kDownloadDir && e.hostRule != command::HostRule::kAsk) continue;
        if (s.app->Interpreter().HasHandler(e.action)) EXPECT_TRUE(shown.count(e.action)) << e.word << " has no row";
    }
}

// A file the user agreed to is the one the handler reads, and the question
// is asked once for it.
TEST_F(HostFileWords, AnAgreedFileIsReadOnce) {
    Session s(dirs);
    ASSERT_TRUE(print::SetPrinterName(s.app->Print(), "printed"));
    s.dialogs.answers = {0};  // Yes
    s.Host(RsCommand("PRINTFILE " + (outside / "secret.txt").string()) +
           RsCommand("PRINTFILE " + (outside / "secret.txt").string()));
    EXPECT_EQ(s.dialogs.shown.size(), 1u);
    s.End();
    EXPECT_EQ(Read(work / "printed"), "secret\nsecret\n");
}

// A trusted host runs SAVE, whose keys file goes to the configuration
// folder, as the user's does.
TEST_F(HostFileWords, KeysFilesAreSavedInTheConfigurationFolder) {
    for (bool trusted : {false, true}) {
        Session s(dirs, trusted);
        s.app->Interpreter().Execute("DEFINE x y");
        const std::string name = trusted ? "host.kys" : "user.kys";
        if (trusted) s.Host(RsCommand("SAVE " + name));
        else s.app->Interpreter().Execute("SAVE " + name);
        EXPECT_TRUE(fs::exists(config / name)) << name;
        EXPECT_FALSE(fs::exists(work / name)) << name;
        // READ finds it there again.
        EXPECT_EQ(s.app->Interpreter().Execute("READ " + name), command::kResultOk);
        EXPECT_TRUE(s.app->Interpreter().State().ok);
    }
}

}  // namespace
