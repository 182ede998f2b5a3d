#include "platform/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace qw::platform;

namespace {

struct Folder {
    Folder() {
        path = std::filesystem::temp_directory_path() / ("qw-files-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(path);
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

}  // namespace

TEST(Files, JoinAcceptsBothSeparators) {
    EXPECT_EQ(JoinPath("/a", "b\\c.def"), "/a/b/c.def");
    EXPECT_EQ(JoinPath("/a/", "b"), "/a/b");
    EXPECT_EQ(JoinPath("/a", "/abs"), "/abs");
    EXPECT_EQ(JoinPath("", "x"), "x");
}

TEST(Files, FindsByExactThenCaseInsensitiveName) {
    Folder f;
    std::string file = (f.path / "QuillWin.Def").string();
    ASSERT_TRUE(WriteFileAtomic(file, {1, 2, 3}));
    EXPECT_EQ(FindFile(file), file);
    EXPECT_EQ(FindFile((f.path / "QUILLWIN.DEF").string()), file);
    EXPECT_EQ(FindFile((f.path / "other.def").string()), std::nullopt);
    EXPECT_EQ(ListFiles(f.path.string(), ".def"), std::vector<std::string>{"QuillWin.Def"});
}

TEST(Files, AtomicWriteReplacesWholeFileAndLeavesNoTemporary) {
    Folder f;
    std::string file = (f.path / "x.bin").string();
    ASSERT_TRUE(WriteFileAtomic(file, std::vector<uint8_t>(1000, 7)));
    ASSERT_TRUE(WriteFileAtomic(file, {9}));
    EXPECT_EQ(ReadFile(file), std::vector<uint8_t>{9});
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.path), {}), 1);
    EXPECT_FALSE(WriteFileAtomic((f.path / "missing" / "x").string(), {1}));
    EXPECT_EQ(ReadFile((f.path / "nothing").string()), std::nullopt);
}

TEST(Files, MakesNestedDirectories) {
    Folder f;
    std::string d = (f.path / "a" / "b" / "c").string();
    EXPECT_TRUE(MakeDirectories(d));
    EXPECT_TRUE(DirectoryExists(d));
}

// Pieces go to one temporary file, never to the file itself, until it is
// finished: the user's file stays whole and no piece rewrites the others.
TEST(Files, StagedFileTakesThePlaceOfTheFileOnceAtTheEnd) {
    Folder f;
    const std::string file = (f.path / "got.txt").string();
    ASSERT_TRUE(WriteFileAtomic(file, {'o', 'l', 'd'}));
    auto temporary = [&] {
        std::vector<std::filesystem::path> others;
        for (const auto& e : std::filesystem::directory_iterator(f.path))
            if (e.path() != file) others.push_back(e.path());
        return others;
    };
    {
        StagedFile staged;
        ASSERT_TRUE(staged.Open(file));
        ASSERT_EQ(temporary().size(), 1u);
        struct stat first {};
        ASSERT_EQ(stat(temporary()[0].c_str(), &first), 0);
        for (int i = 0; i < 100; ++i) ASSERT_TRUE(staged.Append("piece "));
        struct stat later {};
        ASSERT_EQ(stat(temporary()[0].c_str(), &later), 0);
        EXPECT_EQ(later.st_ino, first.st_ino);
        EXPECT_EQ(later.st_size, 600);
        EXPECT_EQ(staged.Size(), 600u);
        EXPECT_EQ(ReadFile(file), (std::vector<uint8_t>{'o', 'l', 'd'}));
        ASSERT_TRUE(staged.Finish());
    }
    EXPECT_EQ(ReadFile(file)->size(), 600u);
    EXPECT_TRUE(temporary().empty());

    // Discarded, the file stays as it was; left open, it is kept at the end.
    {
        StagedFile staged;
        ASSERT_TRUE(staged.Open(file));
        staged.Append("x");
        staged.Discard();
    }
    EXPECT_EQ(ReadFile(file)->size(), 600u);
    {
        StagedFile staged;
        ASSERT_TRUE(staged.Open(file));
        staged.Append("x");
    }
    EXPECT_EQ(ReadFile(file), std::vector<uint8_t>{'x'});
    EXPECT_TRUE(temporary().empty());
    StagedFile folder;
    EXPECT_FALSE(folder.Open(f.path.string()));
}

// The download folder: the desktop's choice, else ~/Downloads; the home
// folder itself (the desktop's way to turn a folder off) never.
TEST(Files, DownloadFolderIsNeverTheHomeFolder) {
    Folder f;
    const std::string home = (f.path / "home").string();
    std::filesystem::create_directories(home + "/.config");
    std::filesystem::create_directories(home + "/Dl");
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    } saved[] = {{"HOME", {}}, {"XDG_CONFIG_HOME", {}}, {"XDG_DOWNLOAD_DIR", {}}};
    for (auto& s : saved)
        if (const char* v = getenv(s.name)) s.value = v;
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    struct Case {
        std::string env;       // XDG_DOWNLOAD_DIR, unset when empty
        std::string userDirs;  // the line of user-dirs.dirs, none when empty
        std::string expected;
    } cases[] = {
        {"", "", home + "/Downloads"},
        {home, "", home + "/Downloads"},
        {home + "/", "", home + "/Downloads"},
        {"/srv/incoming", "", "/srv/incoming"},
        {"", "XDG_DOWNLOAD_DIR=\"$HOME/\"", home + "/Downloads"},
        {"", "XDG_DOWNLOAD_DIR=\"$HOME/Dl\"", home + "/Dl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env + c.userDirs);
        if (!c.env.empty()) setenv("XDG_DOWNLOAD_DIR", c.env.c_str(), 1);
        else unsetenv("XDG_DOWNLOAD_DIR");
        std::filesystem::remove(home + "/.config/user-dirs.dirs");
        if (!c.userDirs.empty()) std::ofstream(home + "/.config/user-dirs.dirs") << c.userDirs << "\n";
        ProgramDirs d = DiscoverProgramDirs(nullptr);
        EXPECT_EQ(d.downloadDir, c.expected);
        EXPECT_EQ(d.homeDir, home);
    }
    for (auto& s : saved)
        if (s.value) setenv(s.name, s.value->c_str(), 1);
        else unsetenv(s.name);
}
