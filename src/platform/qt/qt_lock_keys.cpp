#include "platform/qt/qt_lock_keys.h"

#include <QGuiApplication>
// Xlib's macros (Bool, None, Status...) must come after every Qt header.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace qw::platform::qt {

namespace {

bool Indicator(Display* d, const char* name) {
    Atom atom = XInternAtom(d, name, True);
    if (atom == 0) return false;
    int on = 0;
    if (!XkbGetNamedIndicator(d, atom, nullptr, &on, nullptr, nullptr)) return false;
    return on != 0;
}

}  // namespace

display::LockKeys ReadLockKeys() {
    display::LockKeys keys;
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* d = x11 ? x11->display() : nullptr;
    if (!d) return keys;
    keys.caps = Indicator(d, "Caps Lock");
    keys.num = Indicator(d, "Num Lock");
    keys.scroll = Indicator(d, "Scroll Lock");
    return keys;
}

}  // namespace qw::platform::qt
