#include "display/window_geometry.h"

#include <gtest/gtest.h>

#include "display/software_canvas.h"

namespace qw::display {
namespace {

TEST(WindowGeometry, MaximisedScalableFaceFitsEightyByTwentyFive) {
    SoftwareFont font;  // scalable, gives exactly the size requested
    FitInput in;
    in.clientWidth = 1280;
    in.clientHeight = 1000;
    in.maximized = true;
    in.columns = 80;
    in.windowRows = 25;
    in.frame.frameWidth = 4;
    FitResult r = FitFontToWindow(in, font);
    ASSERT_TRUE(r.fontChanged);
    EXPECT_EQ(r.cellWidth, 15);
    EXPECT_EQ(r.cellHeight, 40);
    EXPECT_EQ(r.leftMargin, 40);
    EXPECT_EQ(r.topMargin, 0);
    EXPECT_EQ(r.fittedRowHeight, 40);

    // Restoring goes back to the configured size with frame margins.
    in.maximized = false;
    in.restoring = true;
    in.configured.height = 16;
    in.configured.width = 8;
    r = FitFontToWindow(in, font);
    EXPECT_EQ(r.cellWidth, 8);
    EXPECT_EQ(r.cellHeight, 16);
    EXPECT_EQ(r.leftMargin, 4);
}

TEST(WindowGeometry, FixedSizeFacePicksTheLargestThatFits) {
    SoftwareFont font;
    font.scalable = false;
    font.fixedSizes = {{8, 4}, {12, 6}, {16, 8}, {24, 12}, {40, 20}};
    FitInput in;
    in.clientWidth = 1100;  // 13 px per column
    in.clientHeight = 500;  // 20 px per row
    in.maximized = true;
    FitResult r = FitFontToWindow(in, font);
    EXPECT_EQ(r.cellWidth, 8);
    EXPECT_EQ(r.metrics.height, 16);
    EXPECT_EQ(r.cellHeight, 20);  // the fitted row height
    EXPECT_EQ(r.leftMargin, (1100 - 640) / 2);
}

TEST(WindowGeometry, LayoutMarginsAndKeepingOnTheWorkArea) {
    LayoutInput in;
    in.workArea = {0, 0, 1280, 1024};
    in.cellWidth = 8;
    in.cellHeight = 16;
    in.frame = {4, 4, 16, 16};
    in.nonClientHeight = 30;
    in.current = {1200, -500, 100, 100};
    LayoutResult r = PlanLayout(in);
    EXPECT_EQ(r.clientWidth, 648);
    EXPECT_EQ(r.clientHeight, 408);
    EXPECT_EQ(r.window.w, 656);
    EXPECT_EQ(r.window.h, 438);
    EXPECT_EQ(r.window.x, 1280 - 656);  // pulled back from the right edge
    EXPECT_EQ(r.window.y, 0);           // was entirely above

    // A work area that holds the cells but not the margins drops them.
    in.workArea = {0, 0, 642, 402};
    r = PlanLayout(in);
    EXPECT_EQ(r.leftMargin, 0);
    EXPECT_EQ(r.topMargin, 0);
    EXPECT_EQ(r.clientWidth, 640);
}

TEST(WindowGeometry, ViewportRangesAndScrolling) {
    CellGeometry g;
    g.cellWidth = 10;
    g.cellHeight = 20;
    ComputeViewport(g, 132, 25, 800, 300);
    EXPECT_EQ(g.visibleCols, 80);
    EXPECT_EQ(g.visibleRows, 15);
    EXPECT_EQ(g.hRange, 52);
    EXPECT_EQ(g.vRange, 10);
    EXPECT_TRUE(ScrollViewport(g, true, ScrollAction::PageForward));
    EXPECT_EQ(g.firstVisibleCol, 40);  // half the visible columns
    EXPECT_TRUE(ScrollViewport(g, true, ScrollAction::PageForward));
    EXPECT_EQ(g.firstVisibleCol, 52);
    EXPECT_FALSE(ScrollViewport(g, true, ScrollAction::LineForward));
    EXPECT_TRUE(ScrollViewport(g, false, ScrollAction::End));
    EXPECT_EQ(g.firstVisibleRow, 10);
    EXPECT_TRUE(ScrollViewport(g, false, ScrollAction::Thumb, 3));
    EXPECT_EQ(g.firstVisibleRow, 3);
    ComputeViewport(g, 80, 25, 2000, 2000);  // the window grew: the viewport goes home
    EXPECT_EQ(g.firstVisibleCol, 0);
    EXPECT_EQ(g.hRange, 0);
}

}  // namespace
}  // namespace qw::display
