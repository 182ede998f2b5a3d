#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>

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
