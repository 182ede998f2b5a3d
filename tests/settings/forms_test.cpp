#include "settings/forms.h"
#include "settings/settings_file.h"

#include <gtest/gtest.h>

namespace qw::settings {
namespace {

// The field of `form` with this label, and its page.
std::pair<const FormPage*, size_t> Field(const Form& form, std::string_view label) {
    for (const auto& p : form.pages)
        for (size_t i = 0; i < p.fields.size(); ++i)
            if (p.fields[i].label == label) return {&p, i};
    ADD_FAILURE() << "no field " << label;
    return {nullptr, 0};
}

// Leaves the field's page with `value` in that field and the rest as shown.
void Enter(const Form& form, std::string_view label, FieldValue value, Record& shadow) {
    auto [page, i] = Field(form, label);
    if (!page) return;
    auto values = PageValues(*page, shadow);
    values[i] = std::move(value);
    LeavePage(*page, values, shadow);
}

TEST(Forms, AdvancedOptionsValues) {
    const Form form = AdvancedOptionsForm();
    struct Case {
        const char* label;
        FieldValue value;
        std::function<bool(const Record&)> stored;
    } cases[] = {
        {"Review (scrollback) lines", 10L, [](const Record& r) { return Get(r, kReviewLines) == 44; }},
        {"Review (scrollback) lines", 200000L, [](const Record& r) { return Get(r, kReviewLines) == 100000; }},
        {"Review (scrollback) lines", 2000L, [](const Record& r) { return Get(r, kReviewLines) == 2000; }},
        {"Euro character (hex)", std::string("A4"), [](const Record& r) { return Get(r, kEuroChar) == 0xA4; }},
        {"Euro character (hex)", std::string("a4"), [](const Record& r) { return Get(r, kEuroChar) == 0xA4; }},
        {"Euro character (hex)", std::string(), [](const Record& r) { return Get(r, kEuroChar) == 0; }},
        {"Beep type", 440L, [](const Record& r) { return Get(r, kBellPitch) == 440; }},
        {"Beep type", -1L, [](const Record& r) { return Get(r, kBellPitch) == -1; }},
        {"Disable \"Quit\"", true, [](const Record& r) { return !Get(r, kAllowQuit); }},
        {"Startup macro", std::string("k"), [](const Record& r) { return Get(r, kStartupKey) == 'k'; }},
        {"Startup macro", std::string(), [](const Record& r) { return Get(r, kStartupKey) == 0; }},
        {"Prompt separator", std::string(), [](const Record& r) { return Get(r, kPromptSeparator) == '|'; }},
        {"Prompt separator", std::string(";"), [](const Record& r) { return Get(r, kPromptSeparator) == ';'; }},
        {"Right click", 10L, [](const Record& r) { return Get(r, kMouseRightClick) == 10; }},
        {"Input delay (1/10 seconds)", 5L, [](const Record& r) { return Get(r, kInputDelay) == 5; }},
        {"Half-duplex line mode (wait for the host's prompt after each line)", true,
         [](const Record& r) { return Get(r, kHalfDuplexLine); }},
        {"Auto-display GIF downloads", true,
         [](const Record& r) { return GetBits(r, kReceiveOptions, kShowReceivedGif); }},
    };
    for (const auto& c : cases) {
        Record r = Defaults();
        Enter(form, c.label, c.value, r);
        EXPECT_TRUE(c.stored(r)) << c.label;
    }
}

TEST(Forms, BeepTypeKeepsAToneThatIsNoListedSound) {
    const Form form = AdvancedOptionsForm();
    Record r = Defaults();
    ASSERT_EQ(Get(r, kBellPitch), 440);
    auto [page, i] = Field(form, "Beep type");
    const auto& choices = page->fields[i].choices;
    EXPECT_EQ(std::find_if(choices.begin(), choices.end(), [](const FormChoice& c) { return c.value == 440; }),
              choices.end());
    // Leaving the page as shown keeps it.
    LeavePage(*page, PageValues(*page, r), r);
    EXPECT_EQ(Get(r, kBellPitch), 440);
}

TEST(Forms, CaptionDecidesBothFrameBits) {
    const Form form = AdvancedOptionsForm();
    Record r = Defaults();
    auto [page, _] = Field(form, "Window style (on next startup): Caption");
    auto values = PageValues(*page, r);
    for (size_t i = 0; i < page->fields.size(); ++i) {
        if (page->fields[i].label == "Window style (on next startup): Border") values[i] = true;
        if (page->fields[i].label == "Window style (on next startup): Caption") values[i] = false;
    }
    LeavePage(*page, values, r);
    EXPECT_EQ(Get(r, kWindowStyle) & 0xC00000u, 0u);
}

TEST(Forms, MousePageClearsTheSpareSlot) {
    const Form form = AdvancedOptionsForm();
    Record r = Defaults();
    Set(r, kMouseSpare, 5);
    const FormPage& mouse = form.pages[kMousePage];
    EXPECT_EQ(mouse.title, "Mouse");
    LeavePage(mouse, PageValues(mouse, r), r);
    EXPECT_EQ(Get(r, kMouseSpare), 0);
}

TEST(Forms, LeavingEveryPageAsShownChangesNothing) {
    // A shadow that went through every page unchanged is the record again,
    // byte for byte (a field that mangled its own value would show here).
    const Form form = AdvancedOptionsForm();
    Record r = Defaults();
    Set(r, kMouseSpare, 0);
    Record shadow = r;
    for (const auto& p : form.pages) LeavePage(p, PageValues(p, shadow), shadow);
    EXPECT_TRUE(shadow == r);
}

TEST(Forms, CommandDialogs) {
    Record r = Defaults();
    const Form dial = DialForm();
    Enter(dial, "Number:", std::string("555"), r);
    Enter(dial, "Wait Between Retries (1/10 seconds)", 30L, r);
    Enter(dial, "Number Of Times To Retry", 3L, r);
    EXPECT_EQ(DialCommand(r), "Dial \"555\" 30 3");

    ScreenSizeChoice size;
    const Form custom = CustomScreenSizeForm(size);
    Record unused = Defaults();
    Enter(custom, "Columns", 100L, unused);
    Enter(custom, "Rows", 40L, unused);
    EXPECT_EQ(CustomScreenSizeCommand(size), "SCREENMODE 100x40");
    EXPECT_TRUE(unused == Defaults());

    const Form delays = DelaysForm();
    Enter(delays, "Line Delay:", 250L, r);
    EXPECT_EQ(Get(r, kLineDelay), 250);
}

TEST(Forms, LooseHex) {
    EXPECT_EQ(LooseHex("80"), 0x80);
    EXPECT_EQ(LooseHex("ff"), 0xFF);
    EXPECT_EQ(LooseHex(""), 0);
    EXPECT_EQ(LooseHex("G"), 16);  // letters count by their place, unchecked
}

}  // namespace
}  // namespace qw::settings

