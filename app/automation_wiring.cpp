// The FTP words and the scripting and automation words, wired to the
// program: the link's host and login, the window's events, the status
// window and the desktop's FTP window.
#include "app/application.h"
#include "comm/connection.h"
#include "ftp/url_file.h"
#include "settings/settings_file.h"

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
    ftp_.hooks.pump = [this] { window_.Pump(false); };
    ftp_.hooks.abort = [this] { return interp_.State().grandAbort; };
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
    interp_.readUrl = [this](const std::string& url, std::string& error) {
        constexpr std::size_t kMaxUrlFile = 256u << 20;
        return ftp::ReadUrl(url, kMaxUrlFile, [this] { window_.Pump(false); }, &error);
    };
}

}  // namespace qw::core
