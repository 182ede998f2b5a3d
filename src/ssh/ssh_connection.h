#pragma once
// SSH as connection kind 7: the SSH client engine riding on the connection
// layer's TCP transport.
#include <functional>
#include <string>

#include "comm/connection.h"
#include "settings/settings_record.h"
#include "ssh/ssh_client.h"

namespace qw::ssh {

// What the SSH protocol layer needs from the program.
struct SshServices {
    SshPrompts* prompts = nullptr;         // user name, password, passphrase; null: asked through dialogs
    platform::Dialogs* dialogs = nullptr;  // host-key questions; null: nobody to ask
    // Where the login's questions go when `prompts` is null; null: to
    // `dialogs`. A run without a window gives the dialogs that ask for a
    // password through SSH_ASKPASS or on the terminal, and no `dialogs`.
    platform::Dialogs* promptDialogs = nullptr;
    std::string hostKeyFile;               // usually HostKeyFileIn(configDir)
    // Store the key of a host never seen before without asking (the
    // program's --accept-new-host-key option); a changed key is never
    // accepted this way.
    bool acceptNewHostKey = false;
    // The SSH settings when the connection has no Settings record (tests):
    // version, compression, cipher, key file and so on.
    SshOptions defaults;
    uint64_t loginTimeoutMs = 60000;
    // The password the settings hold (CONNECT SSH://user:pw@host, the
    // command line): answers the first password question of a login; a
    // rejected one is asked for as usual. Unset or empty: always asked.
    std::function<std::string()> storedPassword;
};

// The host-key store in the user's configuration folder.
std::string HostKeyFileIn(const std::string& configDir);

// The SSH fields of the Settings record, with the login user name and the
// environment values expanded by `expand` (which may be empty).
SshOptions SshOptionsFromRecord(const settings::Record& record,
                                const std::function<std::string(const std::string&)>& expand);

// Installs SSH as the protocol of kind 7 on this connection.
void RegisterSshProtocol(comm::Connection& c, SshServices services);

}  // namespace qw::ssh
