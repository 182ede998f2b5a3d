#include "settings/forms.h"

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
