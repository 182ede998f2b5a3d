#pragma once
#include "display/status_line.h"

namespace qw::platform::qt {

// Caps, Num and Scroll Lock as the X server's keyboard extension reports
// them; all off where there is no X display.
display::LockKeys ReadLockKeys();

}  // namespace qw::platform::qt
