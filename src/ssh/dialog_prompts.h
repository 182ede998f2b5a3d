#pragma once
// The login questions of the SSH client asked through the program's dialogs.
#include "platform/dialogs.h"
#include "ssh/ssh_client.h"

namespace qw::ssh {

class DialogPrompts final : public SshPrompts {
public:
    explicit DialogPrompts(platform::Dialogs& dialogs) : dialogs_(dialogs) {}
    std::optional<std::string> UserName() override;
    bool LoginAndPassword(std::string& user, std::string& password) override;
    std::optional<std::string> Password(std::string_view user) override;
    std::optional<std::string> Passphrase(std::string_view keyComment) override;

private:
    platform::Dialogs& dialogs_;
};

}  // namespace qw::ssh
