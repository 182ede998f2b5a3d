// The file words in a temporary folder: the output file and its replies,
// the download lock on every word that changes a file, and names that keep
// their case.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "command/interpreter.h"
#include "fakes.h"

using namespace qw::command;
using namespace qw::command::testing;
namespace fs = std::filesystem;
namespace s = qw::settings;

namespace {

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct FileWords : ::testing::Test {
    FakeKeys keys;
    FakeUser user;
    Interpreter interp{keys, user};
    s::Record rec = s::Defaults();
    fs::path root, dl, other;
    std::string oldCwd;
    std::string closed;  // the last file CLOSEO closed

    void SetUp() override {
        interp.outputClosed = [this](const std::string& path) { closed = path; };
        root = fs::temp_directory_path() / ("qw-file-words-" + std::to_string(getpid()));
        fs::remove_all(root);
        dl = root / "dl";
        other = root / "other";
        fs::create_directories(dl);
        fs::create_directories(other);
        std::ofstream(root / "kept.txt") << "kept\n";
        std::ofstream(other / "Mixed.TXT") << "mixed\n";
        interp.SetRecord(&rec);
        oldCwd = fs::current_path().string();
        fs::current_path(root);
    }
    void TearDown() override {
        interp.State().output.Close();
        fs::current_path(oldCwd);
        fs::remove_all(root);
    }
    std::string Reply(const std::string& line) {
        interp.State().lineReply.clear();
        interp.Execute(line);
        return interp.State().lineReply;
    }
    std::string LastMessage() const { return user.messages.empty() ? "" : user.messages.back(); }
};

TEST_F(FileWords, OutputFile) {
    // An existing file is refused and left as it was.
    EXPECT_EQ(Reply("OPENO/S kept.txt"), "01");
    interp.Execute("OPENO kept.txt");
    EXPECT_EQ(LastMessage(), "FILE EXISTS");
    EXPECT_EQ(Read(root / "kept.txt"), "kept\n");
    EXPECT_FALSE(interp.State().output.IsOpen());

    EXPECT_EQ(Reply("OPENO/S New.Log"), "00");
    EXPECT_EQ(Reply("OPENO/S second.log"), "02");
    interp.Execute("OPENE kept.txt");
    EXPECT_EQ(LastMessage(), "AN OUTPUT FILE IS OPEN");
    interp.Execute("WRITE \"a b\"");
    interp.Execute("WRITELINE  c \x10" "41\x10" "4");  // DLE and two hex digits stand for a byte
    interp.Execute("CLOSEO");
    EXPECT_TRUE(interp.State().ok);
    EXPECT_EQ(Read(root / "New.Log"), "a bc A\x10" "4\r\n");  // the name keeps its case
    EXPECT_EQ(closed, "New.Log");

    // OPENE adds to the file, found without regard to case; OPENE/N starts anew.
    EXPECT_EQ(Reply("OPENE/S new.log"), "00");
    interp.Execute("WRITE more");
    interp.Execute("CLOSEO");
    EXPECT_EQ(Read(root / "New.Log"), "a bc A\x10" "4\r\nmore");
    interp.Execute("OPENE missing.log");
    EXPECT_EQ(LastMessage(), "FILE NOT FOUND: missing.log");
    EXPECT_FALSE(fs::exists(root / "missing.log"));
    interp.Execute("OPENO/N kept.txt");
    interp.Execute("WRITE x");
    interp.Execute("CLOSEO");
    EXPECT_EQ(Read(root / "kept.txt"), "x");

    // Without an output file.
    interp.Execute("WRITELINE lost");
    EXPECT_EQ(LastMessage(), "NO OUTPUT FILE OPEN");
    // A folder, a device or a pipe is no output file, and a pipe without a
    // reader does not hold the program up.
    EXPECT_EQ(Reply("OPENO/S other"), "01");
    ASSERT_EQ(mkfifo((root / "pipe").c_str(), 0644), 0);
    for (const char* line : {"OPENO/N /dev/null", "OPENE/N pipe"}) {
        interp.Execute(line);
        EXPECT_EQ(LastMessage(), "FILE OR SUBDIRECTORY ERROR") << line;
        EXPECT_FALSE(interp.State().output.IsOpen()) << line;
    }
    EXPECT_EQ(Reply("OPENO/S nowhere/x"), "03");
    interp.Execute("OPENO");
    EXPECT_FALSE(interp.State().ok);  // no name: invalid
}

TEST_F(FileWords, FilesAndFolders) {
    struct Row {
        const char* line;
        const char* message;  // empty: done without one
    } rows[] = {
        {"COPY other/mixed.txt copy.txt", ""},
        {"COPY copy.txt other", ""},  // into the folder, under its own name
        {"COPY absent.txt x.txt", "CAN'T COPY FILE"},
        {"RENAME copy.txt Renamed.txt", ""},
        {"RENAME absent.txt y.txt", "FILE NOT FOUND: absent.txt"},
        {"RENAME renamed.txt kept.txt", "FILE EXISTS:kept.txt"},
        {"MKDIR sub", ""},
        {"MKDIR sub", "CAN'T MAKE DIRECTORY"},
        {"DELETE other/COPY.TXT", ""},
        {"DELETE absent.txt", "UNABLE TO DELETE: absent.txt"},
        {"DELETE/N absent.txt", ""},
        {"DELETE sub", "UNABLE TO DELETE: sub"},
        {"CD absent", "FILE OR SUBDIRECTORY ERROR"},
    };
    for (const Row& r : rows) {
        user.messages.clear();
        interp.Execute(r.line);
        EXPECT_EQ(LastMessage(), r.message) << r.line;
    }
    EXPECT_EQ(Read(root / "Renamed.txt"), "mixed\n");
    EXPECT_EQ(Read(root / "kept.txt"), "kept\n");
    EXPECT_FALSE(fs::exists(other / "copy.txt"));
    EXPECT_TRUE(fs::is_directory(root / "sub"));
    EXPECT_EQ(Reply("MKDIR/S sub"), "01");
    EXPECT_EQ(Reply("DELETE/S absent"), "01");
    EXPECT_EQ(Reply("COPY/S kept.txt \"with blank.txt\""), "00");
    EXPECT_EQ(Read(root / "with blank.txt"), "kept\n");
    interp.Execute("CD sub");
    EXPECT_EQ(fs::current_path(), root / "sub");
}

// With DOWNLOAD-LOCK every word that creates, changes or deletes a file is
// held to the folder, links and ".." resolved; a bare name goes there.
TEST_F(FileWords, DownloadLock) {
    fs::create_symlink(other, dl / "out");
    fs::create_symlink(other / "absent", dl / "dangling");
    interp.Execute("DOWNLOAD-LOCK " + dl.string());
    ASSERT_TRUE(interp.State().ok);
    EXPECT_EQ(s::Get(rec, s::kDownloadDirMode), 2);
    EXPECT_EQ(s::Get(rec, s::kDownloadDir), fs::canonical(dl).string() + "/");
    const std::string lock = "OUTPUT FILES ALLOWED ONLY IN: " + fs::canonical(dl).string();
    const std::string mixed = (other / "Mixed.TXT").string();
    struct Row {
        std::string line;
        std::string reply;  // "/S" words
    } refused[] = {
        {"OPENO/S /etc/x", "03"},
        {"OPENO/S " + (dl / ".." / "other" / "x").string(), "03"},
        {"OPENO/S " + (dl / "out" / "x").string(), "03"},
        {"OPENO/S " + (dl / "dangling").string(), "03"},
        {"OPENE/S " + mixed, "03"},
        {"COPY " + (root / "kept.txt").string() + " " + (other / "c.txt").string(), ""},
        {"RENAME " + mixed + " m.txt", ""},
        {"RENAME " + (root / "kept.txt").string() + " " + (other / "k.txt").string(), ""},
        {"DELETE " + mixed, ""},
        {"MKDIR/S " + (other / "d").string(), "03"},
    };
    for (const Row& r : refused) {
        user.messages.clear();
        EXPECT_EQ(Reply(r.line), r.reply) << r.line;
        if (r.reply.empty()) {
            EXPECT_EQ(LastMessage(), lock) << r.line;
        }
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(other), fs::directory_iterator()), 1);  // Mixed.TXT alone
    EXPECT_EQ(Read(root / "kept.txt"), "kept\n");
    EXPECT_FALSE(fs::exists(other / "absent"));

