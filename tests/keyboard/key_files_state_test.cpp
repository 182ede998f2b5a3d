#include "keyboard/key_files_state.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "keyboard/keyboard_config.h"
#include "keyboard/keys_file.h"
#include "platform/files.h"
#include "platform/headless/headless_services.h"

namespace qw::keyboard {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

struct KeysState : ::testing::Test {
    fs::path dir;
    KeyboardState kb;
    platform::QueueDialogs dialogs;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("qw_keystate_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Write(const std::string& name, std::string_view text) {
        const std::string p = (dir / name).string();
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
};

TEST_F(KeysState, AlternateKeyMapComesFromTheKeysFileDirectory) {
    kb.keysFileName = Write("c332.kys", "ap\n");
    ASSERT_TRUE(LoadKeysFile(kb.map, kb.keysFileName, kb.keysFileName, true));
    Write("C332E.KYS", "ae\n");
    ASSERT_TRUE(UseAlternateKeyMap(kb, "C332E.KYS"));
    EXPECT_EQ(Fetch(kb.map, 'a')->data, B("e"));
    EXPECT_EQ(kb.keysFileName, (dir / "c332.kys").string());
    UsePrimaryKeyMap(kb);
    EXPECT_EQ(Fetch(kb.map, 'a')->data, B("p"));
    // The second request uses the remembered map, not the file.
    fs::remove(dir / "C332E.KYS");
    ASSERT_TRUE(UseAlternateKeyMap(kb, "C332E.KYS"));
    EXPECT_EQ(Fetch(kb.map, 'a')->data, B("e"));
    UsePrimaryKeyMap(kb);
    UsePrimaryKeyMap(kb);
    EXPECT_EQ(Fetch(kb.map, 'a')->data, B("p"));
}

TEST_F(KeysState, MissingAlternateKeepsTheCurrentMap) {
    Define(kb.map, 'a', B("p"), false, KeyLayer::kUser);
    EXPECT_FALSE(UseAlternateKeyMap(kb, "none.kys"));
    EXPECT_EQ(Fetch(kb.map, 'a')->data, B("p"));
}

TEST_F(KeysState, ExitCheckAsksOnlyWhenKeysChanged) {
    EXPECT_TRUE(KeysExitCheck(kb, dialogs, false, "QuillWin"));
    EXPECT_TRUE(dialogs.shown.empty());
    kb.keysFileName = (dir / "mine.kys").string();
    Define(kb.map, 'a', B("x"), false, KeyLayer::kUser);
    EXPECT_TRUE(KeysExitCheck(kb, dialogs, true, "QuillWin"));  // read-only file: no question
    EXPECT_TRUE(dialogs.shown.empty());
    dialogs.answers = {-1};
    EXPECT_FALSE(KeysExitCheck(kb, dialogs, false, "QuillWin"));  // Esc cancels the exit
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_NE(dialogs.shown[0].find(kSaveKeysQuestion), std::string::npos);
    dialogs.answers = {1};
    EXPECT_TRUE(KeysExitCheck(kb, dialogs, false, "QuillWin"));  // No
    EXPECT_FALSE(fs::exists(dir / "mine.kys"));
    dialogs.answers = {0};
    EXPECT_TRUE(KeysExitCheck(kb, dialogs, false, "QuillWin"));  // Yes saves
    EXPECT_TRUE(fs::exists(dir / "mine.kys"));
    EXPECT_FALSE(kb.map.keysChanged);
}

TEST_F(KeysState, ExitCheckKeepsTheProgramWhenSavingFails) {
    kb.keysFileName = (dir / "gone" / "mine.kys").string();
    Define(kb.map, 'a', B("x"), false, KeyLayer::kUser);
    dialogs.answers = {0};
    EXPECT_FALSE(KeysExitCheck(kb, dialogs, false, "QuillWin"));
    EXPECT_NE(dialogs.shown.back().find(kDiskOrDirectoryFull), std::string::npos);
    EXPECT_TRUE(kb.map.keysChanged);
    // A running key defers the question.
    Define(kb.map, 315, B("y"), false, KeyLayer::kUser);
    StartRun(kb.runs, kb.map, 315, false);
    EXPECT_TRUE(KeysExitCheck(kb, dialogs, false, "QuillWin"));
}

TEST_F(KeysState, FirstStartKeysFile) {
    EXPECT_EQ(FirstStartKeysFile(HostSystemKind::kRmcos, "VT220.KYS"), "rmcos.kys");
    EXPECT_EQ(FirstStartKeysFile(HostSystemKind::kUnix, "VT220.KYS"), "VT220.KYS");
    EXPECT_EQ(FirstStartKeysFile(HostSystemKind::kOther, "VT220.KYS"), "sample.kys");
}

TEST_F(KeysState, ConfigFromTheSettingsRecord) {
    settings::Record rec = settings::Defaults();
    KeyboardConfig c = KeyboardConfigFromSettings(rec, false);
    EXPECT_FALSE(c.upperCase);
    EXPECT_TRUE(c.keyboardUtf8);
    EXPECT_TRUE(c.allowFunctionsInKiosk);
    EXPECT_EQ(BackspaceCharacter(rec), 8);
    settings::Set(rec, settings::kUpperCase, true);
    settings::Set(rec, settings::kEuroChar, uint8_t{0xD5});
    settings::Set(rec, settings::kBackspaceChar, uint8_t{127});
    settings::Set(rec, settings::kNumLockProgrammable, true);
    c = KeyboardConfigFromSettings(rec, true);
    EXPECT_TRUE(c.upperCase);
    EXPECT_EQ(c.euroByte, 0xD5);
    EXPECT_TRUE(c.restricted);
    EXPECT_EQ(BackspaceCharacter(rec), 127);
    KeyTranslator tr;
    ConfigureTranslator(tr, rec);
    EXPECT_TRUE(tr.numLockProgrammable);
}

}  // namespace
}  // namespace qw::keyboard
