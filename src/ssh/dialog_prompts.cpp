#include "ssh/dialog_prompts.h"

namespace qw::ssh {

std::optional<std::string> DialogPrompts::UserName() {
    return dialogs_.AskText("Username", "Enter username:", "");
}

bool DialogPrompts::LoginAndPassword(std::string& user, std::string& password) {
    auto name = dialogs_.AskText("Login and Password", "Username:", user);
    if (!name || name->empty()) return false;
    auto secret = dialogs_.AskSecret("Login and Password", "Password for " + *name + ":");
    if (!secret) return false;
    user = *name;
    password = std::move(*secret);
    return true;
}

std::optional<std::string> DialogPrompts::Password(std::string_view user) {
    return dialogs_.AskSecret("Login and Password", "Password for " + std::string(user) + ":");
}

std::optional<std::string> DialogPrompts::Passphrase(std::string_view keyComment) {
    return dialogs_.AskSecret("Private Key Passphrase", "Passphrase for key \"" + std::string(keyComment) + "\":");
}

}  // namespace qw::ssh
