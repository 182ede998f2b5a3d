#pragma once
// The state the two protocol versions share: buffers, trace, prompts, the
// login deadline and the host-key check. Internal to the SSH library.
#include <memory>
#include <string>

#include "ssh/host_key_store.h"
#include "ssh/keys.h"
#include "ssh/ssh_client.h"

namespace qw::ssh {

// Packets larger than this are refused (RFC 4253 asks for at least 35000).
constexpr size_t kMaxPacket = 256 * 1024;
// The most the screen buffer holds before the server's window is held back.
constexpr size_t kHostBufferLimit = 1024 * 1024;

class Protocol {
public:
    virtual ~Protocol() = default;
    virtual void Begin() = 0;                             // after the version exchange
    virtual void Feed(const uint8_t* p, size_t n) = 0;    // bytes after the identification line
    virtual void SendData(const uint8_t* p, size_t n) = 0;
    virtual void WindowChange(int columns, int rows) = 0;
    virtual void KeepAlive() = 0;
    virtual void HostDrained() {}                         // the reader took screen bytes
    virtual std::string Algorithms() const = 0;
    // What the login waits for now, for the time-out message.
    virtual const char* Waiting() const = 0;
};

// Algorithms kept for old hosts only: offered after every modern one, and
// a connection that ends up on one says so.
bool IsWeakAlgorithm(std::string_view name);

// Text from the server as it may appear in a message: printable ASCII only,
// and not much of it.
std::string Shown(std::string_view text, size_t max = 120);

// Drops the bytes of `buf` before `pos` once they are many (or all).
inline void CompactInput(Bytes& buf, size_t& pos) {
    if (pos == buf.size()) {
        buf.clear();
        pos = 0;
    } else if (pos > 65536) {
        buf.erase(buf.begin(), buf.begin() + long(pos));
        pos = 0;
    }
}

std::unique_ptr<Protocol> MakeSsh2(SshClient::Impl& s);
std::unique_ptr<Protocol> MakeSsh1(SshClient::Impl& s);

struct SshClient::Impl {
    Impl(SshOptions o, SshPrompts* p, platform::Dialogs* d, platform::Clock& c, TraceFn t)
        : opt(std::move(o)), prompts(p), dialogs(d), clock(c), trace(std::move(t)) {}

    SshOptions opt;
    SshPrompts* prompts;
    platform::Dialogs* dialogs;
    platform::Clock& clock;
    TraceFn trace;

    SshState state = SshState::NotStarted;
    std::string error;
    int version = 0;
    bool loginDone = false;  // the shell runs (or the login failed)
    bool ran = false;        // the shell started (whatever came after)
    std::string notice;      // the weak algorithms in use, said once
    uint64_t deadline = 0;
    bool started = false;

    Bytes lineBuf;  // bytes before and of the server's identification
    size_t skipped = 0;  // bytes of whole lines before it already dropped
    std::string serverIdent, clientIdent;
    std::unique_ptr<Protocol> proto;

    Bytes wireOut;
    size_t wireOutPos = 0;
    Bytes host;
    size_t hostPos = 0;

    int columns = 80, rows = 24;
    bool storeLoaded = false;
    HostKeyStore store;

    void Trace(std::string_view text) {
        if (trace) trace(text);
    }
    // Ends the session with a fatal message.
    void Fail(std::string_view text);
    // The session ended normally.
    void Finish();
    // Text the protocol shows to the user goes to the screen.
    void ToScreen(std::string_view text) { host.insert(host.end(), text.begin(), text.end()); }
    void Wire(const Bytes& b) { wireOut.insert(wireOut.end(), b.begin(), b.end()); }
    size_t HostBuffered() const { return host.size() - hostPos; }
    void Running();

    // The weak algorithms this connection ended up on (none: nothing to say).
    void NoteWeak(const std::vector<std::string>& inUse);

    // Runs a question; the time it takes does not count against the login.
    template <typename F>
    auto Asking(F&& f) {
        uint64_t t0 = clock.MonotonicMillis();
        auto r = f();
        deadline += clock.MonotonicMillis() - t0;
        return r;
    }
    HostKeyStore& Store();
    // The SSH-2 key types stored for this host and port.
    std::vector<std::string> KnownHostKeyTypes();
    // The host-key check of the server's key (an SSH-1 key when version is
    // 1): true to go on; on a refusal the session has failed with the reason.
    bool AcceptHostKey(const PublicKey& key);
};

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace qw::ssh
