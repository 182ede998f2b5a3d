// The FTP words and the scripting and automation words, wired to the
// program: the link's host and login, the window's events, the status
// window and the desktop's FTP window.
#include "app/application.h"
#include "comm/connection.h"
#include "ftp/url_file.h"
#include "platform/process.h"
#include "settings/settings_file.h"
#include "text/utf8.h"

namespace qw::core {

void Application::WireAutomation() {
    ftp_.linkHasHost = [this] {
        const uint8_t kind = settings::Get(settingsState_.record, settings::kConnectionType);
        return kind == comm::kKindTelnet || kind == comm::kKindRlogin || kind == comm::kKindSsh;
    };
    ftp_.connectedHost = [this] {
        return link_.connectedHost.empty() ? settings::Get(settingsState_.record, settings::kHostName)
                                           : link_.connectedHost;
    };
    ftp_.loginUser = [this] {
        return command::Substitute(settings::Get(settingsState_.record, settings::kUserName), interp_.Facts());
    };
    ftp_.storedPassword = [this] { return settings::CurrentPassword(settingsState_); };
    ftp_.receiveQuiet = [this] { return settings::Get(settingsState_.record, settings::kReceiveQuiet); };
    ftp_.received = [this](const std::string& path) { transfers_.lastReceived = path; };
    ftp_.hooks.view = platform_.ftpStatus;
    // Each turn of a transfer takes the window's events and one key, so
    // F9 (or Alt-A) can end it.
    ftp_.hooks.pump = [this] {
        window_.Pump(false);
        keyboardPort_.PumpKeyEvent();
    };
    ftp_.hooks.abort = [this] { return interp_.State().grandAbort; };
    ftp_.hooks.starting = [this] { interp_.State().grandAbort = false; };
    ftp_.hooks.millis = [this] { return platform_.clock->MonotonicMillis(); };
    ftp_.window = platform_.ftpWindow;
    ftp_.currentDir = [] { return platform::CurrentDirectory(); };
    ftp_.changeDir = [](const std::string& dir) { return platform::ChangeDirectory(dir); };
    ftp_.message = [this](const std::string& text) { platform_.dialogs->Message("QuillWin", text); };
    ftp_.askLogin = [this](std::string& user, std::string& password) {
        if (user.empty()) {
            std::optional<std::string> u = platform_.dialogs->AskText("FTP Login", "User name:", "");
            if (!u) return false;
            user = *u;
        }
        if (password.empty()) {
            std::optional<std::string> p = platform_.dialogs->AskSecret("FTP Login", "Password for " + user + ":");
            if (!p) return false;
            password = *p;
        }
        return true;
    };
    ftp::RegisterFtpCommands(interp_, ftp_);
    // A URL's document a piece at a time, through the run's one session.
    interp_.readUrl = [this](const std::string& url, const std::function<bool(std::string_view)>& write) {
        ftp::UrlFile file;
        if (!file.Open(url, [this] { window_.Pump(false); })) return false;
        std::string piece;
        while (file.Read(16 * 1024, piece)) {
            if (piece.empty()) return true;
            if (!write(piece)) return false;
            piece.clear();
        }
        return false;
    };
    // Pictures and overlays the print markup names by URL, for a trusted
    // host only (the print stream asks), through the same session.
    print_.services.fetchUrl = [this](const std::string& url, std::string* error)
        -> std::optional<std::vector<uint8_t>> {
        std::optional<std::string> bytes = ftp::ReadUrl(url, print::kMaxMarkupFileBytes, [this] { window_.Pump(false); }, error);
        if (!bytes) return std::nullopt;
        return std::vector<uint8_t>(bytes->begin(), bytes->end());
    };

    script::DesktopAutomation* desk = platform_.automation;
    if (desk) {
        automation_.newEngine = [desk] { return desk->NewEngine(); };
        automation_.bus = desk->Bus();
        automation_.conversations = desk->Conversations();
    }
    automation_.scriptRunner = platform_.scriptRunner;
    automation_.message = [this](const std::string& text) { platform_.dialogs->Message("QuillWin", text); };
    automation_.askText = [this](const std::string& prompt) { return platform_.dialogs->AskText("QuillWin", prompt, ""); };
    automation_.pump = [this] { window_.Pump(false); };
    automation_.millis = [this] { return platform_.clock->MonotonicMillis(); };
    automation_.runCommand = [this](const std::string& line) { interp_.Execute(line); };
    automation_.startProgram = [](const std::vector<std::string>& args) { return platform::StartProgram(args); };
    automation_.pollProgram = [](long pid, int& code) {
        switch (platform::PollProgram(int(pid), code)) {
        case platform::ProgramState::kRunning: return 0;
        case platform::ProgramState::kEnded: return 1;
        default: return 2;
        }
    };
    script::RegisterAutomationCommands(interp_, automation_, automationState_);
    if (!desk) return;
    script::ProgramCalls calls;
    // A command another program runs: its result (1 success, as commands
    // report it) and the reply it made, which goes to the caller instead of
    // the host.
    calls.execute = [this](const std::string& line) {
        command::CommandState& st = interp_.State();
        std::string line0 = std::move(st.lineReply), raw0 = std::move(st.rawReply);
        std::u16string wide0 = std::move(st.wideReply);
        st.lineReply.clear(), st.rawReply.clear(), st.wideReply.clear();
        interp_.Execute(line);
        std::string reply = st.lineReply + st.rawReply + text::Utf16ToUtf8(st.wideReply);
        const uint32_t result = st.ok ? 1u : st.result;
        st.lineReply = std::move(line0), st.rawReply = std::move(raw0), st.wideReply = std::move(wide0);
        return std::pair<uint32_t, std::string>(result, reply);
    };
    calls.screenRow = [this](int row) {
        return row >= 1 && row <= screen_->Rows() ? screen_->RowText(row) : std::string();
    };
    calls.version = [this] { return interp_.versionText; };
    calls.title = [this] { return settings::Get(settingsState_.record, settings::kWindowTitle); };
    calls.setTitle = [this](const std::string& title) {
        settings::Set(settingsState_.record, settings::kWindowTitle, title.substr(0, 80));
        TitleChanged();
    };
    calls.variable = [this](const std::string& name) {
        return command::SubstituteWide("${" + name + "}", interp_.Facts(), interp_.Variables());
    };
    desk->Offer(std::move(calls));
}

}  // namespace qw::core
