// The quillwin executable: reads the command line, chooses the platform
// implementations and runs the program.
#include <cstdio>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/run_program.h"
#include "comm/connection_settings.h"
#include "core/version.h"
#include "display/display_settings.h"
#include "display/soft_characters.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/headless/headless_display.h"
#include "platform/posix/poll_pump.h"
#include "platform/qt/print/qt_printing.h"
#include "platform/qt/qt_window.h"

using namespace qw;

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer builds: the desktop libraries keep a few buffers until exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
#endif

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    core::ProgramOptions popts = core::TakeProgramOptions(args);
    if (popts.help) {
        std::fputs(core::ProgramOptionsHelp().c_str(), stdout);
        return 0;
    }
    if (popts.version) {
        std::printf("Version %s\n", core::kVersion);
        return 0;
    }
    if (!popts.errors.empty()) {
        for (auto& e : popts.errors) std::fprintf(stderr, "quillwin: %s\n", e.c_str());
        std::fputs("Try 'quillwin --help'.\n", stderr);
        return 2;
    }

    platform::ProgramDirs dirs = platform::DiscoverProgramDirs(argv[0]);
    core::StartupOptions options = core::ReadCommandLine(args, core::DiskFiles{}, dirs.programDir);

    platform::Clock& clock = platform::SystemClock();
    platform::PollPump pump;
    // Without a window, messages go to the standard error and questions are
    // refused.
    struct ConsoleDialogs final : platform::Dialogs {
        void Message(std::string_view caption, std::string_view text) override {
            std::fprintf(stderr, "%.*s: %.*s\n", int(caption.size()), caption.data(), int(text.size()), text.data());
        }
        int Ask(std::string_view caption, std::string_view text, const std::vector<std::string>&) override {
            Message(caption, text);
            return -1;
        }
        int ChooseFromList(std::string_view title, const std::vector<std::string>&) override {
            Message(title, "no choice can be made without a window");
            return -1;
        }
    } dialogs;

    platform::HeadlessDisplay display;
    core::Platform plat{&clock, &pump, &dialogs, &display, false};

    // The window, unless the run is headless or no display can be reached.
    std::unique_ptr<platform::qt::TerminalWindowApp> window;
    bool noDisplay = false;  // a window was wanted but none could be opened
    if (!popts.headless) {
        std::string why;
        window = platform::qt::TerminalWindowApp::Create(argc, argv, display::DisplaySettings{}, why);
        if (!window) {
            std::fprintf(stderr, "quillwin: no window (%s); running without one\n", why.c_str());
            noDisplay = true;
        } else if (window->EndThisInstance()) {
            return 0;
        } else {
            plat = core::Platform{&clock, &window->Pump(), &window->Dialogs(), &window->Display(), true,
                                  &platform::QtDesktopPrinting()};
        }
    }

    core::Application app(plat, dirs, popts);
    if (window) {
        window->onKey = [&app](const keyboard::KeyEvent& key, bool press) {
            if (press) keyboard::TranslateKeyEvent(app.KeyboardPort().Translator(), key);
        };
        window->onCloseRequest = [&app] { return app.Spine().RequestEnd(core::kQuit); };
        app.Screen().statusHook = [&window](std::string_view text) {
            window->Model().status.text = std::u16string(text.begin(), text.end());
            if (window->Model().status.text.empty()) window->Model().status.text = display::DefaultStatusText();
            window->DrawStatusLine();
        };
        // The window follows the settings once they are read, and keeps them
        // in the record for every save.
        app.onSettingsLoaded = [&window, &app] {
            window->ApplySettings(display::DisplaySettingsFromRecord(app.Settings().record));
        };
        app.Settings().collectLive = [&window](settings::Record& rec) {
            display::StoreDisplaySettings(rec, window->Model().settings);
        };
        app.onTitleChanged = [&window, &app] {
            display::TitleInput& t = window->Model().title;
            const settings::Record& rec = app.Settings().record;
            t.titleSetting = settings::Get(rec, settings::kWindowTitle);
            t.connected = comm::IsConnected(app.Link());
            uint8_t kind = settings::Get(rec, settings::kConnectionType);
            t.serialOrModem = kind == comm::kKindSerial || kind == comm::kKindModem;
            t.hostName = kind == comm::kKindLocalProgram ? settings::Get(rec, comm::kLocalCommand)
                                                         : settings::Get(rec, settings::kHostName);
            window->UpdateTitle();
        };
        // FONT changes the window's screen font.
        app.Interpreter().Register(command::Action::kFont, [&window](command::Interpreter&, command::Invocation& inv) {
            std::vector<std::string> words;
            while (!inv.args.AtEnd()) words.push_back(inv.args.NextWord());
            if (!window->SetScreenFont(words)) inv.Invalid();
        });
        // Soft characters the host loads are drawn by the window.
        auto softChars = std::make_shared<display::SoftCharLoader>();
        app.Screen().softCharsBegin = [&window, softChars](const std::vector<int>& params) {
            softChars->Begin(window->Model().softChars, params);
        };
        app.Screen().softCharsData = [softChars](uint8_t b) {
            if (softChars->Active() && !softChars->Feed(b)) softChars->End();
        };
        app.Screen().softCharsEnd = [&window, softChars] {
            softChars->End();
            window->LoadSoftCharacters();
        };
        // The window paints with the emulation's display mode and colours.
        app.onTurn = [&window, &app, lastMode = -1]() mutable {
            const engine::Interpreter& e = app.Screen().Engine();
            const engine::Screen& s = app.Screen().Screen();
            display::TerminalWindow& m = window->Model();
            m.normalAttribute = s.term.colourTable[0];
            m.status.statusColour = s.config.reverseColour;
            m.status.indicatorColour = s.term.colourTable[0];
            if (e.displayMode != lastMode && e.displayMode <= 5) {
                lastMode = e.displayMode;
                window->SetDisplayMode(display::DisplayMode(e.displayMode));
            }
            if (window->Closed()) app.Spine().State().runState = core::kQuit;
        };
    }
    int code = app.Run(options);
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
    return code;
}
