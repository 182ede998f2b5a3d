#include "ssh/ssh_connection.h"

#include <algorithm>

#include "platform/files.h"
#include "ssh/dialog_prompts.h"
#include "ssh/host_key_store.h"
#include "text/case.h"

namespace qw::ssh {
namespace {

// The first name of a TERM list, else the terminal type in lower case.
std::string TermFor(const std::string& termName, const std::string& terminalType, char separator) {
    std::string first = termName.substr(0, termName.find(separator));
    while (!first.empty() && first.back() == ' ') first.pop_back();
    return first.empty() ? text::AsciiLower(terminalType) : first;
}

std::vector<std::pair<std::string, std::string>> Environment(
    const std::string& entries, char separator, const std::function<std::string(const std::string&)>& expand) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t pos = 0;
    while (pos <= entries.size()) {
        size_t end = entries.find(separator, pos);
        if (end == std::string::npos) end = entries.size();
        std::string entry = entries.substr(pos, end - pos);
        pos = end + 1;
        size_t eq = entry.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        std::string value = entry.substr(eq + 1);
        out.emplace_back(entry.substr(0, eq), expand ? expand(value) : value);
    }
    return out;
}

// Answers the first password question with the stored password, then
// hands every question to the prompts behind it.
class StoredPasswordFirst final : public SshPrompts {
public:
    StoredPasswordFirst(SshPrompts* next, std::string stored) : next_(next), stored_(std::move(stored)) {
        if (stored_ == "|") stored_.clear();  // "|" stands for no password
    }
    ~StoredPasswordFirst() override { std::fill(stored_.begin(), stored_.end(), '\0'); }
    std::optional<std::string> UserName() override { return next_ ? next_->UserName() : std::nullopt; }
    bool LoginAndPassword(std::string& user, std::string& password) override {
        return next_ && next_->LoginAndPassword(user, password);
    }
    std::optional<std::string> Password(std::string_view user) override {
        if (!stored_.empty()) {
            std::string once = std::move(stored_);
            stored_.clear();
            return once;
        }
        return next_ ? next_->Password(user) : std::nullopt;
    }
    std::optional<std::string> Passphrase(std::string_view comment) override {
        return next_ ? next_->Passphrase(comment) : std::nullopt;
    }

private:
    SshPrompts* next_;
    std::string stored_;
};

class SshLayer final : public comm::ProtocolLayer {
public:
    SshLayer(comm::Connection& c, const SshServices& s) : c_(c), services_(s) {}

    int Start(comm::ProtocolIo& io, const comm::ProtocolStart& start) override {
        SshOptions o = Options();
        o.host = start.host;
        o.port = start.port;
        o.columns = io.Columns() > 0 ? io.Columns() : 80;
        o.rows = io.Rows() > 0 ? io.Rows() : 24;
        o.hostKeyFile = services_.hostKeyFile;
        o.acceptNewHostKey = services_.acceptNewHostKey;
        o.loginTimeoutMs = services_.loginTimeoutMs;
        SshPrompts* prompts = services_.prompts;
        platform::Dialogs* asked = services_.promptDialogs ? services_.promptDialogs : services_.dialogs;
        if (!prompts && asked) {
            dialogPrompts_ = std::make_unique<DialogPrompts>(*asked);
            prompts = dialogPrompts_.get();
        }
        // Without a stored password the questions go where they went: with
        // nobody to ask, the login says so.
        if (std::string stored = services_.storedPassword ? services_.storedPassword() : std::string();
            !stored.empty() && stored != "|") {
            storedFirst_ = std::make_unique<StoredPasswordFirst>(prompts, std::move(stored));
            prompts = storedFirst_.get();
        }
        client_ = std::make_unique<SshClient>(o, prompts, services_.dialogs, c_.clock,
                                              [&io](std::string_view t) { io.TraceNote(t); });
        client_->Start();
        uint8_t buf[16384];
        while (!client_->Running() && !client_->Closed()) {
            if (!Flush(io)) break;
            long n = io.ReadWire(buf, sizeof buf);
            if (n > 0) client_->ReceiveWire(buf, size_t(n));
            else if (n < 0) client_->WireClosed();
            else io.Pump(50);  // the window keeps painting while the server thinks
            if (c_.hooks.cancelRequested && c_.hooks.cancelRequested()) client_->Cancel();
            client_->Poll();
        }
        Flush(io);
        // A session that ran is a session, even when the server ended it in
        // the same breath: what it sent waits in the client for Receive.
        if (client_->SessionRan()) {
            if (!client_->Notice().empty()) comm::Announce(c_, client_->Notice());
            return comm::kOpened;
        }
        c_.openFailure = client_->Error();
        if (c_.hooks.progress) c_.hooks.progress(client_->Error());
        return comm::kOpenSshLoginFailed;
    }