namespace qw::settings {
namespace {

TEST(Forms, CommunicationSettingsOkAndStorage) {
    const Form form = CommunicationSettingsForm();
    Record r = Defaults();
    const FormPage& page = form.pages[0];
    auto values = PageValues(page, r);
    auto at = [&](std::string_view label) {
        for (size_t i = 0; i < page.fields.size(); ++i)
            if (page.fields[i].label == label) return i;
        ADD_FAILURE() << label;
        return size_t(0);
    };
    struct Case {
        long kind;
        const char* host;
        const char* phone;
        bool ok;
    } cases[] = {
        {2, "", "", false}, {2, "example.org", "", true}, {7, "h:2222", "", true}, {1, "", "", true},
        {6, "", "", false}, {6, "", "555", true},         {8, "", "", true},
    };
    for (const auto& c : cases) {
        values[0] = c.kind;
        values[at("Host name or IP [: port]")] = std::string(c.host);
        values[at("Phone number")] = std::string(c.phone);
        EXPECT_EQ(form.okWhen(values), c.ok) << c.kind << " " << c.host;
    }
    // Only the kind's own fields can be used.
    values[0] = 1L;
    EXPECT_FALSE(page.fields[at("Host name or IP [: port]")].enabledWhen(values));
    EXPECT_TRUE(page.fields[at("Baud Rate")].enabledWhen(values));
    // 115200 is stored in hundreds; "7E" as 7 data bits and parity E.
    values[at("Baud Rate")] = 1152L;
    values[at("Data bits/Parity")] = 1L;
    LeavePage(page, values, r);
    EXPECT_EQ(Get(r, kBaud), 1152);
    EXPECT_EQ(Get(r, kDataBits), 7);
    EXPECT_EQ(Get(r, kParity), 'E');
    EXPECT_EQ(Get(r, kConnectionType), 1);
}

TEST(Forms, WhatTheLinkDoesAfterCommunicationSettings) {
    auto with = [](long kind, const char* host, uint16_t baud = 9600, uint8_t port = 1) {
        Record r = Defaults();
        Set(r, kConnectionType, uint8_t(kind));
        Set(r, kHostName, host);
        Set(r, kBaud, baud);
        Set(r, kPort, port);
        return r;
    };
    struct Case {
        Record before, after;
        bool open;
        CommChange change;
    } cases[] = {
        {with(2, "a"), with(2, "a"), true, CommChange::None},
        {with(2, "a"), with(2, "a"), false, CommChange::Reopen},
        {with(2, "a"), with(2, "b"), true, CommChange::Reopen},
        {with(2, "a"), with(7, "a"), true, CommChange::Reopen},
        {with(1, ""), with(1, "", 19200), true, CommChange::Reconfigure},
        {with(1, ""), with(1, "", 9600, 2), true, CommChange::Reopen},
        {with(1, ""), with(1, ""), true, CommChange::None},
    };
    for (const auto& c : cases) EXPECT_EQ(DecideCommChange(c.before, c.after, c.open), c.change);
}

}  // namespace
}  // namespace qw::settings

