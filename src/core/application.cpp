#include "core/application.h"

#include "charset/charset_choices.h"
#include "comm/connection_settings.h"
#include "keyboard/keys_file.h"
#include "platform/socket.h"

namespace qw::core {

Application::Application(Platform p, platform::ProgramDirs dirs, const ProgramOptions& options)
    : platform_(p),
      dirs_(std::move(dirs)),
      options_(options),
      secrets_(platform::OpenDesktopSecretStore()),
      settings_(settingsState_, *p.dialogs, dirs_, p.interactive),
      keyboardPort_(keyboard_),
      link_(platform::SystemNetwork(), *p.pump, *p.clock, p.dialogs),
      connectionPort_(link_),
      screen_(std::make_unique<EngineScreen>(link_, settingsState_.record, TickClock(*p.clock), *p.display)),
      window_(*p.pump, *p.dialogs),
      keyMapPort_(keyboard_, [this] {
          window_.Pump(false);
          return platform_.interactive;
      }),
      userPort_(*p.dialogs, [this](std::string_view t) { screen_->StatusMessage(t); }),
      interp_(keyMapPort_, userPort_),
      commandPort_(interp_),
      program_(Services{p.dialogs, &settings_, connection_, screen_.get(), &keyboardPort_, &commandPort_,
                        &window_, &aux_},
               TickClock(*p.clock)) {
    settingsState_.secrets = secrets_.get();
    charsets_.config.tableDirs = charset::TableFolders(dirs_);
    screen_->charsets = &charsets_;
    keyMapPort_.status = [this](std::string_view t) { screen_->StatusMessage(t); };
    WireKeyboard();
    WireInterpreter();
    WireConnection();
    screen_->printablesWanted = [this] { return program_.State().autoLogin.state != AutoLogin::kIdle; };
    screen_->onPrintable = [this](char c) { program_.OnReceivedPrintable(c); };
}

void Application::WireConnection() {
    link_.record = &settingsState_.record;
    link_.commDebug = false;
    comm::ConnectionHooks& h = link_.hooks;
    h.expandVariables = [this](const std::string& text) { return command::Substitute(text, interp_.Facts()); };
    h.requestQuit = [this] { program_.State().runState = kQuitAfterDrop; };
    h.armAutoLogin = [this] { program_.ArmAutoLogin(); };
    h.disarmAutoLogin = [this] {
        connectionPort_.secureLogin = true;
        program_.State().autoLogin.Disarm();
    };
    h.announce = [this](int, const std::string& text) { screen_->StatusMessage(text); };
    h.progress = [this](const std::string& text) { screen_->StatusMessage(text); };
    // A local program runs only when the user chose it: on the command line
    // or in the settings file they started with.
    settings_.afterOverrides = [this] {
        if (settings::Get(settingsState_.record, settings::kConnectionType) == comm::kKindLocalProgram)
            comm::ApproveLocalProgram(link_, settings::Get(settingsState_.record, comm::kLocalCommand));
    };
}

void Application::WireKeyboard() {
    keyboard::KeyboardServices& k = keyboard_.services;
    k.send = [this](std::span<const uint8_t> bytes) {
        return connection_->Send(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    };
    k.runCommand = [this](const std::string& line) {
        interp_.Execute(line, 0, command::Source::kUser);
        interp_.ReportIfFailed();
        return true;
    };
    k.status = [this](std::string_view t) { screen_->StatusMessage(t); };
    k.record = [this](keyboard::KeyCode code) { interp_.Recorder().AppendKey(code); };
}

void Application::WireInterpreter() {
    interp_.SetRecord(&settingsState_.record);
    interp_.versionText = program_.State().versionText.empty() ? "Version 12.6za" : program_.State().versionText;
    interp_.endProgram = [this](uint8_t state) { return program_.RequestEnd(state); };
    interp_.saveDefaults = [this] {
        settings::SaveResult r = settings::SaveToCurrentFile(settingsState_);
        if (r.status != settings::SaveStatus::Saved && !r.message.empty())
            platform_.dialogs->Message("QuillWin", r.message);
        return r.status == settings::SaveStatus::Saved;
    };
    command::ProgramFacts f;
    f.userName = [this] { return settings::Get(settingsState_.record, settings::kUserName); };
    f.password = [this] { return settings::CurrentPassword(settingsState_); };
    f.hostName = [this] { return settings::Get(settingsState_.record, settings::kHostName); };
    f.title = [this] { return settings::Get(settingsState_.record, settings::kWindowTitle); };
    f.downloadDir = [this] {
        std::string d = settings::Get(settingsState_.record, settings::kDownloadDir);
        return d.empty() ? dirs_.downloadDir : d;
    };
    f.programDir = [this] { return dirs_.programDir; };
    f.currentDir = [] { return platform::CurrentDirectory(); };
    f.cursorX = [this] { return screen_->CursorCol(); };
    f.cursorY = [this] { return screen_->CursorRow(); };
    interp_.SetFacts(std::move(f));
    interp_.State().downloadDir = dirs_.downloadDir;
}

void Application::LoadKeysFile() {
    const std::string& path = settings_.KeysFile();
    if (path.empty()) return;
    if (!keyboard::LoadKeysFile(keyboard_.map, keyboard_.keysFileName, path, true))
        platform_.dialogs->Message("QuillWin", "UNABLE TO READ KEYFILE: " + path);
}

int Application::Run(const StartupOptions& options) {
    link_.commDebug = options.commDebug;
    if (!program_.Start(options, dirs_) || !settings_.Continue()) return program_.State().exitCode;
    LoadKeysFile();
    std::string dl = settings::Get(settingsState_.record, settings::kDownloadDir);
    if (!dl.empty()) interp_.State().downloadDir = dl;
    if (options_.exitAfterSeconds > 0)
        program_.State().exitAfter = program_.Clock().After(uint64_t(options_.exitAfterSeconds * 18.2 + 0.5));
    program_.State().exitOn = options_.exitOn;
    program_.Run();
    return program_.State().exitCode;
}

}  // namespace qw::core
