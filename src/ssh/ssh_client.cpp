#include "ssh/ssh_client.h"

#include <algorithm>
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
    ran = true;
}

bool IsWeakAlgorithm(std::string_view name) {
    static constexpr std::string_view weak[] = {"diffie-hellman-group1-sha1", "ssh-dss", "ssh-rsa",
                                                "3des-cbc", "blowfish-cbc", "hmac-md5"};
    for (auto w : weak)
        if (name == w) return true;
    return false;
}

std::string Shown(std::string_view text, size_t max) {
    std::string out;
    for (char c : text.substr(0, max)) out += uint8_t(c) >= 32 && uint8_t(c) < 127 ? c : '?';
    if (text.size() > max) out += "...";
    return out;
}

void SshClient::Impl::NoteWeak(const std::vector<std::string>& inUse) {
    std::vector<std::string> names;
    for (const auto& a : inUse)
        if (std::find(names.begin(), names.end(), a) == names.end()) names.push_back(a);
    if (names.empty()) return;
    notice = "Weak SSH algorithms in use: ";
    for (size_t i = 0; i < names.size(); ++i) notice += (i ? ", " : "") + names[i];
    Trace(notice);
}

HostKeyStore& SshClient::Impl::Store() {
    if (!storeLoaded) {
        store = opt.hostKeyFile.empty() ? HostKeyStore{} : LoadHostKeyStore(opt.hostKeyFile);
        storeLoaded = true;
    }
    return store;
}

namespace {

constexpr const char* kSsh1KeyType = "rsa";

// A key as the messages name it (HostKeyDescription).
std::string Described(const std::string& keyType, const PublicKey& key) {
    return HostKeyDescription(key, keyType == kSsh1KeyType);
}

}  // namespace

std::vector<std::string> SshClient::Impl::KnownHostKeyTypes() {
    std::vector<std::string> out;
    for (auto& [type, text] : StoredHostKeys(Store(), opt.port, opt.host))
        if (type != kSsh1KeyType) out.push_back(type);
    return out;
}

