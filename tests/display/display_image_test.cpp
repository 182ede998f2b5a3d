#include "display/display_image.h"

#include <gtest/gtest.h>

#include <string>

namespace qw::display {
namespace {

std::string RowText(const DisplayImage& img, int row) {
    std::string s;
    for (int c = 0; c < img.Columns(); ++c) s += char(img.At(row, c).ch);
    return s;
}

void Write(DisplayImage& img, int row, int col, const std::string& text, uint16_t attr = 7) {
    std::vector<Cell> cells;
    for (char ch : text) cells.push_back({uint16_t(ch), attr});
    img.DrawCells(row, col, cells.data(), int(cells.size()));
}

TEST(DisplayImage, DrawCellsClipsAndRecordsDamage) {
    DisplayImage img(10, 4);
    img.TakeDamage();
    Write(img, 2, 8, "abcdef");  // runs past the right edge
    Write(img, 9, 1, "x");       // no such row
    Write(img, 1, -2, "pqrs");   // starts left of column 1
    EXPECT_EQ(RowText(img, 1), "       abc");
    EXPECT_EQ(RowText(img, 0), "s         ");
    Damage d = img.TakeDamage();
    EXPECT_FALSE(d.all);
    EXPECT_EQ(d.rows[1], std::make_pair(7, 9));
    EXPECT_EQ(d.rows[0], std::make_pair(0, 0));
    EXPECT_GT(d.rows[2].first, d.rows[2].second);
    EXPECT_FALSE(img.TakeDamage().Any());
}

TEST(DisplayImage, ScrollRotatesRowsBlanksAndMovesDamage) {
    DisplayImage img(4, 5);
    img.SetNormalAttribute(0x1F);
    for (int r = 1; r <= 5; ++r) Write(img, r, 1, std::string(4, char('0' + r)));
    img.TakeDamage();
    Write(img, 3, 2, "x");
    img.ScrollRows(1, 4, 1);  // the status row (5) stays
    EXPECT_EQ(RowText(img, 0), "2222");
    EXPECT_EQ(RowText(img, 1), "3x33");
    EXPECT_EQ(RowText(img, 3), "    ");
    EXPECT_EQ(img.At(3, 0).attr, 0x1F);
    EXPECT_EQ(RowText(img, 4), "5555");
    img.ScrollRows(2, 4, -2);
    EXPECT_EQ(RowText(img, 3), "3x33");
    EXPECT_EQ(RowText(img, 1), "    ");
    Damage d = img.TakeDamage();
    ASSERT_EQ(d.scrolls.size(), 2u);
    EXPECT_EQ(d.scrolls[0].lines, 1);
    EXPECT_EQ(d.scrolls[1].top, 1);
    // The change made before the scrolls moved with its row.
    EXPECT_EQ(d.rows[3], std::make_pair(1, 1));
}

TEST(DisplayImage, ManyScrollsBecomeOneRepaint) {
    DisplayImage img(4, 5);
    img.TakeDamage();
    for (int i = 0; i < 6; ++i) img.ScrollRows(1, 4, 1);
    Damage d = img.TakeDamage();
    EXPECT_TRUE(d.all);
    EXPECT_TRUE(d.scrolls.empty());
}

TEST(DisplayImage, HostileSizesAreClamped) {
    DisplayImage img;
    img.Resize(100000, -5);
    EXPECT_EQ(img.Columns(), kMaxImageColumns);
    EXPECT_EQ(img.Rows(), 1);
    img.Resize(0, 1 << 30);
    EXPECT_EQ(img.Columns(), 1);
    EXPECT_EQ(img.Rows(), kMaxImageRows);
    img.SetCursor(1 << 20, -7, true);
    EXPECT_EQ(img.CursorRow(), kMaxImageRows - 1);
    EXPECT_EQ(img.CursorColumn(), 0);
}

TEST(DisplayImage, WindowWriteWrapsScrollsAndBacksUp) {
    DisplayImage img(5, 3);
    int beeps = 0;
    img.onBeep = [&] { ++beeps; };
    img.WindowWrite("abcdefg\rxy\b\a");
    EXPECT_EQ(RowText(img, 0), "abcde");
    EXPECT_EQ(RowText(img, 1), "fg   ");
    EXPECT_EQ(RowText(img, 2), "x    ");
    EXPECT_EQ(img.CursorColumn(), 1);
    EXPECT_EQ(beeps, 1);
    img.WindowWrite("\r");  // at the last row the image scrolls
    EXPECT_EQ(RowText(img, 0), "fg   ");
    EXPECT_EQ(img.CursorRow(), 2);
    img.windowWrap = false;
    img.WindowWrite("123456789");
    EXPECT_EQ(RowText(img, 2), "12349");
}

}  // namespace
}  // namespace qw::display