namespace qw::settings {
namespace {

TEST(Forms, AboutLines) {
    SettingsState s;
    s.fileName = "/home/Ann/QUILLWIN.DEF";
    s.state = FileState::Named;
    auto lines = AboutLines("Version 1", s, "/k/VT220.KYS");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "Default File:   /home/Ann/QUILLWIN.DEF");
    EXPECT_EQ(lines[3], "Keys File:  /k/VT220.KYS");
    s.state = FileState::NotFound;
    EXPECT_EQ(AboutLines("v", s, "")[2], "Default File:   /home/Ann/QUILLWIN.DEF   NOT FOUND");
    EXPECT_EQ(AboutLines("v", s, "")[3], "No Keys file in use");
    s.state = FileState::None;
    EXPECT_EQ(AboutLines("v", s, "")[2], "Default File:   NONE");
}

}  // namespace
}  // namespace qw::settings

namespace qw::settings {
namespace {

TEST(Forms, CharacterSetRunsACommandOnlyForWhatChanged) {
    CharsetDialogChoice c;
    c.eightBitScreen = {"ISO", "DEC", "OEM", "UTF8"};
    c.eightBitPrinter = {"NONE", "UTF8"};
    c.screen8 = 3;
    const Form form = CharacterSetForm(c, c.eightBitScreen, c.eightBitPrinter);
    Record unused = Defaults();
    // Left as shown: no command.
    LeavePage(form.pages[0], PageValues(form.pages[0], unused), unused);
    EXPECT_TRUE(CharsetCommands(c).empty());
    auto values = PageValues(form.pages[0], unused);
    values[1] = 0L;  // screen: ISO
    values[2] = 3L;  // printer 7-bit: FRENCH
    LeavePage(form.pages[0], values, unused);
    EXPECT_EQ(CharsetCommands(c), (std::vector<std::string>{"CHARSET ISO", "PASSTHRU-CP FRENCH"}));
}

}  // namespace
}  // namespace qw::settings

namespace qw::settings {
namespace {

TEST(Forms, SshSetupPage) {
    const Form form = CommunicationSettingsForm();
    ASSERT_EQ(form.pages.size(), 2u);
    Record r = Defaults();
    Enter(form, "Preferred Cipher", 1L, r);
    Enter(form, "Private key file", std::string("/home/u/.ssh/id_ed25519"), r);
    EXPECT_EQ(Get(r, kSshCipher), 1);
    EXPECT_EQ(Get(r, kSshKeyFile), "/home/u/.ssh/id_ed25519");
}

}  // namespace
}  // namespace qw::settings
