// When the program asks before it ends: the save question only for changes
// made in the run (or a first run's unsaved choice), never in a scripted
// run; closing the window while connected asks whether to disconnect.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/application.h"
#include "core/run_program.h"
#include "core/windowless_port.h"
#include "platform/clock.h"
#include "platform/headless/headless_display.h"
#include "platform/headless/headless_services.h"
#include "platform/posix/poll_pump.h"
#include "settings/settings_file.h"

using namespace qw;

namespace {

constexpr const char* kSaveQuestion = "QuillWin: Parameters have changed. Do you wish to save them?";
constexpr const char* kDisconnectQuestion = "QuillWin: You are still connected. Disconnect and close the window?";

// The windowless front end, whose "window" the user closes on given turns.
struct ClosingWindow final : core::WindowlessPort {
    using WindowlessPort::WindowlessPort;
    core::WindowEvents* events = nullptr;
    std::vector<int> closeOnPump;  // turns of the pump at which the user closes the window
    int pumps = 0;
    bool closed = false;
    void Attach(core::WindowEvents& e) override { events = &e; }
    void Pump(bool fromMainLoop) override {
        WindowlessPort::Pump(fromMainLoop);
        ++pumps;
        if (events && std::count(closeOnPump.begin(), closeOnPump.end(), pumps) && events->CloseRequested())
            closed = true;
    }
    bool Closed() const override { return closed; }
    // The user's clicks are the events that end the loop's waits: each
    // wait ends at once, so the turns come without delay.
    void WaitForEvents(int) override {}
};

struct ExitQuestion : ::testing::Test {
    std::filesystem::path dir;
    platform::ProgramDirs dirs;
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("qw-exit-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "config");
        dirs = {dir.string(), dir.string(), (dir / "config").string(), dir.string(), dir.string(), dir.string()};
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string SettingsFile() const { return (dir / "config" / "QUILLWIN.DEF").string(); }
    void SaveDefaults() {
        settings::SettingsState s;
        ASSERT_EQ(settings::WriteSettingsFile(s, SettingsFile()).status, settings::SaveStatus::Saved);
    }
    // A whole run with a person at the dialogs; returns what was asked.
    std::vector<std::string> Run(const std::vector<std::string>& args, std::deque<int> answers,
                                 core::ProgramOptions popts = {}, std::vector<int> closeOnPump = {}) {
        platform::PollPump pump;
        platform::QueueDialogs dialogs;
        dialogs.answers = std::move(answers);
        platform::HeadlessDisplay display;
        ClosingWindow window(pump, dialogs);
        window.closeOnPump = std::move(closeOnPump);
        core::Application app(core::Platform{&platform::SystemClock(), &pump, &dialogs, &display, &window, true},
                              dirs, popts);
        app.Run(core::ReadCommandLine(args, core::DiskFiles{}, dirs.programDir));
        EXPECT_TRUE(dialogs.answers.empty()) << "answers left over";
        return dialogs.shown;
    }
    static bool Asked(const std::vector<std::string>& shown, const char* question) {
        return std::find(shown.begin(), shown.end(), question) != shown.end();
    }
};

TEST_F(ExitQuestion, AskedOnlyForChangesOfTheRun) {
    // Each run ends with E from a start-up key; answers: the first-run list
    // (2 is VT220), then No at the save question.
    struct Case {
        const char* name;
        bool fileSaved;
        std::vector<std::string> args;
        std::deque<int> answers;
        double exitAfter;
        bool asked;
    } cases[] = {
        {"saved file, nothing changed", true, {"/Dq<F6>E|", "q"}, {}, 0, false},
        {"saved file, TITLE changed", true, {"/Dq<F6>TITLE x|<F6>E|", "q"}, {2}, 0, true},
        {"saved file, local program on the command line", true, {"/Dq<F6>E|", "q", "LOCAL://sleep 5"}, {}, 0, false},
        {"first run, choice unsaved", false, {"/Dq<F6>E|", "q"}, {2, 2}, 0, true},
        {"first run, choice saved", false, {"/Dq<F6>DEFAULTS|<F6>E|", "q"}, {2}, 0, false},
        {"scripted run (--exit-after), TITLE changed", true, {"/Dq<F6>TITLE x|<F6>E|", "q"}, {}, 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(SettingsFile());
        if (c.fileSaved) SaveDefaults();
        core::ProgramOptions popts;
        popts.exitAfterSeconds = c.exitAfter;
        const auto shown = Run(c.args, c.answers, popts);
        EXPECT_EQ(Asked(shown, kSaveQuestion), c.asked);
        EXPECT_FALSE(Asked(shown, kDisconnectQuestion));
    }
}

TEST_F(ExitQuestion, ClosingWhileConnectedAsksToDisconnect) {
    SaveDefaults();
    // The first close is cancelled and the session goes on; the second
    // disconnects, and nothing changed needs saving.
    const auto shown = Run({"LOCAL://sleep 20"}, {1, 0}, {}, {20, 40});
    EXPECT_EQ(std::count(shown.begin(), shown.end(), kDisconnectQuestion), 2);
    EXPECT_FALSE(Asked(shown, kSaveQuestion));
    // Not connected: the window closes without that question.
    const auto idle = Run({"NONE"}, {}, {}, {5});
    EXPECT_FALSE(Asked(idle, kDisconnectQuestion));
}

}  // namespace
