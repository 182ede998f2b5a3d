#include <gtest/gtest.h>

#include "command/line_editor.h"

using namespace qw::command;

TEST(LineEditor, EditingKeys) {
    LineEditor e(70, true);
    for (char c : std::string("hllo")) e.Key(uint16_t(c));
    e.Key(keys::kHome);
    e.Key(keys::kRight);
    e.Key('e');
    EXPECT_EQ(e.Text(), "hello");
    e.Key(keys::kEnd);
    e.Key(keys::kBackspace);
    EXPECT_EQ(e.Text(), "hell");
    e.Key(keys::kHome);
    e.Key(keys::kDel);
    EXPECT_EQ(e.Text(), "ell");
    e.Key(keys::kIns);  // overwrite
    e.Key('E');
    EXPECT_EQ(e.Text(), "Ell");
    e.Key(keys::kF1);
    EXPECT_EQ(e.Text(), "E");
    EXPECT_EQ(e.Key(keys::kReturn), LineEditor::Result::kDone);
    EXPECT_EQ(e.Key(keys::kEsc), LineEditor::Result::kEscaped);
}

TEST(LineEditor, ExtendedKeysAreTwoBytesAndOneUnit) {
    LineEditor e(70, true);
    for (char c : std::string("DEFINE ")) e.Key(uint16_t(c));
    e.Key(keys::kCtrlP);
    e.Key(keys::kF6);  // literal: stored, not a nested prompt
    e.Key(' ');
    e.Key(256 + 60);   // F2
    EXPECT_EQ(e.Text(), std::string("DEFINE \0@ \0<", 12));
    EXPECT_EQ(e.CapturedKey(), 256 + 60);
    e.Key(keys::kBackspace);
    EXPECT_EQ(e.Text(), std::string("DEFINE \0@ ", 10));
    e.Key(keys::kLeft);
    e.Key(keys::kLeft);
    EXPECT_EQ(e.Cursor(), 7u);
    EXPECT_EQ(e.Key(keys::kF6), LineEditor::Result::kNestedPrompt);
    EXPECT_EQ(LineEditor(70, true).Key(keys::kF6), LineEditor::Result::kShowIndex);
}

TEST(LineEditor, ViewShiftsNearTheRightEdge) {
    LineEditor e(20, true);
    for (int i = 0; i < 15; ++i) e.Key('a');
    EXPECT_EQ(e.ViewStart(), 0u);
    e.Key('a');
    EXPECT_EQ(e.ViewStart(), 5u);
    e.Key(keys::kHome);
    EXPECT_EQ(e.ViewStart(), 0u);
}
