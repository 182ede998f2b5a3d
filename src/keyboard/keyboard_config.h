#pragma once
// The keyboard's settings, taken from the Settings record.
#include "keyboard/key_event.h"
#include "keyboard/keyboard_state.h"
#include "settings/settings_record.h"

namespace qw::keyboard {

// restricted: the program runs in its restricted (kiosk) mode.
KeyboardConfig KeyboardConfigFromSettings(const settings::Record& rec, bool restricted);

// The window's translator settings: UTF-8 keyboard bytes, programmable Num Lock.
void ConfigureTranslator(KeyTranslator& tr, const settings::Record& rec);

// The Backspace character (8 or 127; anything else reads as 8).
uint8_t BackspaceCharacter(const settings::Record& rec);

}  // namespace qw::keyboard
