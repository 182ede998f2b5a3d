#include "ssh/ssh_client.h"

#include <cstdarg>
#include <cstring>

#include "ssh/ssh_session.h"

namespace qw::ssh {

std::string Format(const char* fmt, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

int CompareVersions(std::string_view a, std::string_view b) {
    auto next = [](std::string_view& s) {
        long v = 0;
        size_t i = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9' && v < 100000) v = v * 10 + (s[i++] - '0');
        while (i < s.size() && s[i] != '.') ++i;
        s.remove_prefix(i < s.size() ? i + 1 : i);
        return v;
    };
    while (!a.empty() || !b.empty()) {
        long x = next(a), y = next(b);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

std::string ClientIdentification(std::string_view serverVersion, int preferredVersion, int* chosen) {
    bool two = preferredVersion == 1 ? CompareVersions(serverVersion, "2.0") >= 0
                                     : CompareVersions(serverVersion, "1.99") >= 0;
    if (chosen) *chosen = two ? 2 : 1;
    if (two) return "SSH-2.0-Quill";
    std::string v = CompareVersions(serverVersion, "1.5") <= 0 ? std::string(serverVersion) : "1.5";
    return "SSH-" + v + "-Quill";
}

void SshClient::Impl::Fail(std::string_view text) {
    if (state == SshState::Closed) return;
    Trace(text);
    error = std::string(text);
    state = SshState::Closed;
    loginDone = true;
}

void SshClient::Impl::Finish() {
    state = SshState::Closed;
    loginDone = true;
}

void SshClient::Impl::Running() {
    state = SshState::Running;
    loginDone = true;
}

bool SshClient::Impl::AcceptHostKey(const std::string& keyType, const std::string& keyText,
                                    const std::string& fingerprint) {
    if (!storeLoaded) {
        store = opt.hostKeyFile.empty() ? HostKeyStore{} : LoadHostKeyStore(opt.hostKeyFile);
        storeLoaded = true;
    }
    std::string name = HostKeyValueName(keyType, opt.port, opt.host);
    switch (CheckHostKey(store, name, keyText)) {
    case HostKeyMatch::Same: return true;
    case HostKeyMatch::Absent: {
        if (opt.acceptNewHostKey) {
            Trace("Storing the key of a new host");
            if (!StoreHostKey(store, name, keyText)) Trace("Could not save the host key store");
            return true;
        }
        if (!dialogs) {
            Trace("Host key not known and nobody to ask");
            return false;
        }
        std::string text = Format("Please verify SSH host key for %s port %d is %s", opt.host.c_str(), opt.port,
                                  fingerprint.c_str());
        int a = Asking([&] { return dialogs->Ask("SSH Security Warning", text, {"Yes", "No"}); });
        if (a != 0) return false;
        if (!StoreHostKey(store, name, keyText)) Trace("Could not save the host key store");
        return true;
    }
    case HostKeyMatch::Different: {
        if (!dialogs) {
            Trace("Host key does not match the stored key and nobody to ask");
            return false;
        }
        std::string text = Format(
            "Warning: SSH host key for %s port %d does not match. New key is %s. "
            "Disconnect unless you know why the key changed.",
            opt.host.c_str(), opt.port, fingerprint.c_str());
        int a = Asking([&] {
            return dialogs->Ask("SSH Security Warning", text, {"Disconnect", "Accept and save", "Accept once"});
        });
        if (a == 1) {
            if (!StoreHostKey(store, name, keyText)) Trace("Could not save the host key store");
            return true;
        }
        return a == 2;
    }
    }
    return false;
}

SshClient::SshClient(SshOptions options, SshPrompts* prompts, platform::Dialogs* dialogs, platform::Clock& clock,
                     TraceFn trace)
    : impl_(std::make_unique<Impl>(std::move(options), prompts, dialogs, clock, std::move(trace))) {
    impl_->columns = impl_->opt.columns > 0 ? impl_->opt.columns : 80;
    impl_->rows = impl_->opt.rows > 0 ? impl_->opt.rows : 24;
}

SshClient::~SshClient() = default;

void SshClient::Start() {
    Impl& s = *impl_;
    if (s.started) return;
    s.started = true;
    s.state = SshState::SettingUp;
    s.deadline = s.clock.MonotonicMillis() + s.opt.loginTimeoutMs;
}

void SshClient::ReceiveWire(const uint8_t* data, size_t n) {
    Impl& s = *impl_;
    if (!s.started) Start();
    if (s.state == SshState::Closed) return;
    if (s.proto) {
        s.proto->Feed(data, n);
        return;
    }
    // Version exchange: skip everything before "SSH-", keep the line.
    s.lineBuf.insert(s.lineBuf.end(), data, data + n);
    std::string_view text = AsText(s.lineBuf);
    size_t start = 0;
    while (true) {
        size_t lf = text.find('\n', start);
        std::string_view line = text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
        size_t at = line.find("SSH-");
        if (lf == std::string_view::npos) {
            // An unfinished line: keep waiting, but not for ever.
            if (text.size() - start > 8192 || start > 64 * 1024) s.Fail("Server sent no SSH identification");
            s.lineBuf.erase(s.lineBuf.begin(), s.lineBuf.begin() + long(start));
            return;
        }
        if (at == std::string_view::npos) {
            start = lf + 1;
            if (start > 64 * 1024) {
                s.Fail("Server sent no SSH identification");
                return;
            }
            continue;
        }
        std::string ident(line.substr(at));
        while (!ident.empty() && (ident.back() == '\r' || ident.back() == '\n')) ident.pop_back();
        if (ident.size() > 99) ident.resize(99);
        s.serverIdent = ident;
        Bytes rest(s.lineBuf.begin() + long(lf + 1), s.lineBuf.end());
        s.lineBuf.clear();
        s.Trace("Server version: " + ident);
        std::string_view after = std::string_view(ident).substr(4);
        std::string version(after.substr(0, std::min(after.find('-'), size_t(9))));
        int chosen = 2;
        s.clientIdent = ClientIdentification(version, s.opt.preferredVersion == 1 ? 1 : 2, &chosen);
        if (chosen == 1 && s.opt.preferredVersion != 1) {
            // Going down to SSH-1 only because the server says so would let
            // anyone in the middle force the weaker protocol.
            s.Fail("Server supports only SSH protocol version 1; set the preferred version to 1 to use it");
            return;
        }
        std::string out = s.clientIdent + "\n";
        s.Wire(ToBytes(out));
        s.Trace("We claim version: " + s.clientIdent);
        s.version = chosen;
        s.Trace(chosen == 2 ? "Using SSH protocol version 2" : "Using SSH protocol version 1");
        s.proto = chosen == 2 ? MakeSsh2(s) : MakeSsh1(s);
        s.proto->Begin();
        if (!rest.empty() && s.state != SshState::Closed) s.proto->Feed(rest.data(), rest.size());
        return;
    }
}

void SshClient::WireClosed() {
    Impl& s = *impl_;
    if (s.state == SshState::Closed) return;
    if (s.state == SshState::Running) {
        s.Trace("Server closed the connection");
        s.Finish();
    } else {
        s.Fail("Server closed the connection during the login");
    }
}

const Bytes& SshClient::PendingWire() const {
    Impl& s = *impl_;
    if (s.wireOutPos > 0) {
        s.wireOut.erase(s.wireOut.begin(), s.wireOut.begin() + long(s.wireOutPos));
        s.wireOutPos = 0;
    }
    return s.wireOut;
}

void SshClient::ConsumeWire(size_t n) {
    Impl& s = *impl_;
    s.wireOutPos = std::min(s.wireOut.size(), s.wireOutPos + n);
    if (s.wireOutPos == s.wireOut.size()) {
        s.wireOut.clear();
        s.wireOutPos = 0;
    }
}

size_t SshClient::HostAvailable() const { return impl_->HostBuffered(); }

size_t SshClient::ReadHost(uint8_t* buf, size_t max) {
    Impl& s = *impl_;
    size_t n = std::min(max, s.HostBuffered());
    if (n) std::memcpy(buf, s.host.data() + s.hostPos, n);
    s.hostPos += n;
    if (s.hostPos == s.host.size()) {
        s.host.clear();
        s.hostPos = 0;
    } else if (s.hostPos > 65536 && s.hostPos * 2 > s.host.size()) {
        s.host.erase(s.host.begin(), s.host.begin() + long(s.hostPos));
        s.hostPos = 0;
    }
    if (n && s.proto && s.state != SshState::Closed) s.proto->HostDrained();
    return n;
}

bool SshClient::Send(const uint8_t* data, size_t n) {
    Impl& s = *impl_;
    if (s.state != SshState::Running || !s.proto) return false;
    if (n) s.proto->SendData(data, n);
    return true;
}

void SshClient::WindowSize(int columns, int rows) {
    Impl& s = *impl_;
    if (columns <= 0 || rows <= 0) return;
    s.columns = columns;
    s.rows = rows;
    if (s.proto && s.state != SshState::Closed) s.proto->WindowChange(columns, rows);
}

void SshClient::KeepAlive() {
    Impl& s = *impl_;
    if (s.state == SshState::Running && s.proto) s.proto->KeepAlive();
}

void SshClient::Poll() {
    Impl& s = *impl_;
    if (s.started && !s.loginDone && s.clock.MonotonicMillis() > s.deadline)
        s.Fail("SSH login timed out");
}

void SshClient::Cancel() {
    Impl& s = *impl_;
    if (!s.loginDone) s.Fail("SSH connection cancelled");
}

void SshClient::Abort(std::string_view reason) { impl_->Fail(reason); }

SshState SshClient::State() const { return impl_->state; }
const std::string& SshClient::Error() const { return impl_->error; }
int SshClient::ProtocolVersion() const { return impl_->version; }
std::string SshClient::Algorithms() const { return impl_->proto ? impl_->proto->Algorithms() : ""; }

}  // namespace qw::ssh