bool SshClient::Impl::AcceptHostKey(const PublicKey& key) {
    const bool ssh1 = version == 1;
    const std::string type = ssh1 ? kSsh1KeyType : KeyAlgorithmName(key.type);
    const std::string text = HostKeyText(key), name = HostKeyValueName(type, opt.port, opt.host);
    const char* host = opt.host.c_str();
    HostKeyStore& st = Store();
    auto save = [&] {
        if (!StoreHostKey(st, name, text)) Trace("Could not save the host key store");
    };
    // The key this one would replace: the one stored for its type, else
    // (SSH-2) one of another type: a host that had an Ed25519 key and now
    // offers an RSA one is as suspect as one whose Ed25519 key changed.
    std::string oldType;
    switch (CheckHostKey(st, name, text)) {
    case HostKeyMatch::Same: return true;
    case HostKeyMatch::Different: oldType = type; break;
    case HostKeyMatch::Absent:
        if (auto others = KnownHostKeyTypes(); !ssh1 && !others.empty()) oldType = others[0];
        break;
    }

    if (oldType.empty()) {
        if (opt.acceptNewHostKey) {
            Trace("Storing the key of a new host");
            save();
            return true;
        }
        if (!dialogs) {
            Fail(Format("Host key of %s port %d is not known and nobody can be asked to accept it (%s)", host,
                        opt.port, Described(type, key).c_str()));
            return false;
        }
        std::string question =
            Format("Please verify SSH host key for %s port %d is %s", host, opt.port, Described(type, key).c_str());
        int a = Asking([&] { return dialogs->Ask("SSH Security Warning", question, {"Yes", "No"}); });
        if (a != 0) {
            Fail("SSH connection cancelled");
            return false;
        }
        save();
        return true;
    }

    const std::string oldText = st.values[HostKeyValueName(oldType, opt.port, opt.host)];
    auto old = HostKeyFromText(oldType == kSsh1KeyType ? KeyType::Rsa : KeyTypeFromName(oldType), oldText);
    std::string was = old ? Described(oldType, *old) : oldType + " (unreadable)", now = Described(type, key);
    std::string changed = Format(
        "Host key of %s port %d has changed: another machine may be answering for this host "
        "(was %s, now %s)", host, opt.port, was.c_str(), now.c_str());
    if (!dialogs) {
        Fail(changed);
        return false;
    }
    std::string question = Format(
        "WARNING: the SSH host key of %s port %d has changed. Another machine may be answering for this host. "
        "Stored key: %s. Key offered now: %s. Disconnect unless you know why the key changed.",
        host, opt.port, was.c_str(), now.c_str());
    int a = Asking([&] {
        return dialogs->Ask("SSH Security Warning", question, {"Disconnect", "Accept and save", "Accept once"});
    });
    if (a != 1 && a != 2) {
        Fail(changed);
        return false;
    }
    Trace(changed);
    Trace(a == 1 ? "The new host key was accepted and stored" : "The new host key was accepted for this connection");
    if (a == 1) save();
    return true;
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
    // What a server that is not an SSH server said, for the message.
    auto noIdentification = [&] {
        std::string_view first = AsText(s.lineBuf).substr(0, AsText(s.lineBuf).find_first_of("\r\n"));
        s.Fail("Server sent no SSH identification (it sent: \"" + Shown(first, 60) + "\")");
    };
    size_t start = 0;
    while (true) {
        size_t lf = text.find('\n', start);
        std::string_view line = text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
        size_t at = line.find("SSH-");
        if (lf == std::string_view::npos) {
            // An unfinished line: keep waiting, but not for ever.
            if (text.size() - start > 8192 || start > 64 * 1024) return noIdentification();
            s.lineBuf.erase(s.lineBuf.begin(), s.lineBuf.begin() + long(start));
            s.skipped += start;
            return;
        }
        if (at == std::string_view::npos) {
            start = lf + 1;
            if (s.skipped + start > 64 * 1024) return noIdentification();
            continue;
        }
        std::string ident(line.substr(at));
        while (!ident.empty() && (ident.back() == '\r' || ident.back() == '\n')) ident.pop_back();
        if (ident.size() > 99) ident.resize(99);
        s.serverIdent = ident;
        Bytes rest(s.lineBuf.begin() + long(lf + 1), s.lineBuf.end());
        s.lineBuf.clear();
        s.Trace("Server version: " + Shown(ident));
        std::string_view after = std::string_view(ident).substr(4);
        size_t dash = after.find('-');
        std::string version(after.substr(0, std::min(dash, size_t(9))));
        if (dash == std::string_view::npos || version.empty() ||
            version.find_first_not_of("0123456789.") != std::string::npos || version[0] == '.') {
            s.Fail("Server sent a bad SSH identification: \"" + Shown(ident, 60) + "\"");
            return;
        }
        int chosen = 2;
        s.clientIdent = ClientIdentification(version, s.opt.preferredVersion == 1 ? 1 : 2, &chosen);
        if (chosen == 1 && s.opt.preferredVersion != 1) {
            // Going down to SSH-1 only because the server says so would let
            // anyone in the middle force the weaker protocol.
            s.Fail("Server supports only SSH protocol version 1; set the preferred version to 1 to use it");
            return;
        }
        // SSH-2 lines end in CR LF (RFC 4253 section 4.2); SSH-1 ones in LF.
        s.Wire(ToBytes(s.clientIdent + (chosen == 2 ? "\r\n" : "\n")));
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
    } else if (!s.proto) {
        s.Fail("Server closed the connection before identifying itself");
    } else {
        s.Fail(std::string("Server closed the connection while the login waited for ") + s.proto->Waiting());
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
        s.Fail(std::string("SSH login timed out waiting for ") +
               (s.proto ? s.proto->Waiting() : "the server's identification"));
}

void SshClient::Cancel() {
    Impl& s = *impl_;
    if (!s.loginDone) s.Fail("SSH connection cancelled");
}

void SshClient::Abort(std::string_view reason) { impl_->Fail(reason); }

SshState SshClient::State() const { return impl_->state; }
bool SshClient::SessionRan() const { return impl_->ran; }
const std::string& SshClient::Notice() const { return impl_->notice; }
const std::string& SshClient::Error() const { return impl_->error; }
int SshClient::ProtocolVersion() const { return impl_->version; }
std::string SshClient::Algorithms() const { return impl_->proto ? impl_->proto->Algorithms() : ""; }

}  // namespace qw::ssh
