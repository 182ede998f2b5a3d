#pragma once
// Review of the scroll-back: the screen's top line moves back through the
// ring of lines while the program reads keys of its own; nothing from the
// host is taken meanwhile. Leaving puts the live top line and the
// horizontal viewport back.
#include "engine/screen_buffer.h"

namespace qw::engine {

struct ReviewState {
    bool active = false;
    int linesBack = 0;
    int liveTopLine = 0;
    int liveFirstColumn = 0;
};

enum class ReviewMove { Up, Down, PageUp, PageDown, Left, Right, Home, End };

void BeginReview(Screen& s, ReviewState& r);
// One move; false when it could not move (at a limit).
bool MoveReview(Screen& s, ReviewState& r, ReviewMove move);
void EndReview(Screen& s, ReviewState& r);

}  // namespace qw::engine