    // Inside the folder, and a bare name put there.
    EXPECT_EQ(Reply("OPENO/S got.txt"), "00");
    interp.Execute("CLOSEO");
    EXPECT_TRUE(fs::exists(dl / "got.txt"));
    EXPECT_EQ(Reply("COPY/S " + mixed + " " + (dl / "c.txt").string()), "00");
    EXPECT_EQ(Read(dl / "c.txt"), "mixed\n");
    interp.Execute("DELETE c.txt");
    EXPECT_FALSE(fs::exists(dl / "c.txt"));

    // DOWNLOAD-DIR only puts the folder in front of a bare name.
    interp.Execute("DOWNLOAD-DIR " + other.string());
    EXPECT_EQ(s::Get(rec, s::kDownloadDirMode), 1);
    EXPECT_EQ(Reply("OPENO/S " + (root / "free.txt").string()), "00");
    interp.Execute("WRITE x");
    interp.Execute("CLOSEO");
    EXPECT_EQ(Reply("OPENO/S bare.txt"), "00");
    interp.Execute("CLOSEO");
    EXPECT_TRUE(fs::exists(root / "free.txt"));
    EXPECT_TRUE(fs::exists(other / "bare.txt"));
    interp.Execute("DOWNLOAD-DIR");
    EXPECT_EQ(s::Get(rec, s::kDownloadDirMode), 0);
    interp.Execute("DOWNLOAD-LOCK " + (root / "absent").string());
    EXPECT_EQ(LastMessage(), "FILE OR SUBDIRECTORY ERROR");
    EXPECT_EQ(s::Get(rec, s::kDownloadDirMode), 0);
}

}  // namespace

