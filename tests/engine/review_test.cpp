// Review of the scroll-back: the window shows older lines from the ring,
// within what the ring holds, and returns to the live screen.
#include "engine/review.h"

#include <gtest/gtest.h>

#include "screen_fixture.h"

namespace qw::engine {
namespace {

using testing::ScreenFixture;

// A screen whose ring holds 60 lines "line 1" .. "line 60" (the last 24 on
// the screen).
struct Review : ::testing::Test {
    ScreenFixture f{100 * 320};
    ReviewState r;
    void SetUp() override {
        for (int i = 1; i <= 60; ++i) {
            f.Put("line " + std::to_string(i));
            if (i < 60) NextLine();
        }
        BeginReview(f.s, r);
    }
    void NextLine() {
        CarriageReturn(f.s);
        LineFeed(f.s);
    }
    std::string Top() const { return f.Shown(1); }
};

TEST_F(Review, UpAndDownMoveOneLine) {
    ASSERT_EQ(Top(), "line 37");
    EXPECT_FALSE(MoveReview(f.s, r, ReviewMove::Down));  // at the live screen
    EXPECT_TRUE(MoveReview(f.s, r, ReviewMove::Up));
    EXPECT_EQ(Top(), "line 36");
    EXPECT_EQ(f.Shown(24), "line 59");
    EXPECT_TRUE(MoveReview(f.s, r, ReviewMove::Down));
    EXPECT_EQ(Top(), "line 37");
}

TEST_F(Review, PagesStopAtWhatTheRingHolds) {
    EXPECT_TRUE(MoveReview(f.s, r, ReviewMove::PageUp));
    EXPECT_EQ(Top(), "line 13");
    while (MoveReview(f.s, r, ReviewMove::PageUp)) {
    }
    // 100 ring lines, 24 on the screen: at most 75 back.
    EXPECT_EQ(r.linesBack, f.s.buf.totalLines - f.s.buf.rows - 1);
    EXPECT_FALSE(MoveReview(f.s, r, ReviewMove::Up));
    EXPECT_TRUE(MoveReview(f.s, r, ReviewMove::PageDown));
    EXPECT_EQ(r.linesBack, f.s.buf.totalLines - f.s.buf.rows - 1 - 24);
}

TEST_F(Review, LeavingRestoresTheLiveScreen) {
    MoveReview(f.s, r, ReviewMove::PageUp);
    const int live = r.liveTopLine;
    EndReview(f.s, r);
    EXPECT_FALSE(r.active);
    EXPECT_EQ(f.s.buf.topLine, live);
    EXPECT_EQ(Top(), "line 37");
    EXPECT_EQ(f.Shown(24), "line 60");
    // The host writes on the live screen again.
    NextLine();
    f.Put("more");
    EXPECT_EQ(f.Shown(24), "more");
}

}  // namespace
}  // namespace qw::engine
