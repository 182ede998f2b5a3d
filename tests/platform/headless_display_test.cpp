#include "platform/headless/headless_display.h"

#include <gtest/gtest.h>

using namespace qw::platform;

TEST(HeadlessDisplay, ScrollsWithinRowsAndKeepsTheRest) {
    HeadlessDisplay d;
    d.Resize(3, 4);
    for (int r = 1; r <= 4; ++r) {
        Cell c{uint16_t('A' + r - 1), 0};
        d.DrawCells(r, 1, &c, 1);
    }
    d.ScrollRows(1, 3, 1);
    EXPECT_EQ(d.RowText(1), "B");
    EXPECT_EQ(d.RowText(2), "C");
    EXPECT_EQ(d.RowText(3), "C");  // freed row is the caller's to draw
    EXPECT_EQ(d.RowText(4), "D");
    d.ScrollRows(1, 3, -2);
    EXPECT_EQ(d.RowText(3), "B");
}

TEST(HeadlessDisplay, IgnoresCellsOutsideTheImage) {
    HeadlessDisplay d;
    d.Resize(2, 1);
    Cell cells[3] = {{'x', 0}, {'y', 0}, {'z', 0}};
    d.DrawCells(1, 0, cells, 3);
    d.DrawCells(2, 1, cells, 1);
    EXPECT_EQ(d.RowText(1), "yz");
    Cell accented[1] = {{0xE9, 0}};
    d.DrawCells(1, 2, accented, 1);
    EXPECT_EQ(d.RowText(1), "y\xC3\xA9");
}
