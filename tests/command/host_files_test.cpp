// The rule for the files the host names, on a real folder tree: links,
// pipes and folders where a file is expected, hidden and device names, and
// the user's own folders.
#include "command/host_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "command/interpreter.h"
#include "fakes.h"

using namespace qw::command;
using namespace qw::command::testing;
namespace fs = std::filesystem;

namespace {

struct HostFileRule : ::testing::Test {
    fs::path root, home, dl, config, outside;
    HostFolders folders;

    void SetUp() override {
        root = fs::temp_directory_path() /
               ("qw-host-files-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        home = root / "home";
        dl = home / "Downloads";
        config = home / ".config" / "quillwin";
        outside = root / "outside";
        for (const fs::path& d : {dl / "sub", config, outside}) fs::create_directories(d);
        Write(outside / "secret.txt");
        Write(dl / "kept.txt");
        Write(dl / "mixed.txt");
        Write(dl / "Mixed.txt");
        fs::create_symlink(outside / "secret.txt", dl / "link-out");
        fs::create_symlink("kept.txt", dl / "link-in");
        fs::create_symlink(outside / "new.txt", dl / "dangling");
        fs::create_symlink(outside, dl / "out-folder");
        fs::create_symlink("/dev/null", dl / "null");
        ASSERT_EQ(mkfifo((dl / "fifo").c_str(), 0600), 0);
        folders = {dl.string(), home.string(), config.string()};
    }
    void TearDown() override { fs::remove_all(root); }
    static void Write(const fs::path& p) { std::ofstream(p) << "x"; }
};

TEST_F(HostFileRule, WhatTheHostMayWrite) {
    struct Case {
        const char* name;
        std::string path;     // inside the download folder, when allowed
        const char* problem;  // else why not
    } cases[] = {
        {"new.txt", "new.txt", ""},
        {"New.TXT", "New.TXT", ""},  // the name as given, never upper-cased
        {"kept.txt", "kept.txt", ""},
        {"sub/x.txt", "sub/x.txt", ""},
        {"sub\\y.txt", "sub/y.txt", ""},
        {"link-in", "kept.txt", ""},  // a link that stays inside: the file it names
        {"com10", "com10", ""},
        {"../outside/secret.txt", "", "outside the download folder"},
        {"x/../../Downloads/y", "", "outside the download folder"},
        {"/etc/passwd", "", "outside the download folder"},
        {"C:x", "", "outside the download folder"},
        {".bashrc", "", "a hidden name"},
        {"sub/.ssh/authorized_keys", "", "a hidden name"},
        {"link-out", "", "a link leading out of the download folder"},
        {"dangling", "", "a link leading out of the download folder"},
        {"out-folder/secret.txt", "", "a link leading out of the download folder"},
        {"null", "", "a link leading out of the download folder"},
        {"fifo", "", "not a plain file"},
        {"sub", "", "not a plain file"},
        {"PRN", "", "a device name"},
        {"lpt1.txt", "", "a device name"},
        {"sub/com2", "", "a device name"},
        {"", "", "not a plain name"},
        {"a//b", "", "not a plain name"},
        {"tab\tname", "", "not a plain name"},
        {"what?", "", "not a plain name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostPath p = HostFileToWrite(folders, c.name);
        if (c.path.empty()) {
            EXPECT_EQ(p.path, std::nullopt);
            EXPECT_EQ(p.problem, c.problem);
        } else {
            EXPECT_EQ(p.path, (dl / c.path).string());
        }
    }
}

TEST_F(HostFileRule, TheUsersOwnFoldersAndAMissingDownloadFolder) {
    struct Case {
        fs::path download;
        const char* problem;
    } cases[] = {
        {home, "the home folder"},
        {home / "." / "", "the home folder"},
        {config, "the configuration folder"},
        {config / "keys", "the configuration folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.download);
        fs::create_directories(c.download);
        HostFolders f = folders;
        f.download = c.download.string();
        EXPECT_EQ(HostFileToWrite(f, "x.txt").problem, c.problem);
    }
    // A download folder that is not there yet is made when a file goes in.
    HostFolders later = folders;
    later.download = (home / "Later" / "Downloads").string();
    EXPECT_EQ(HostFileToWrite(later, "x.txt").path, later.download + "/x.txt");
    EXPECT_TRUE(fs::is_directory(later.download));
    later.download.clear();
    EXPECT_EQ(HostFileToWrite(later, "x.txt").problem, "no download folder");
}

TEST_F(HostFileRule, WhatTheHostMayAskFor) {
    struct Case {
        std::string name;
        std::string path;  // the file read; empty when there is none to read
    } cases[] = {
        {"kept.txt", (dl / "kept.txt").string()},
        {"KEPT.TXT", (dl / "kept.txt").string()},  // found without regard to case
        {"Mixed.txt", (dl / "Mixed.txt").string()},  // the exact name first
        {(outside / "secret.txt").string(), (outside / "secret.txt").string()},
        {"link-out", (outside / "secret.txt").string()},  // the file the user is asked about
        {"missing", ""},
        {"fifo", ""},
        {"sub", ""},
        {"/dev/null", ""},
        {"C:x", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostPath p = HostFileToRead(folders, c.name);
        if (c.path.empty()) EXPECT_EQ(p.path, std::nullopt);
        else EXPECT_EQ(p.path, c.path);
    }
}

// Through the interpreter: the user's names are used as given, the host's
// go through the rule, with the refusal on the status line and one question
// per file.
TEST_F(HostFileRule, InterpreterAppliesTheRuleToTheHostOnly) {
    FakeKeys keys;
    FakeUser user;
    Interpreter interp{keys, user};
    interp.State().downloadDir = dl.string();
    interp.State().homeDir = home.string();
    interp.State().configDir = config.string();
    Invocation fromUser{ArgReader("")};
    Invocation fromHost{ArgReader(""), Source::kHost};
    fromUser.entry = fromHost.entry = LookupWord("OPENO");

    EXPECT_EQ(interp.FileToWrite(fromUser, "../x"), "../x");
    EXPECT_EQ(interp.FileToWrite(fromHost, "../x"), std::nullopt);
    EXPECT_EQ(user.status.back(), "HOST COMMAND REFUSED: OPENO ../x: outside the download folder");
    EXPECT_EQ(interp.FileToWrite(fromHost, "x"), (dl / "x").string());

    const std::string secret = (outside / "secret.txt").string();
    user.answer = false;
    EXPECT_EQ(interp.FileToSend(fromHost, secret), std::nullopt);
    EXPECT_EQ(user.questions.back(), "The host asks for the file " + secret + ". Send it?");
    user.answer = true;
    EXPECT_EQ(interp.FileToSend(fromHost, "link-out"), secret);
    user.answer = false;
    EXPECT_EQ(interp.FileToSend(fromHost, secret), secret);  // asked once per file
    EXPECT_EQ(user.questions.size(), 2u);
    EXPECT_EQ(interp.FileToSend(fromHost, "missing"), std::nullopt);
    EXPECT_EQ(user.questions.size(), 2u);  // nothing to ask about
    EXPECT_EQ(user.status.back(), "HOST COMMAND REFUSED: OPENO missing: no such file");

    interp.State().trustHost = true;
    EXPECT_EQ(interp.FileToWrite(fromHost, "../x"), "../x");
}

}  // namespace
