#pragma once
// The spine's view of the Settings record and its file.
#include <functional>
#include <optional>

#include "core/services.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "settings/first_run.h"
#include "settings/settings_file.h"

namespace qw::core {

class RecordSettings final : public SettingsPort {
public:
    // `interactive`: a person can answer dialogs (the first-run questions
    // are asked only then).
    RecordSettings(settings::SettingsState& state, platform::Dialogs& dialogs,
                   platform::ProgramDirs dirs, bool interactive)
        : state_(state), dialogs_(dialogs), dirs_(std::move(dirs)), interactive_(interactive) {}

    void Load(const StartupOptions& options) override;
    SpineSettings Values() const override;
    void ApplyOverrides(const StartupOptions& options) override;
    bool ExitCheck(bool canCancel) override;
    std::string FileName() const override { return state_.fileName; }

    settings::SettingsState& State() { return state_; }
    // The keys file the loaded settings name (read with replace); empty for none.
    const std::string& KeysFile() const { return keysFile_; }
    // Runs once the command line has been applied over the loaded file.
    std::function<void()> afterOverrides;
    // False when the user chose Abort at the first-run questions.
    bool Continue() const override { return continue_; }
    // The screen the first-run font is sized for; unset: no display known.
    std::function<std::optional<settings::DisplaySize>()> display;
    // A scripted run (it ends by itself): the exit check never waits for a
    // person, and a question it would ask is answered No.
    bool unattended = false;
    // The start-up is over: what the command line and the start-up itself
    // set is this run's starting point, not a change to save. A first run's
    // choices stay unsaved changes until they are saved.
    void StartupDone();

private:
    settings::SettingsState& state_;
    platform::Dialogs& dialogs_;
    platform::ProgramDirs dirs_;
    bool interactive_;
    bool continue_ = true;
    bool firstRun_ = false;
    std::string keysFile_;
};

}  // namespace qw::core
