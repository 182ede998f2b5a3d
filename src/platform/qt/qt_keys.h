#pragma once
// A Qt key press as the program's key event.
#include "keyboard/key_event.h"

class QKeyEvent;

namespace qw::platform::qt {

// The keys, modifiers and text of `e`; the lock keys are left to the caller.
keyboard::KeyEvent KeyEventFromQt(const QKeyEvent& e);

}  // namespace qw::platform::qt
