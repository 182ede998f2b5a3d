#include "settings/menu_language.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/headless/headless_services.h"

namespace qw::settings {
namespace {

constexpr const char* kGerman =
    "# German menus\n"
    "language 1031\n"
    "menu MAINMENU\n"
    "&Datei\n"
    "\t101\tNeue Datei &empfangen...\n"
    "\t-\n"
    "\tDruck&stufe\n"
    "\t\t1201\tHoch\n"
    "\t115\t&Beenden\\tAlt+X\n"
    "menu MOUSEMENU\n"
    "201\t&Kopieren\n"
    "string 917 PFEILTASTEN ZUM BLÄTTERN\n"
    "accelerator alt x 115\n"
    "accelerator shift Insert 204\n";

TEST(MenuLanguage, ParsesMenusStringsAndAccelerators) {
    std::string error;
    auto m = ParseLanguageModule(kGerman, error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->language, 1031);
    const Menu& bar = m->menus["MAINMENU"];
    ASSERT_EQ(bar.size(), 1u);
    ASSERT_EQ(bar[0].items.size(), 4u);
    EXPECT_TRUE(bar[0].items[1].IsSeparator());
    EXPECT_EQ(bar[0].items[2].items[0].id, 1201);
    EXPECT_EQ(bar[0].items[3].caption, "&Beenden\bAlt+X");
    EXPECT_TRUE(HasItem(m->menus["MOUSEMENU"], 201));
    EXPECT_EQ(m->strings[917], "PFEILTASTEN ZUM BLÄTTERN");
    EXPECT_EQ(AcceleratorItem(m->accelerators, Accelerator::kAlt, "x"), 115);
    EXPECT_EQ(AcceleratorItem(m->accelerators, Accelerator::kShift, "insert"), 204);
}

TEST(MenuLanguage, BadModulesSayWhere) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"menu MAINMENU\n\t101\tx\n", "line 2: an entry indented under no submenu"},
        {"101\tx\n", "line 1: an entry outside a menu"},
        {"language de\n", "line 1: not a language number"},
        {"menu MAINMENU\nFile\n\t1\tx\n", "no language line"},
        {"language 1031\naccelerator hyper x 1\n", "line 2: unknown modifier hyper"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseLanguageModule(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

TEST(MenuLanguage, OfferedAndFoundByName) {
    const std::string dir = ::testing::TempDir() + "/menu_language";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/quilldeu.lang") << kGerman;
    // Named for French but its menus are German: not offered.
    std::ofstream(dir + "/quillfra.lang") << kGerman;
    std::ofstream(dir + "/quillptb.lang") << "language 1046\nmenu MAINMENU\n";
    auto offered = OfferedLanguages({dir});
    ASSERT_EQ(offered.size(), 3u);
    EXPECT_EQ(offered[0].english, "English");
    EXPECT_EQ(offered[1].id, 1031);
    EXPECT_EQ(offered[2].id, 1046);

    platform::QueueDialogs dialogs;
    struct Case {
        const char* name;
        int id;
    } cases[] = {{"Deutsch", 1031}, {"german", 1031}, {"ENGLISH", 0}, {"Portuguese", 1046},
                 {"Français", kNoSuchLanguage}};
    for (const auto& c : cases) EXPECT_EQ(FindMenuLanguage(offered, c.name, dialogs), c.id) << c.name;
    dialogs.answers = {1};
    EXPECT_EQ(FindMenuLanguage(offered, "", dialogs), 1031);
    EXPECT_EQ(FindMenuLanguage(offered, "", dialogs), kLanguageCancelled);  // the list closed

    auto m = LoadLanguageModule({dir}, 1031);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->language, 1031);
    EXPECT_FALSE(LoadLanguageModule({dir}, 1036 + 1000));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qw::settings