    comm::Received Receive(comm::ProtocolIo& io, uint8_t* dest, size_t cap) override {
        comm::Received r;
        if (!client_) return r;
        if (client_->HostAvailable() == 0 && !client_->Closed()) {
            uint8_t buf[65536];
            // Read what is there now, a bounded amount per call.
            for (int i = 0; i < 4 && client_->HostAvailable() < cap; ++i) {
                long n = io.ReadWire(buf, sizeof buf);
                if (n > 0) {
                    client_->ReceiveWire(buf, size_t(n));
                    continue;
                }
                if (n == comm::ProtocolIo::kWireClosed) {
                    io.TraceNote("recv_ex returned zero");
                    client_->WireClosed();
                } else if (n == comm::ProtocolIo::kWireError) {
                    io.TraceNote("recv_ex got error " + std::to_string(io.LastError()));
                    r.error = true;
                    client_->WireClosed();
                }
                break;
            }
            Flush(io);  // window adjustments, re-key replies
        }
        r.count = client_->ReadHost(dest, cap);
        if (r.count) Flush(io);
        r.holdsMore = client_->HostAvailable() > 0;
        r.closed = client_->Closed() && !r.holdsMore && !r.error;
        return r;
    }

    bool SendUser(comm::ProtocolIo& io, const uint8_t* data, size_t n, comm::UserSend) override {
        if (!client_ || !client_->Send(data, n)) return false;
        return Flush(io);
    }

    void WindowSize(comm::ProtocolIo& io, int columns, int rows) override {
        if (!client_) return;
        client_->WindowSize(columns, rows);
        Flush(io);
    }

    void Stayalive(comm::ProtocolIo& io) override {
        if (!client_) return;
        client_->KeepAlive();
        Flush(io);
    }

private:
    comm::Connection& c_;
    SshServices services_;
    std::unique_ptr<DialogPrompts> dialogPrompts_;
    std::unique_ptr<StoredPasswordFirst> storedFirst_;
    std::unique_ptr<SshClient> client_;

    SshOptions Options() const {
        if (c_.record) return SshOptionsFromRecord(*c_.record, c_.hooks.expandVariables);
        SshOptions o = services_.defaults;
        const comm::ConnectionSettings& s = c_.settings;
        o.termName = TermFor(s.termName, s.terminalType, s.listSeparator);
        o.environment = Environment(s.environment, s.listSeparator, c_.hooks.expandVariables);
        o.backspace = s.backspace;
        if (!s.loginUser.empty()) {
            o.userName = c_.hooks.expandVariables ? c_.hooks.expandVariables(s.loginUser) : s.loginUser;
            o.autoLogin = true;
        }
        return o;
    }

    // Packets go out whole or the link is given up: a packet cut short
    // would leave the stream out of step for good.
    bool Flush(comm::ProtocolIo& io) {
        const Bytes& out = client_->PendingWire();
        if (out.empty()) return true;
        size_t n = out.size();
        if (!io.SendWire(out.data(), n)) {
            client_->ConsumeWire(n);
            client_->Abort("Timeout on Send: SSH packet cut short, link closed");
            return false;
        }
        client_->ConsumeWire(n);
        return true;
    }
};

}  // namespace

std::string HostKeyFileIn(const std::string& configDir) {
    return platform::JoinPath(configDir, std::string(kHostKeyFileName));
}

SshOptions SshOptionsFromRecord(const settings::Record& r,
                                const std::function<std::string(const std::string&)>& expand) {
    using namespace settings;
    SshOptions o;
    o.preferredVersion = Get(r, kSshVersion) == 1 ? 1 : 2;
    o.compression = Get(r, kSshCompression);
    int cipher = Get(r, kSshCipher);
    o.preferredCipher = cipher >= 0 && cipher <= 2 ? cipher : 0;
    o.sha1Key16 = Get(r, kSshShortHmac);
    o.keyFile = platform::NormalizeSeparators(Get(r, kSshKeyFile));
    o.autoLogin = Get(r, kLoginWizard);
    std::string user = Get(r, kUserName);
    o.userName = expand ? expand(user) : user;
    char separator = char(Get(r, kListSeparator));
    if (separator == 0) separator = ';';
    o.termName = TermFor(Get(r, kTerminalName), Get(r, kTerminalType), separator);
    o.environment = Environment(Get(r, kEnvironment), separator, expand);
    o.backspace = BackspaceCharacter(r);
    return o;
}

void RegisterSshProtocol(comm::Connection& c, SshServices services) {
    comm::SetProtocolFactory(c, comm::kKindSsh, [&c, services] { return std::make_unique<SshLayer>(c, services); });
}

}  // namespace qw::ssh
