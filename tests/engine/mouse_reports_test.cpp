// The mouse reports the host asked for, byte by byte.
#include "engine/mouse_reports.h"

#include <gtest/gtest.h>

#include "text/hex.h"

#include <cstdio>
#include <string>

namespace qw::engine {
namespace {

std::string Hex(std::string_view bytes) { return text::HexGroups(bytes); }

TEST(MouseReports, OwnModeEnablesAndBytes) {
    struct Case {
        int ps;
        MouseButton button;
        bool press;
        int col, row;
        const char* bytes;  // "" for no report
    } cases[] = {
        {3, MouseButton::Left, true, 1, 1, "1B 5B 1F 31 50 20 20"},
        {3, MouseButton::Left, false, 2, 3, "1B 5B 1F 31 52 21 22"},
        {3, MouseButton::Right, true, 1, 1, ""},  // not enabled
        {3, MouseButton::Middle, false, 1, 1, ""},
        {66, MouseButton::Right, true, 10, 5, "1B 5B 1F 32 50 29 24"},
        {2 | 32, MouseButton::Right, false, 1, 1, "1B 5B 1F 32 52 20 20"},
        {1 | 2048, MouseButton::Middle, true, 1, 1, "1B 5B 1F 33 50 20 20"},
        {1 | 1024, MouseButton::Middle, false, 1, 1, "1B 5B 1F 33 52 20 20"},
        {3, MouseButton::Left, true, 224, 1, "1B 5B 1F 31 50 FF 20"},  // the last that fits
        {3, MouseButton::Left, true, 225, 1, ""},                      // beyond one byte
    };
    for (const Case& c : cases) {
        MouseReporting m;
        m.SetOwnReports(c.ps);
        EXPECT_EQ(m.mode(), MouseReporting::kOwn);
        EXPECT_EQ(Hex(m.Button(c.button, c.press, c.col, c.row, {})), c.bytes) << "ps " << c.ps << " col " << c.col;
        EXPECT_EQ(m.lastColumn(), c.col);  // followed even when not reported
    }
}

TEST(MouseReports, ButtonEventModeBytes) {
    struct Case {
        MouseButton button;
        bool press;
        MouseModifiers mods;
        int col, row;
        const char* bytes;
    } cases[] = {
        {MouseButton::Right, true, {true, true, false}, 10, 5, "1B 5B 4D 36 2A 25"},
        {MouseButton::Left, true, {}, 1, 1, "1B 5B 4D 20 21 21"},
        {MouseButton::Middle, true, {}, 1, 1, "1B 5B 4D 21 21 21"},
        {MouseButton::Right, false, {}, 1, 1, "1B 5B 4D 23 21 21"},
        {MouseButton::Middle, true, {false, false, true}, 2, 2, "1B 5B 4D 29 22 22"},
        {MouseButton::Left, true, {false, false, true}, 1, 1, ""},  // Alt-left selects locally
        {MouseButton::Left, true, {}, 223, 223, "1B 5B 4D 20 FF FF"},
        {MouseButton::Left, true, {}, 224, 1, ""},
        {MouseButton::Left, false, {}, 1, 240, ""},
    };
    for (const Case& c : cases) {
        MouseReporting m;
        m.SetButtonEvents(true);
        EXPECT_EQ(Hex(m.Button(c.button, c.press, c.col, c.row, c.mods)), c.bytes)
            << c.col << "," << c.row;
    }
}

TEST(MouseReports, ModesAndPositionReply) {
    MouseReporting m;
    EXPECT_TRUE(m.Button(MouseButton::Left, true, 1, 1, {}).empty());  // off
    m.SetOwnReports(3);
    m.Button(MouseButton::Left, true, 7, 9, {});
    EXPECT_EQ(Hex(m.PositionReply()), "1B 5B 1F 30 26 28");
    m.SetOwnReports(3);  // setting the mode forgets the last cell
    EXPECT_EQ(Hex(m.PositionReply()), "1B 5B 1F 30 1F 1F");
    m.Button(MouseButton::Right, true, 250, 2, {});
    EXPECT_EQ(Hex(m.PositionReply()), "1B 5B 1F 30 FF 21");  // clamped, still answered
    m.SetOwnReports(64);  // no bit 0 or 1: off
    EXPECT_EQ(m.mode(), MouseReporting::kOff);
    m.SetButtonEvents(true);
    EXPECT_EQ(m.mode(), MouseReporting::kButtonEvents);
    m.SetButtonEvents(false);
    EXPECT_EQ(m.mode(), MouseReporting::kOff);
}

}  // namespace
}  // namespace qw::engine
