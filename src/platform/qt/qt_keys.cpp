#include "platform/qt/qt_keys.h"

#include <QKeyEvent>

namespace qw::platform::qt {

keyboard::KeyEvent KeyEventFromQt(const QKeyEvent& e) {
    keyboard::KeyEvent k;
    k.scanCode = e.nativeScanCode();
    k.keysym = e.nativeVirtualKey();
    const auto mods = e.modifiers();
    k.shift = mods & Qt::ShiftModifier;
    k.ctrl = mods & Qt::ControlModifier;
    k.alt = mods & Qt::AltModifier;
    // ISO level 3 (AltGr) is the fifth modifier in the X11 key state.
    k.altGr = (e.nativeModifiers() & 0x80) != 0;
    k.autoRepeat = e.isAutoRepeat();
    k.text = e.text().toStdString();
    return k;
}

}  // namespace qw::platform::qt
