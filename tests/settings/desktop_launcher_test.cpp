#include "settings/desktop_launcher.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_services.h"
#include "settings/settings_file.h"
#include "settings_fixture.h"

namespace qw::settings {
namespace {

TEST(DesktopLauncher, QuotesTheExecLine) {
    auto text = DesktopLauncherText("Host \\ one", "/opt/bin/quillwin", "/tmp/a \"b\" $c\\d%e.def");
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("Name=Host \\\\ one\n"), std::string::npos);
    // Quoting rule first (\" \$ \\ %%), then the string escaping doubles backslashes.
    EXPECT_NE(text->find("Exec=\"/opt/bin/quillwin\" \"/tmp/a \\\\\"b\\\\\" \\\\$c\\\\\\\\d%%e.def\"\n"),
              std::string::npos)
        << *text;
    EXPECT_FALSE(DesktopLauncherText("two\nlines", "/p", "/f"));
}

TEST(DesktopLauncher, OfferedAfterSaveAs) {
    testing::ScratchDirs t;
    SettingsState s;
    LoadSettings(s, LookUpSettingsFile("", kOriginDefault, false, t.dirs));
    platform::QueueDialogs dialogs;
    dialogs.fileNames = {t.work + "/office", t.work + "/office2.def", t.dirs.configDir + "/QUILLWIN.DEF"};
    dialogs.texts = {"Office host", "Office host"};

    ASSERT_EQ(SaveSettings(s, dialogs, true).status, SaveStatus::Saved);
    std::string launcher = t.root + "/Desktop/Office host.desktop";
    auto text = testing::ReadBytes(launcher);
    std::string content(text.begin(), text.end());
    EXPECT_NE(content.find("Exec=\"" + t.dirs.programDir + "/quillwin\" \"" + t.work + "/office.def\""),
              std::string::npos)
        << content;
    EXPECT_EQ(dialogs.shown.back(), "QuillWin: Create desktop icon named: office");

    // The same name again: the existing launcher is kept.
    ASSERT_EQ(SaveSettings(s, dialogs, true).status, SaveStatus::Saved);
    EXPECT_EQ(dialogs.shown.back(), "QuillWin: DESKTOP ICON EXISTS: " + launcher);
    EXPECT_EQ(testing::ReadBytes(launcher), text);

    // The default file gets no offer.
    std::size_t before = dialogs.shown.size();
    ASSERT_EQ(SaveSettings(s, dialogs, true).status, SaveStatus::Saved);
    EXPECT_EQ(dialogs.shown.size(), before + 1);  // the save dialog alone
}

}  // namespace
}  // namespace qw::settings
