// The quillwin executable: reads the command line, picks the front end (the
// Qt window, the console or the windowless port) and hands it to the
// composition root (app/application.h), which wires the rest.

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/headless_window.h"
#include "core/run_program.h"
#include "core/windowless_port.h"
#include "display/display_settings.h"
#include "platform/clock.h"
#include "platform/console/console_front_end.h"
#include "platform/files.h"
#include "platform/headless/headless_display.h"
#include "platform/posix/console_dialogs.h"
#include "platform/posix/poll_pump.h"
#include "platform/posix/url_opener.h"
#include "platform/qt/print/qt_printing.h"
#include "platform/qt/qt_transfer_progress.h"
#include "platform/qt/qt_window.h"
#include "platform/qt/automation/qt_automation.h"
#include "platform/qt/automation/qt_script_runner.h"
#include "platform/qt/ftp/qt_ftp_window.h"
#include "platform/qt/media/qt_media.h"
#include "quillwin/version.h"

using namespace qw;

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer builds: the desktop libraries keep a few buffers until exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
#endif

namespace {

// The whole run; `endSignal` is the signal that ended it on the console.
int RunProgram(int argc, char** argv, int& endSignal) {
    std::vector<std::string> args(argv + 1, argv + argc);
    core::ProgramOptions popts = core::TakeProgramOptions(args);
    if (!popts.errors.empty()) {
        for (auto& e : popts.errors) std::fprintf(stderr, "quillwin: %s\n", e.c_str());
        std::fputs("Try 'quillwin --help'.\n", stderr);
        return 2;
    }
    if (popts.help) {
        std::fputs(core::ProgramOptionsHelp().c_str(), stdout);
        return 0;
    }
    if (popts.version) {
        std::printf("%s\n", kVersionText);
        return 0;
    }

    platform::ProgramDirs dirs = platform::DiscoverProgramDirs(argv[0]);
    core::StartupOptions options = popts.url ? core::ReadUrlStart(*popts.url)
                                             : core::ReadCommandLine(args, core::DiskFiles{}, dirs.programDir);

    platform::Clock& clock = platform::SystemClock();
    platform::PollPump pump;
    // Without a window, messages go to the standard error and questions are
    // refused; a password can still be asked (SSH_ASKPASS, the terminal).
    platform::ConsoleDialogs dialogs;

    // The front end: the console when asked for; else the Qt window, unless
    // the run is windowless. Without a display, a run started from a text
    // terminal takes that terminal, any other runs on the windowless port.
    platform::HeadlessDisplay display;
    core::HeadlessWindow windowless(pump, dialogs);
    core::Platform plat{&clock, &pump, &dialogs, &display, &windowless, false};
    if (dialogs.CanAskSecret()) plat.secretPrompts = &dialogs;
    std::unique_ptr<platform::qt::TerminalWindowApp> window;
    std::unique_ptr<platform::qt::QtTransferProgress> transferProgress;
    std::unique_ptr<platform::qt::QtScriptRunner> scriptRunner;
    std::unique_ptr<platform::qt::QtFtpWindow> ftpWindow;
    std::unique_ptr<platform::qt::QtFtpStatus> ftpStatus;
    platform::DesktopUrlOpener urlOpener;
    std::unique_ptr<platform::console::ConsoleFrontEnd> console;
    bool noDisplay = false;  // a window was wanted but none could be opened
    if (popts.console) {
        std::string why;
        console = platform::console::ConsoleFrontEnd::Open(pump, why);
        if (!console) {
            std::fprintf(stderr, "quillwin: --console: %s\n", why.c_str());
            return 2;
        }
    } else if (!popts.headless) {
        std::string why;
        window = platform::qt::TerminalWindowApp::Create(argc, argv, display::DisplaySettings{}, why);
        if (window && window->EndThisInstance()) return 0;
        if (!window && platform::StandardStreamsAreTerminal()) {
            std::string consoleWhy;
            console = platform::console::ConsoleFrontEnd::Open(pump, consoleWhy);
            if (!console) why += "; " + consoleWhy;
        }
        if (window) {
            transferProgress = std::make_unique<platform::qt::QtTransferProgress>();
            window->SetUrlOpener(&urlOpener);
            plat = core::Platform{&clock, &window->Pump(), &window->Dialogs(), &window->Display(), window.get(),
                                  true, &platform::QtDesktopPrinting()};
            plat.transferProgress = transferProgress.get();
            plat.desktopOpener = &urlOpener;
            ftpWindow = std::make_unique<platform::qt::QtFtpWindow>();
            ftpStatus = std::make_unique<platform::qt::QtFtpStatus>();
            scriptRunner = std::make_unique<platform::qt::QtScriptRunner>();
            plat.ftpWindow = ftpWindow.get();
            plat.ftpStatus = ftpStatus.get();
            plat.scriptRunner = scriptRunner.get();
        } else if (!console) {
            std::fprintf(stderr, "quillwin: no window (%s); running without one\n", why.c_str());
            noDisplay = true;
        }
    }
    if (console)
        plat = core::Platform{&clock, &console->Pump(), &console->Dialogs(), &console->Display(), console.get(), true};
    // Media files play through the window's Qt application.
    std::unique_ptr<platform::qt::QtMediaPlayer> media;
    if (window) {
        std::string why;
        media = platform::qt::QtMediaPlayer::Create([&window] { return window->MediaHost(); }, why);
        plat.media = media.get();
    }

    // Scripts and the session bus, whichever front end runs.
    platform::qt::QtAutomation automation;
    plat.automation = &automation;
    core::Application app(plat, dirs, popts);
    int code = app.Run(options);
    if (console) endSignal = console->EndSignal();
    if (noDisplay) {
        // What the window would have shown: the screen's rows up to the last
        // one with text.
        const core::ScreenPort& screen = app.Screen();
        int last = screen.Rows();
        while (last > 0 && screen.RowText(last).empty()) --last;
        for (int r = 1; r <= last; ++r) std::printf("%s\n", screen.RowText(r).c_str());
        std::fflush(stdout);
    }
    if (!popts.dumpScreen.empty() && !core::DumpScreen(app.Screen(), popts.dumpScreen)) {
        std::fprintf(stderr, "quillwin: cannot write %s\n", popts.dumpScreen.c_str());
        return 1;
    }
    if (!popts.dumpGraphics.empty()) {
        // A window's graphics screen is on the screen; only the run without one writes it.
        const display::GraphicsScreen& g = windowless.Graphics();
        if (window || !core::DumpGraphics(g, popts.dumpGraphics)) {
            std::fprintf(stderr, "quillwin: %s %s\n", g.shown ? "cannot write" : "no graphics screen to write to",
                         popts.dumpGraphics.c_str());
            return 1;
        }
    }
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    int endSignal = 0;
    const int code = RunProgram(argc, argv, endSignal);
    // Ended by a signal: once the terminal is back, the parent sees that signal.
    if (endSignal) {
        std::signal(endSignal, SIG_DFL);
        std::raise(endSignal);
    }
    return code;
}
