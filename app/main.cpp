// The quillwin executable: reads the command line, wires the platform
// implementations and the subsystems to the program's spine, and runs it.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/default_ports.h"
#include "core/record_settings.h"
#include "core/run_program.h"
#include "core/version.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/headless/headless_services.h"
#include "platform/secret_store.h"

using namespace qw;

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
    platform::HeadlessPump pump(clock);
    platform::QueueDialogs dialogs;
    settings::SettingsState settingsState;
    std::unique_ptr<platform::SecretStore> secrets = platform::OpenDesktopSecretStore();
    settingsState.secrets = secrets.get();
    core::RecordSettings settings(settingsState, dialogs, dirs, !popts.headless);
    core::NoConnection connection;
    core::PlainScreen screen;
    core::PlainKeyboard keyboard;
    core::NoCommands commands;
    core::WindowlessPort window(pump, dialogs);
    core::AuxiliaryPort aux;

    core::Services services{&dialogs, &settings, &connection, &screen, &keyboard, &commands, &window, &aux};
    core::Program program(services, core::TickClock(clock));
    bool started = program.Start(options, dirs) && settings.Continue();
    for (auto& m : dialogs.shown) std::fprintf(stderr, "%s\n", m.c_str());
    dialogs.shown.clear();
    if (!started) return program.State().exitCode;

    core::TickClock& tc = program.Clock();
    if (popts.exitAfterSeconds > 0)
        program.State().exitAfter = tc.After(uint64_t(popts.exitAfterSeconds * 18.2 + 0.5));
    program.State().exitOn = popts.exitOn;
    program.Run();
    for (auto& m : dialogs.shown) std::fprintf(stderr, "%s\n", m.c_str());
    if (!popts.dumpScreen.empty() && !core::DumpScreen(screen, popts.dumpScreen)) {
        std::fprintf(stderr, "quillwin: cannot write %s\n", popts.dumpScreen.c_str());
        return 1;
    }
    return program.State().exitCode;
}
