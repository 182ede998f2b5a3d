// The quillwin executable: reads the command line, chooses the platform
// implementations and runs the program.
#include <cstdio>
#include <string>
#include <vector>

#include "core/application.h"
#include "core/run_program.h"
#include "core/version.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/headless/headless_display.h"
#include "platform/posix/poll_pump.h"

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
    core::Application app(core::Platform{&clock, &pump, &dialogs, &display, false}, dirs, popts);
    int code = app.Run(options);
    if (!popts.dumpScreen.empty() && !core::DumpScreen(app.Screen(), popts.dumpScreen)) {
        std::fprintf(stderr, "quillwin: cannot write %s\n", popts.dumpScreen.c_str());
        return 1;
    }
    return code;
}