// FIND/S replies the first match (a folder with a final "\"), FINDNEXT/S
// the next, two backslashes when none is left; the host looks only inside
// the download folder.
TEST(FindWords, MatchesOneReplyAtATime) {
    namespace fs = std::filesystem;
    qw::command::testing::FakeKeys keys;
    qw::command::testing::FakeUser user;
    Interpreter interp{keys, user};
    const fs::path dir = fs::temp_directory_path() / ("qw-find-" + std::to_string(getpid()));
    fs::create_directories(dir / "Logs");
    for (const char* f : {"a.TXT", "b.txt", "c.dat", "noext"}) std::ofstream(dir / f) << "x";
    auto reply = [&](const std::string& line, Source source = Source::kUser) {
        interp.State().lineReply.clear();
        interp.Execute(line, 0, source);
        return interp.State().lineReply;
    };
    const std::string d = dir.string();
    EXPECT_EQ(reply("FIND/S " + d + "/*.txt"), "a.TXT");
    EXPECT_EQ(reply("FINDNEXT/S"), "b.txt");
    EXPECT_EQ(reply("FINDNEXT/S"), "\\\\");
    EXPECT_EQ(reply("FIND/S " + d + "/?.dat"), "c.dat");
    EXPECT_EQ(reply("FIND/S " + d + "/*.*"), "Logs\\");
    EXPECT_EQ(reply("FIND/S " + d + "/nothing*"), "\\\\");
    interp.State().downloadDir = (dir / "Logs").string();
    EXPECT_EQ(reply("FIND/S " + d + "/*", Source::kHost), "\\\\");  // outside the download folder
    std::ofstream(dir / "Logs" / "got.log") << "x";
    EXPECT_EQ(reply("FIND/S *.log", Source::kHost), "got.log");
    fs::remove_all(dir);
}
