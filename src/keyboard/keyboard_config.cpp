#include "keyboard/keyboard_config.h"

namespace qw::keyboard {

KeyboardConfig KeyboardConfigFromSettings(const settings::Record& rec, bool restricted) {
    KeyboardConfig c;
    c.upperCase = settings::Get(rec, settings::kUpperCase);
    c.euroByte = settings::Get(rec, settings::kEuroChar);
    c.keyboardUtf8 = settings::Get(rec, settings::kKeyboardUtf8);
    c.restricted = restricted;
    c.allowFunctionsInKiosk = settings::Get(rec, settings::kKioskFunctions);
    c.scrollLockIsHold = settings::Get(rec, settings::kScrollLockHold);
    return c;
}

void ConfigureTranslator(KeyTranslator& tr, const settings::Record& rec) {
    tr.unicode = settings::Get(rec, settings::kKeyboardUtf8);
    tr.numLockProgrammable = settings::Get(rec, settings::kNumLockProgrammable);
}

uint8_t BackspaceCharacter(const settings::Record& rec) {
    return settings::BackspaceCharacter(rec);
}

}  // namespace qw::keyboard
