#include "settings/first_run.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_services.h"

namespace qw::settings {
namespace {

TEST(FirstRun, HostSystemDefaults) {
    struct Case {
        uint8_t host;
        uint16_t charDelay, lineDelay;
        bool fullDuplex;
        uint8_t backspace;
        bool tabs, lockDisabled;
        char parity;
        uint16_t dataBits;
    } cases[] = {
        {kHostImos, 200, 2000, false, 127, false, false, 'e', 7},
        {kHostIrx, 0, 2000, true, 8, false, false, 'e', 7},
        {kHostItx, 0, 2000, true, 8, false, false, 'e', 7},
        {kHostVrx, 0, 0, false, 127, false, true, 'e', 7},
        {kHostRmcos, 0, 0, true, 127, true, true, 'e', 7},
        {kHostUnix, 0, 0, true, 8, true, true, 'N', 8},
        {kHostTty, 0, 0, true, 8, true, true, 'N', 8},
    };
    for (const auto& c : cases) {
        Record r = Defaults();
        // Values opposite to what a host system sets, so that each change shows.
        Set(r, kFullDuplex, false);
        Set(r, kTabsActive, false);
        Set(r, kKeyboardLockDisabled, false);
        Set(r, kBackspaceChar, uint8_t(127));
        ApplyHostSystemDefaults(r, c.host);
        SCOPED_TRACE(int(c.host));
        EXPECT_EQ(Get(r, kHostSystem), c.host);
        EXPECT_EQ(Get(r, kCharDelay), c.charDelay);
        EXPECT_EQ(Get(r, kLineDelay), c.lineDelay);
        EXPECT_EQ(Get(r, kFullDuplex), c.fullDuplex);
        EXPECT_EQ(Get(r, kBackspaceChar), c.backspace);
        EXPECT_EQ(Get(r, kTabsActive), c.tabs);
        EXPECT_EQ(Get(r, kKeyboardLockDisabled), c.lockDisabled);
        EXPECT_EQ(Get(r, kParity), c.parity);
        EXPECT_EQ(Get(r, kDataBits), c.dataBits);
    }
}

TEST(FirstRun, ChoiceStyleQuestionAndAbort) {
    Record r = Defaults();
    platform::QueueDialogs dialogs;
    dialogs.answers = {5, 0};  // SCOANSI, then Yes: the old style
    ASSERT_TRUE(RunFirstRun(r, dialogs, DisplaySize{1024, 768, 24}));
    // The dialog as it is asked: its text, VT220 selected, OK and Abort.
    ASSERT_EQ(dialogs.choices.size(), 1u);
    const platform::ListChoice& asked = dialogs.choices[0];
    EXPECT_EQ(asked.caption, "Welcome to QuillWin");
    EXPECT_EQ(asked.text, (std::vector<std::string>{"Please select a terminal type to emulate",
                                                     "If in doubt, select VT220."}));
    ASSERT_EQ(asked.items.size(), kFirstRunTypes.size());
    EXPECT_EQ(asked.items[size_t(asked.selected)], "VT220");
    EXPECT_EQ(asked.accept, "OK");
    EXPECT_EQ(asked.reject, "Abort");
    EXPECT_EQ(Get(r, kTerminalType), "SCOANSI");
    EXPECT_TRUE(Get(r, kOldScoansi));
    EXPECT_EQ(Get(r, kParity), 'N');
    EXPECT_EQ(Get(r, kScreenFontFace), "Courier New");
    EXPECT_EQ(Get(r, kFontHeightNarrow), 3 * (768 / 25) / 4);
    EXPECT_EQ(Get(r, kFontWidthNarrow), 10);  // 0.8 x 1024 / 80, rounded
    EXPECT_EQ(Get(r, kFontWidthWide), 1024 / 132);

    Record w = Defaults();
    dialogs.answers = {9};
    ASSERT_TRUE(RunFirstRun(w, dialogs));
    EXPECT_EQ(Get(w, kTerminalType), "WYSE50");
    EXPECT_FALSE(Get(w, kOldScoansi));

    Record a = Defaults();
    dialogs.answers.clear();  // Abort
    EXPECT_FALSE(RunFirstRun(a, dialogs));
    EXPECT_EQ(Get(a, kTerminalType), "VT220");
    EXPECT_EQ(Get(a, kParity), 'e');  // no host-system defaults
}

}  // namespace
}  // namespace qw::settings
