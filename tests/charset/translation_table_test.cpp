#include "charset/translation_table.h"

#include <gtest/gtest.h>

#include "charset/charset_state.h"
#include "table_dir.h"

namespace qw::charset {
namespace {

using testing::TableDir;

TEST(TranslationFile, Parsing) {
    TranslationTable t = ParseTranslationTable(
        "# a comment line\r\n"
        "not a number\r\n"
        "0xB1 0x0451   # trailing comment\r\n"
        "A1\t0401 \t\r\n"
        "C2\r\n"                 // one field: ignored
        "8140 3000\n"
        "A1 0402\n"              // the first of equal host codes wins
        "0x1G 0041\n"            // digits up to the first that is not one
        "zz 0042\n"              // no digits: ignored
        "5E 10000\n"             // beyond 16 bits: ignored
        "\n");
    ASSERT_EQ(t.entries.size(), 5u);
    EXPECT_EQ(TableLookup(t, 0xA1), 0x0401);
    EXPECT_EQ(TableLookup(t, 0xB1), 0x0451);
    EXPECT_EQ(TableLookup(t, 0x8140), 0x3000);
    EXPECT_EQ(TableLookup(t, 0x01), 0x0041);
    EXPECT_EQ(TableLookup(t, 0xC2), kNoCharacter);
    EXPECT_EQ(TableLookup(t, 0x5E), kNoCharacter);
    EXPECT_TRUE(t.leadBytes.test(0x81));
    EXPECT_FALSE(t.leadBytes.test(0xA1));
    EXPECT_EQ(TableHostCode(t, 0x0402), 0xA1u);
    EXPECT_EQ(TableHostCode(t, 0x3000), 0x8140u);
    EXPECT_FALSE(TableHostCode(t, 0x0403));
    for (size_t i = 1; i < t.entries.size(); ++i) EXPECT_LE(t.entries[i - 1].host, t.entries[i].host);
}

TEST(TranslationFile, LoadingFromTheProgramFolder) {
    TableDir dir;
    dir.Write("Custom.UNI", "1\nA1 0104\n");
    CharsetState state = dir.State();
    const TranslationTable* t = LoadTable(state, "custom.uni");  // found regardless of case
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(TableLookup(*t, 0xA1), 0x0104);
    EXPECT_EQ(LoadTable(state, "custom.uni"), t);  // kept for the run
    EXPECT_EQ(LoadTable(state, "missing.uni"), nullptr);
    EXPECT_TRUE(TableFileExists(state, "custom"));
    EXPECT_FALSE(TableFileExists(state, "missing"));
}

// A file that cannot be read is reported once, not at every character that
// needs it; a named table is reported again under a new name.
TEST(TranslationFile, AMissingFileIsReportedOnce) {
    TableDir dir;
    dir.Write("here.uni", "1\nA1 0001\n");
    CharsetState state = dir.State();
    std::vector<std::string> reported;
    state.tableMissing = [&](const std::string& file) { reported.push_back(file); };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(LoadTable(state, "i-8859-2.uni"), nullptr);
        EXPECT_NE(LoadTable(state, "here.uni"), nullptr);
    }
    state.config.screenTableName = "gone";
    EXPECT_EQ(ScreenTable(state), nullptr);
    EXPECT_EQ(ScreenTable(state), nullptr);
    state.config.screenTableName = "here";
    EXPECT_NE(ScreenTable(state), nullptr);
    state.config.screenTableName = "also-gone";
    EXPECT_EQ(ScreenTable(state), nullptr);
    EXPECT_EQ(reported, (std::vector<std::string>{"i-8859-2.uni", "gone.uni", "also-gone.uni"}));
}

TEST(TranslationFile, NamedTablesFollowTheirNames) {
    TableDir dir;
    dir.Write("one.uni", "1\nA1 0001\n");
    dir.Write("two.uni", "1\nA1 0002\n");
    CharsetState state = dir.State();
    EXPECT_EQ(ScreenTable(state), nullptr);
    state.config.screenTableName = "one";
    ASSERT_NE(ScreenTable(state), nullptr);
    EXPECT_EQ(TableLookup(*ScreenTable(state), 0xA1), 0x0001);
    state.config.screenTableName = "two";
    EXPECT_EQ(TableLookup(*ScreenTable(state), 0xA1), 0x0002);
}

TEST(TranslationFile, NamesThatReachOtherFoldersAreRefused) {
    TableDir dir;
    dir.Write("one.uni", "1\nA1 0001\n");
    std::filesystem::create_directory(dir.dir / "sub");
    dir.Write("sub/inner.uni", "1\nA1 0001\n");
    CharsetState state = dir.State();
    state.config.tableDirs = {(dir.dir / "sub").string()};
    for (const char* name : {"../one", "..\\one", "/etc/passwd", ".."}) {
        EXPECT_FALSE(TableFileExists(state, name)) << name;
        state.config.screenTableName = name;
        EXPECT_EQ(ScreenTable(state), nullptr) << name;
    }
    EXPECT_TRUE(TableFileExists(state, "inner"));
}

}  // namespace
}  // namespace qw::charset
