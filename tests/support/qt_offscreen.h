// What the test programs that build Qt widgets share: one QApplication on
// Qt's offscreen platform (no display needed), made on first use and kept for
// the life of the program, and the leak suppressions for the desktop
// libraries it loads.
#pragma once

#include <QApplication>

#include <cstdlib>

// fontconfig and D-Bus keep process-long caches that LeakSanitizer reports at
// exit. A test program writes QW_QT_LEAK_SUPPRESSIONS once, in one of its
// source files, at namespace scope.
// Without a leak checker the function is never called.
#define QW_QT_LEAK_SUPPRESSIONS \
    extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }

namespace qw::qt_test {

// The program's one QApplication on the offscreen platform. Tests that run
// the window on a real X server (Xvfb) make their own instead.
inline QApplication& OffscreenApp() {
    if (auto* existing = qobject_cast<QApplication*>(QApplication::instance())) return *existing;
    static int argc = 1;
    static char name[] = "qw-test";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);  // a platform chosen by the caller stays
    return *new QApplication(argc, argv);
}

}  // namespace qw::qt_test
