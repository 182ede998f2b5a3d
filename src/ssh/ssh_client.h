#pragma once
// The SSH client as a protocol engine that owns no socket: bytes from the
// server go in through ReceiveWire, bytes for the server come out of
// PendingWire, bytes for the screen come out of ReadHost. Keystrokes and
// window-size changes go in through Send and WindowSize. Nothing blocks:
// the caller's loop moves bytes and calls Poll, which enforces the login
// deadline. Questions (host keys, user name, password, passphrase) are
// asked through Dialogs and SshPrompts, which run their own nested loops.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "ssh/wire.h"

namespace qw::ssh {

struct SshOptions {
    std::string host;
    int port = 22;
    int preferredVersion = 2;  // 1 or 2
    bool compression = false;
    int preferredCipher = 0;   // 0 3DES, 1 Blowfish, 2 DES
    bool sha1Key16 = false;    // HMAC-SHA1 keyed with only 16 bytes
    std::string keyFile;       // private key file; empty = none
    std::string userName;      // the stored login name, variables already expanded
    bool autoLogin = false;    // use userName without asking
    std::string termName;      // sent in the pseudo-terminal request
    std::vector<std::pair<std::string, std::string>> environment;  // sent as "env" requests
    uint8_t backspace = 8;     // the pseudo-terminal's VERASE: what the Backspace key sends
    int columns = 80, rows = 24;
    // Accept and store the key of a host never seen before when no person
    // can be asked (never a changed key, nor one of another type for a host
    // already known). The program's --accept-new-host-key option sets it.
    bool acceptNewHostKey = false;
    // Offer only the classic algorithms (group1 key exchange, ssh-dss, the
    // CBC ciphers, hmac-sha1/md5) and none of the newer ones.
    bool classicAlgorithmsOnly = false;
    // The whole login (identification to running shell) must finish within
    // this time; time spent waiting for the user is not counted.
    uint64_t loginTimeoutMs = 60000;
    std::string hostKeyFile;   // the host-key store; empty keeps it in memory
    // Rekey after this many bytes in either direction (0: only when the
    // server asks).
    uint64_t rekeyBytes = uint64_t(1) << 30;
};

// The questions of the login that need typed answers. Every method returns
// nullopt (or false) when the user cancels.
class SshPrompts {
public:
    virtual ~SshPrompts() = default;
    virtual std::optional<std::string> UserName() = 0;
    // The "Login and Password" dialog: user name (pre-filled) and password.
    virtual bool LoginAndPassword(std::string& user, std::string& password) = 0;
    virtual std::optional<std::string> Password(std::string_view user) = 0;
    virtual std::optional<std::string> Passphrase(std::string_view keyComment) = 0;
};

enum class SshState : uint8_t { NotStarted = 0, SettingUp = 1, Running = 2, Closed = 3 };

class SshClient {
public:
    using TraceFn = std::function<void(std::string_view)>;
    SshClient(SshOptions options, SshPrompts* prompts, platform::Dialogs* dialogs, platform::Clock& clock,
              TraceFn trace);
    ~SshClient();
    SshClient(const SshClient&) = delete;
    SshClient& operator=(const SshClient&) = delete;

    // Starts the login clock. Nothing is sent before the server identifies.
    void Start();
    void ReceiveWire(const uint8_t* data, size_t n);
    // The server closed the connection.
    void WireClosed();

    // Bytes waiting to be written to the server, and how many were written.
    const Bytes& PendingWire() const;
    void ConsumeWire(size_t n);

    size_t HostAvailable() const;
    size_t ReadHost(uint8_t* buf, size_t max);

    // Terminal data for the host. Returns false once the session is closed.
    bool Send(const uint8_t* data, size_t n);
    void WindowSize(int columns, int rows);
    void KeepAlive();
    // Checks the login deadline; call it on every turn of the loop.
    void Poll();
    // The user gave up waiting.
    void Cancel();
    // The transport failed under the session (a send cut short, for one):
    // the session ends with this reason.
    void Abort(std::string_view reason);

    SshState State() const;
    bool Running() const { return State() == SshState::Running; }
    bool Closed() const { return State() == SshState::Closed; }
    // The shell started, whether or not the session has ended since.
    bool SessionRan() const;
    // What the user should be told once about this connection (the weak
    // algorithms it uses), or "".
    const std::string& Notice() const;
    // Why the session ended ("" while it runs, or after a normal end).
    const std::string& Error() const;
    int ProtocolVersion() const;  // 1 or 2 once chosen, else 0
    // The negotiated algorithms, for display: "kex hostkey cipher mac compression".
    std::string Algorithms() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The identification string the client sends for a server version, given
// the preferred version: "SSH-2.0-Quill" or "SSH-1.x-Quill".
std::string ClientIdentification(std::string_view serverVersion, int preferredVersion, int* chosenVersion);
// Compares dotted version numbers part by part.
int CompareVersions(std::string_view a, std::string_view b);

}  // namespace qw::ssh
