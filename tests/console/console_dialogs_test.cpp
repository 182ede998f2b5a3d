#include "platform/console/console_dialogs.h"

#include <gtest/gtest.h>

#define NCURSES_NOMACROS 1
#include <ncursesw/curses.h>

namespace qw::platform::console {
namespace {

ConsoleInput Char(uint32_t c) { return {false, c}; }
ConsoleInput Code(int c) { return {true, uint32_t(c)}; }

TEST(BoxDialogs, AnswersAsTheWindowsButtons) {
    const std::vector<std::string> answers = {"Save", "Save As...", "No", "Cancel"};
    int selected = 0;
    EXPECT_EQ(AnswerKey(Char('\r'), answers, selected), 0);  // the first answer is the default
    EXPECT_EQ(AnswerKey(Code(KEY_RIGHT), answers, selected), -2);
    EXPECT_EQ(AnswerKey(Char('\t'), answers, selected), -2);
    EXPECT_EQ(selected, 2);
    EXPECT_EQ(AnswerKey(Code(KEY_LEFT), answers, selected), -2);
    EXPECT_EQ(AnswerKey(Code(KEY_LEFT), answers, selected), -2);
    EXPECT_EQ(AnswerKey(Code(KEY_LEFT), answers, selected), -2);
    EXPECT_EQ(selected, 3);  // round from the first to the last
    EXPECT_EQ(AnswerKey(Char('\r'), answers, selected), 3);
    EXPECT_EQ(AnswerKey(Char('n'), answers, selected), 2);  // a letter chooses its answer
    EXPECT_EQ(AnswerKey(Char('s'), answers, selected), 0);  // the first that begins with it
    EXPECT_EQ(AnswerKey(Char('z'), answers, selected), -2);
    EXPECT_EQ(AnswerKey(Char(27), answers, selected), -1);
}

TEST(BoxDialogs, TypedLineEditing) {
    LineEntry e;
    for (uint32_t c : {uint32_t('p'), uint32_t(0xE9), uint32_t('x')}) EXPECT_TRUE(e.Edit(Char(c)));
    EXPECT_EQ(e.Utf8(), "p\xC3\xA9x");
    EXPECT_TRUE(e.Edit(Char(127)));
    EXPECT_TRUE(e.Edit(Code(KEY_BACKSPACE)));
    EXPECT_EQ(e.Utf8(), "p");
    EXPECT_FALSE(e.Edit(Char(27)));          // Esc is the dialog's, not the line's
    EXPECT_FALSE(e.Edit(Code(KEY_F(1))));
    EXPECT_FALSE(e.Edit({false, 'q', true}));  // Alt-q types nothing
    EXPECT_TRUE(e.Edit(Char(21)));           // Ctrl-U empties the line
    EXPECT_EQ(e.Utf8(), "");
    EXPECT_TRUE(e.Edit(Char(8)));            // Backspace on an empty line
    EXPECT_EQ(e.Utf8(), "");
}

}  // namespace
}  // namespace qw::platform::console
