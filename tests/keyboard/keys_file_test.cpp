#include "keyboard/keys_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "keyboard/key_listing.h"
#include "platform/files.h"

namespace qw::keyboard {
namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

Bytes Fixture(const char* name) {
    return *platform::ReadFile(std::string(QW_SOURCE_DIR) + "/tests/fixtures/keyboard/" + name);
}

Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

std::string Plain(const ListingLine& line) {
    std::string out;
    for (const auto& s : line) out += s.highlighted ? "<" + s.text + ">" : s.text;
    return out;
}

struct KeysFile : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("qw_keys_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Write(const std::string& name, const Bytes& b) {
        const std::string p = (dir / name).string();
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
        return p;
    }
};

TEST_F(KeysFile, Version2LoadsListsAndSavesByteIdentical) {
    const Bytes original = Fixture("v2.kys");
    const std::string path = Write("v2.kys", original);
    KeyMap map;
    map.keysChanged = true;
    std::string current;
    ASSERT_TRUE(LoadKeysFile(map, current, path, true));
    EXPECT_EQ(current, path);
    EXPECT_FALSE(map.keysChanged);
    ASSERT_EQ(map.entries.size(), 4u);
    std::vector<std::string> listed;
    for (const auto& line : ListKeys(TerminalKeys{}, map)) listed.push_back(Plain(line));
    EXPECT_EQ(listed, (std::vector<std::string>{
                          kSystemKeysHeading, kUserKeysHeading, "a     hello|", "f1    ls -l|",
                          "Up    \xc3\xa9t\xc3\xa9|", "0102  <f6>DIAL 1|"}));
    const std::string copy = (dir / "copy.kys").string();
    ASSERT_TRUE(SaveKeysFile(map, current, copy));
    EXPECT_EQ(*platform::ReadFile(copy), original);
    EXPECT_EQ(current, copy);
}

TEST_F(KeysFile, Version1HasNoTextFlag) {
    KeyMap map;
    ASSERT_TRUE(ApplyKeysFile(Fixture("v1.kys"), map));
    ASSERT_EQ(map.entries.size(), 2u);
    EXPECT_EQ(map.entries[0].code, 'b');  // character keys sort first
    for (const auto& e : map.entries) EXPECT_FALSE(e.text);
    // Saved as version 2: the same definitions with text flag 0.
    const Bytes saved = SerializeKeysFile(map);
    EXPECT_EQ(saved[1], 2);
    KeyMap again;
    ASSERT_TRUE(ApplyKeysFile(saved, again));
    EXPECT_EQ(again.entries[1].data, B("date|"));
}

TEST_F(KeysFile, TextFormatMapsKeysAndExtendedBytes) {
    // F11 by 0xB3, Ctrl-Del by 0xAA, F1 as 0xBB, a NUL in the data as 26,
    // high data bytes as extended keys; CR LF, CR and LF all end lines.
    const Bytes text = {'x', 'a', 'b', '|', '\r', '\n', 0xB3, 'f', '1', '1', 0xC8, '\r',
                        0xAA, 0x00, '\n', 0xBB, 'h', 'i', '\n', 0xFE, 'p', 0x1A, 'z', 'q', '\n'};
    KeyMap map;
    ASSERT_TRUE(ApplyKeysFile(text, map));
    const auto data = [&](KeyCode c) { return Fetch(map, c) ? Fetch(map, c)->data : Bytes{}; };
    EXPECT_EQ(data('x'), B("ab|"));
    EXPECT_EQ(data(key::kF11), (Bytes{'f', '1', '1', 0x00, 0x48}));
    EXPECT_EQ(data(key::kCtrlDel), Bytes{26});
    EXPECT_EQ(data(key::kF1), B("hi"));
    EXPECT_EQ(data(key::kCtrlPgUp), B("p"));  // Ctrl-Z ends the file
    EXPECT_FALSE(IsDefined(map, 'z'));
}

TEST_F(KeysFile, TextLinesAreCutAt255Characters) {
    Bytes text = {'k'};
    text.insert(text.end(), 300, 'y');
    KeyMap map;
    ASSERT_TRUE(ApplyKeysFile(text, map));
    EXPECT_EQ(Fetch(map, 'k')->data.size(), 255u);
}

