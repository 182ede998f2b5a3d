#include "settings/charset_settings.h"

#include <gtest/gtest.h>

#include "settings/charset_choices.h"
#include "charset/charset_state.h"
#include "table_dir.h"

namespace qw::charset {
namespace {

namespace st = settings;
using testing::TableDir;

TEST(CharsetCommand, ScreenSets) {
    TableDir dir;
    dir.Write("viscii.uni", "1\nC5 1EA0\n");
    CharsetState state = dir.State();
    st::Record r = st::Defaults();
    EXPECT_EQ(ScreenCharset(r), kIso);
    EXPECT_EQ(CurrentCharsetName(r, state, CharsetTarget::Screen), "ISO");

    const struct {
        const char* name;
        uint8_t kind;
        uint32_t id;
        CharsetId screen;
    } cases[] = {
        {"UTF8", kKindTranslate, 0x40000, kUtf8},
        {"CP-1251", kKindTranslate, 1251, 1251},
        {"OEM", kKindOem, 1251, kOem},          // the identifier stays for a later translate
        {"ISO-8859-2", kKindTranslate, 0x120000, IsoPart(2)},
        {"DEC", kKindDec, 0x120000, kDec},
        {"viscii", kKindTranslate, 0x80000, kOtherCrt},
        {"ISO", kKindIso, 0x80000, kIso},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(ApplyCharsetCommand(r, state, c.name, CharsetTarget::Screen)) << c.name;
        EXPECT_EQ(st::Get(r, st::kHostCharsetKind), c.kind) << c.name;
        EXPECT_EQ(st::Get(r, st::kHostCodePage), c.id) << c.name;
        EXPECT_EQ(ScreenCharset(r), c.screen) << c.name;
    }
    EXPECT_EQ(st::Get(r, st::kScreenUniFile), "viscii");
    EXPECT_EQ(state.config.screenTableName, "viscii");
    ASSERT_TRUE(ApplyCharsetCommand(r, state, "viscii", CharsetTarget::Screen));
    EXPECT_EQ(CurrentCharsetName(r, state, CharsetTarget::Screen), "viscii");
}

TEST(CharsetCommand, NationalSetsAndThePrinter) {
    TableDir dir;
    dir.Write("label.uni", "1\nC5 1EA0\n");
    CharsetState state = dir.State();
    st::Record r = st::Defaults();
    ASSERT_TRUE(ApplyCharsetCommand(r, state, "FRENCH", CharsetTarget::Screen));
    EXPECT_EQ(st::Get(r, st::kScreenCharset), 3);
    EXPECT_EQ(st::Get(r, st::kHostCharsetKind), kKindIso);  // the 8-bit set is untouched
    ASSERT_TRUE(ApplyCharsetCommand(r, state, "GERMAN", CharsetTarget::Printer));
    EXPECT_EQ(st::Get(r, st::kPassthruCharset), 5);
    EXPECT_EQ(PrinterCharset(r), kNone);
    ASSERT_TRUE(ApplyCharsetCommand(r, state, "CP-850", CharsetTarget::Printer));
    EXPECT_EQ(PrinterCharset(r), 850);
    ASSERT_TRUE(ApplyCharsetCommand(r, state, "label", CharsetTarget::Printer));
    EXPECT_EQ(PrinterCharset(r), kOtherPrt);
    EXPECT_EQ(st::Get(r, st::kPassthruUniFile), "label");
    EXPECT_EQ(CurrentCharsetName(r, state, CharsetTarget::Printer), "label");
    EXPECT_EQ(st::Get(r, st::kScreenUniFile), "");
}

TEST(CharsetCommand, UnknownNamesChangeNothing) {
    TableDir dir;
    dir.Write("other.uni", "1\nC5 1EA0\n");
    CharsetState state = dir.State();
    st::Record r = st::Defaults();
    ASSERT_TRUE(ApplyCharsetCommand(r, state, "UTF8", CharsetTarget::Screen));
    const st::Record before = r;
    for (const char* name : {"KLINGON", "CP-99999", "ISO-8859-10", "../other", ""})
        EXPECT_FALSE(ApplyCharsetCommand(r, state, name, CharsetTarget::Screen)) << name;
    EXPECT_EQ(r, before);
}

TEST(CharsetSettings, ReadIntoTheConfiguration) {
    st::Record r = st::Defaults();
    st::Set(r, st::kEuroChar, uint8_t(0x80));
    st::Set(r, st::kBackspaceChar, uint8_t(127));
    st::Set(r, st::kAnselDesignations, false);
    st::Set(r, st::kScreenUniFile, "screen");
    st::Set(r, st::kPassthruUniFile, "printer");
    CharsetConfig config;
    ReadCharsetSettings(config, r);
    EXPECT_EQ(config.euroByte, 0x80);
    EXPECT_EQ(config.backspace, 127);
    EXPECT_FALSE(config.anselDesignations);
    EXPECT_EQ(config.screenTableName, "screen");
    EXPECT_EQ(config.printerTableName, "printer");
}

}  // namespace
}  // namespace qw::charset

namespace qw::charset {
namespace {

TEST(CharsetChoices, TheDialogsEightBitLists) {
    testing::TableDir dir;
    dir.Write("usmarc.uni", "0\n");
    dir.Write("I-8859-2.uni", "0\n");
    dir.Write("viscii.uni", "0\n");
    dir.Write("notes.txt", "");
    CharsetState state = dir.State();
    std::vector<std::string> names;
    for (const auto& c : EightBitChoices(state, CharsetTarget::Screen)) names.push_back(c.name);
    ASSERT_GT(names.size(), 10u);
    std::vector<std::string> head(names.begin(), names.begin() + 8);
    EXPECT_EQ(head, (std::vector<std::string>{"ISO", "DEC", "OEM", "UTF8", "USMARC", "viscii", "ISO-8859-2", "CP-437"}));
    EXPECT_LE(names.size(), 200u);
    for (const auto& n : names)
        if (n != "viscii") EXPECT_NE(CharsetFromName(n), kUnknownCharset) << n;
    auto printer = EightBitChoices(state, CharsetTarget::Printer);
    EXPECT_EQ(printer[0].name, "NONE");
    EXPECT_EQ(printer[1].name, "UTF8");
    EXPECT_EQ(printer[2].name, "USMARC");
    EXPECT_EQ(EightBitChoices(state, CharsetTarget::Screen).back().label, "CP-65001  (UTF-8)");
}

TEST(CharsetChoices, TableFoldersUserFirst) {
    platform::ProgramDirs dirs{"/opt/q/bin", "/opt/q/share/quillwin", "/home/u/.config/quillwin", "/home/u"};
    EXPECT_EQ(TableFolders(dirs),
              (std::vector<std::string>{"/home/u/.config/quillwin", "/opt/q/bin", "/opt/q/share/quillwin"}));
}

}  // namespace
}  // namespace qw::charset