TEST_F(KeysFile, BadFilesAreRefusedAndLoseNothing) {
    KeyMap map;
    ASSERT_TRUE(Define(map, 315, B("keep|"), false, KeyLayer::kUser));
    map.keysChanged = true;
    std::string current = "mine.kys";
    const Bytes bad[] = {
        {0x00, 0x03, 0x3B, 0x01, 0x01, 0x00, 0x00, 'x'},  // version 3
        {0x00, 0x00},                                     // version 0
        {0x00},                                           // no version
        {0x00, 0x02, 0x3B, 0x01, 0x09, 0x00, 0x00, 'x'},  // record cut short
        {0x00, 0x02, 0x3B},                               // header of a record cut short
    };
    int n = 0;
    for (const auto& b : bad) {
        const std::string path = Write("bad" + std::to_string(n++) + ".kys", b);
        EXPECT_FALSE(LoadKeysFile(map, current, path, true)) << path;
        EXPECT_FALSE(LoadKeysFile(map, current, path, false)) << path;
        EXPECT_EQ(current, "mine.kys");
        ASSERT_EQ(map.entries.size(), 1u);
        EXPECT_EQ(map.entries[0].data, B("keep|"));
        EXPECT_TRUE(map.keysChanged);
    }
    EXPECT_FALSE(LoadKeysFile(map, current, (dir / "missing.kys").string(), true));
}

TEST_F(KeysFile, MergeAddsAndAZeroLengthRecordDeletes) {
    KeyMap map;
    Define(map, 315, B("old|"), false, KeyLayer::kUser);
    Define(map, 316, B("stays|"), false, KeyLayer::kUser);
    Define(map, 317, B("host"), false, KeyLayer::kHost);
    map.keysChanged = false;
    const std::string path = Write("m.kys", {0x00, 0x02, 0x3B, 0x01, 0x00, 0x00, 0x00,  // F1 deleted
                                             0x41, 0x00, 0x01, 0x00, 0x00, 'z'});
    std::string current = "keep.kys";
    ASSERT_TRUE(LoadKeysFile(map, current, path, false));
    EXPECT_EQ(current, "keep.kys");
    EXPECT_FALSE(IsDefined(map, 315));
    EXPECT_TRUE(IsDefined(map, 316));
    EXPECT_TRUE(IsDefined(map, 317));
    EXPECT_TRUE(IsDefined(map, 'A'));
    EXPECT_TRUE(map.keysChanged);
    // READ replaces both layers.
    ASSERT_TRUE(LoadKeysFile(map, current, path, true));
    EXPECT_FALSE(IsDefined(map, 317));
    EXPECT_FALSE(IsDefined(map, 316));
}

TEST_F(KeysFile, NameIsFoundWithoutRegardToCase) {
    Write("VT220.KYS", {'a', 'b'});
    KeyMap map;
    std::string current;
    EXPECT_TRUE(LoadKeysFile(map, current, (dir / "vt220.kys").string(), true));
    EXPECT_TRUE(IsDefined(map, 'a'));
}

TEST_F(KeysFile, SaveWritesOnlyTheUserLayerToTheDefaultName) {
    KeyMap map;
    Define(map, 315, B("user|"), true, KeyLayer::kUser);
    Define(map, 315, B("host"), false, KeyLayer::kHost);
    EXPECT_EQ(Fetch(map, 315)->data, B("host"));  // the newer entry is replayed
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    std::string current;
    const bool ok = SaveKeysFile(map, current, "");
    fs::current_path(old);
    ASSERT_TRUE(ok);
    EXPECT_EQ(current, kDefaultKeysFileName);
    EXPECT_FALSE(map.keysChanged);
    EXPECT_EQ(*platform::ReadFile((dir / kDefaultKeysFileName).string()),
              (Bytes{0x00, 0x02, 0x3B, 0x01, 0x05, 0x00, 0x01, 'u', 's', 'e', 'r', '|'}));
}

TEST_F(KeysFile, BackslashesSeparateFolders) {
    KeyMap map;
    Define(map, 'a', B("x"), false, KeyLayer::kUser);
    std::string current;
    ASSERT_TRUE(SaveKeysFile(map, current, dir.string() + "\\saved.kys"));
    EXPECT_TRUE(fs::exists(dir / "saved.kys"));
    KeyMap again;
    EXPECT_TRUE(LoadKeysFile(again, current, dir.string() + "\\SAVED.KYS", true));
    EXPECT_TRUE(IsDefined(again, 'a'));
}

TEST_F(KeysFile, FailedSaveKeepsTheChangedFlag) {
    KeyMap map;
    Define(map, 'a', B("x"), false, KeyLayer::kUser);
    std::string current;
    EXPECT_FALSE(SaveKeysFile(map, current, (dir / "no" / "such" / "dir.kys").string()));
    EXPECT_TRUE(map.keysChanged);
}

}  // namespace
}  // namespace qw::keyboard
