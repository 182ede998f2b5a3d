#include "comm/connection.h"

#include <algorithm>
#include <cctype>

#include "comm/host_port.h"
#include "comm/local_program.h"
#include "comm/rlogin.h"
#include "comm/link_internal.h"
#include "comm/serial_link.h"
#include "comm/socks.h"
#include "comm/telnet.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/event_pump.h"
#include "platform/fd_watch.h"
#include "platform/pty_process.h"
#include "platform/serial.h"
#include "platform/socket.h"

namespace qw::comm {

using platform::SocketAddress;
namespace ne = platform::net_error;

// The ProtocolIo of a connection: the transport of the open link.
struct ConnectionIo final : ProtocolIo {
    explicit ConnectionIo(Connection& c) : c(c) {}
    Connection& c;

    long ReadWire(uint8_t* buf, size_t n) override {
        int err = 0;
        long r;
        if (c.socket) {
            r = c.socket->Receive(buf, n, &err);
        } else if (c.pty) {
            r = c.pty->Read(buf, n, &err);
        } else if (c.serial) {
            // Line errors come first and stay until shown; nothing is read
            // meanwhile, as the driver keeps the bytes.
            if (unsigned bits = c.serial->TakeLineErrors()) {
                if (c.lastError == 0) c.lastError = int(bits);
                return 0;
            }
            r = c.serial->Read(buf, n, &err);
        } else {
            return kWireClosed;
        }
        if (r > 0) return r;
        if (r == 0) return kWireClosed;
        if (err == ne::kWouldBlock || err == ne::kInterrupted) return 0;
        c.lastError = err;
        return kWireError;
    }
    bool SendWire(const uint8_t* data, size_t n) override { return SendRaw(c, data, n); }
    void Pump(int timeoutMs) override {
        c.pump.WaitForEvents(timeoutMs);
        c.pump.PumpPending();
    }
    uint64_t NowMillis() override { return c.clock.MonotonicMillis(); }
    void TraceSent(std::string_view t) override { comm::TraceSent(c, t); }
    void TraceReceived(std::string_view t) override { comm::TraceReceived(c, t); }
    void TraceNote(std::string_view t) override { comm::TraceNote(c, t); }
    void SetLastError(int e) override { c.lastError = e; }
    int LastError() const override { return c.lastError; }
    int Columns() const override { return c.columns; }
    int Rows() const override { return c.rows; }
    int PixelWidth() const override { return c.pixelWidth; }
    int PixelHeight() const override { return c.pixelHeight; }
};

namespace {

constexpr size_t kTraceLimit = 1 << 20;  // the trace keeps its last megabyte
constexpr uint64_t kSendTimeoutMs = 5000;
constexpr uint64_t kSocksDeadlineMs = 120000;
constexpr uint64_t kSocksPartialMs = 1000;
constexpr uint64_t kAnnounceMs = 54 * 55;

bool IsTcpKind(uint8_t k) { return k == kKindTelnet || k == kKindRlogin || k == kKindSsh; }
bool IsSerialKind(uint8_t k) { return k == kKindSerial || k == kKindModem; }

int DefaultPort(uint8_t kind) {
    switch (kind) {
    case kKindRlogin: return 513;
    case kKindSsh: return 22;
    default: return 23;
    }
}

}  // namespace

uint8_t& StateOf(Connection& c, uint8_t kind) {
    static uint8_t none = kNotLoaded;
    return kind < kKindCount ? c.kindState[kind] : none;
}

namespace {

void SyncIn(Connection& c) {
    if (c.record) ReadConnectionSettings(*c.record, c.settings);
}

void SyncOut(Connection& c) {
    if (!c.settingsChanged) return;
    c.settingsChanged = false;
    if (c.record) WriteConnectionSettings(c.settings, *c.record);
}

void Refresh(Connection& c) {
    if (c.hooks.refreshStatus) c.hooks.refreshStatus();
}

void Progress(Connection& c, const std::string& text) {
    if (c.hooks.progress) c.hooks.progress(text);
}

// The error handler of the socket kinds: a would-block is never stored.
void StoreError(Connection& c, int err) {
    if (err != 0 && err != ne::kWouldBlock) c.lastError = err;
}

}  // namespace

void Wait(Connection& c, int ms) {
    c.pump.WaitForEvents(ms);
    c.pump.PumpPending();
}

namespace {

// --- descriptor watches ----------------------------------------------------

platform::FdWatchRegistry* Registry(Connection& c) { return c.pump.Watches(); }

unsigned WantedEvents(const Connection& c) {
    unsigned ev = c.watchReading ? unsigned(platform::kFdRead) : 0u;
    if (c.linkKind == kKindRlogin) ev |= platform::kFdUrgent;
    return ev;
}

void Unwatch(Connection& c) {
    if (c.watchId)
        if (auto* r = Registry(c)) r->Unwatch(c.watchId);
    c.watchId = 0;
}

void WatchLink(Connection& c) {
    Unwatch(c);
    auto* reg = Registry(c);
    int fd = c.socket ? c.socket->Fd() : c.pty ? c.pty->Fd() : c.serial ? c.serial->Fd() : -1;
    if (!reg || fd < 0) return;
    c.watchReading = true;
    c.watchId = reg->Watch(fd, WantedEvents(c), [&c](unsigned ready) {
        if ((ready & platform::kFdUrgent) && c.protocol && StateOf(c, c.linkKind) == kOpen) {
            ++c.protocolDepth;
            c.protocol->UrgentData(*c.io);
            --c.protocolDepth;
        }
        if (ready & (platform::kFdRead | platform::kFdHangup)) ReceiveNow(c);
    });
}

void SetReading(Connection& c, bool on) {
    if (c.watchReading == on) return;
    c.watchReading = on;
    if (c.watchId)
        if (auto* r = Registry(c)) r->SetEvents(c.watchId, WantedEvents(c));
}

// --- closing and line drops ------------------------------------------------

}  // namespace

void CloseLink(Connection& c) {
    if (c.protocol && c.io && StateOf(c, c.linkKind) == kOpen) c.protocol->Close(*c.io);
    Unwatch(c);
    c.protocol.reset();
    if (c.socket) c.socket->Close();
    c.socket.reset();
    if (c.pty) {
        c.pty->Close();
        c.localExitStatus = c.pty->ExitStatus();
    }
    c.pty.reset();
    if (c.serial) {
        c.serial->SetDtr(false);
        c.serial->Close();
    }
    c.serial.reset();
    if (c.linkKind != kKindNone && StateOf(c, c.linkKind) != kUnavailable) StateOf(c, c.linkKind) = kLoaded;
    c.dropPending = false;
}

namespace {

void ApplyLineDrop(Connection& c) {
    c.dropPending = false;
    uint8_t policy = c.settings.lineDropPolicy;
    CloseLink(c);
    Refresh(c);
    if (policy == kDropReconnect) {
        if (OpenConnection(c, true) == kOpened && c.hooks.armAutoLogin) c.hooks.armAutoLogin();
    } else if (policy == kDropQuit) {
        c.quitRequested = true;
        if (c.hooks.requestQuit) c.hooks.requestQuit();
    }
}

// A line drop found inside a protocol call waits until the call has
// returned: the protocol object must not go away under its own feet.
void LineDropped(Connection& c) {
    c.dropPending = true;
    SetReading(c, false);
}

void SettlePending(Connection& c) {
    if (c.dropPending && c.protocolDepth == 0 && !c.receiving) ApplyLineDrop(c);
}

// --- name lookup and connecting (the nested connect loop) -----------------

bool Cancelled(Connection& c) {
    if (!c.cancelOpen && (!c.hooks.cancelRequested || !c.hooks.cancelRequested())) return false;
    c.lastError = kErrCancelled;
    TraceNote(c, "USER CANCEL");
    return true;
}

// Resolves a name, pumping events meanwhile; false with the last error set.
bool Resolve(Connection& c, const std::string& host, int port, std::vector<SocketAddress>* out) {
    SocketAddress literal;
    if (c.network.ParseNumeric(host, &literal)) {
        literal.port = uint16_t(port);
        TraceNote(c, "inet_pton gives " + literal.Text());
        *out = {literal};
        return true;
    }
    Progress(c, "Resolving " + host);
    auto lookup = c.network.StartLookup(host, uint16_t(port));
    int watch = 0;
    auto* reg = Registry(c);
    if (reg && lookup->Fd() >= 0) watch = reg->Watch(lookup->Fd(), platform::kFdRead, [](unsigned) {});
    bool cancelled = false;
    while (!lookup->Done()) {
        if ((cancelled = Cancelled(c))) break;
        Wait(c, 50);
    }
    if (watch) reg->Unwatch(watch);
    if (cancelled) return false;
    if (lookup->Error() != 0 || lookup->Addresses().empty()) {
        int err = lookup->Error() ? lookup->Error() : ne::kNoData;
        c.lastError = err;
        TraceNote(c, "getaddrinfo (" + host + "): " + std::to_string(err));
        return false;
    }
    *out = lookup->Addresses();
    std::string list;
    for (auto& a : *out) list += (list.empty() ? "" : ", ") + a.Text();
    TraceNote(c, "getaddrinfo gives " + list);
    return true;
}

// Waits for a started connect; 0 or the error.
int AwaitConnect(Connection& c, platform::StreamSocket& s) {
    int watch = 0;
    auto* reg = Registry(c);
    if (reg && s.Fd() >= 0) watch = reg->Watch(s.Fd(), platform::kFdWrite, [](unsigned) {});
    int status;
    for (;;) {
        status = s.ConnectStatus();
        if (status != ne::kWouldBlock) break;
        if (Cancelled(c)) {
            status = kErrCancelled;
            break;
        }
        Wait(c, 50);
    }
    if (watch) reg->Unwatch(watch);
    return status;
}

// Rlogin binds a privileged source port: 1023 first, then downwards.
void BindRlogin(Connection& c, platform::StreamSocket& s, int from) {
    int err = 0;
    for (int port = from; port >= 0; --port) {
        err = s.Bind(port);
        if (err == 0) {
            TraceNote(c, "bind succeeded, port " + std::to_string(port));
            return;
        }
    }
    TraceNote(c, "bind: " + std::to_string(err));
}

// Connects to one address; true when connected. A socket that cannot be
// made at all sets *noSocket.
bool ConnectTo(Connection& c, const SocketAddress& to, const std::string& name, bool* noSocket) {
    int firstPort = 1023;
    for (;;) {
        int err = 0;
        auto s = c.network.CreateStreamSocket(to.family, &err);
        if (!s) {
            TraceNote(c, "socket: " + std::to_string(err));
            c.lastError = err;
            *noSocket = true;
            return false;
        }
        if (c.settings.kind == kKindRlogin) BindRlogin(c, *s, firstPort);
        Progress(c, "Connecting to " + name);
        TraceNote(c, name + ":" + std::to_string(to.port));
        int r = s->StartConnect(to);
        if (r == ne::kWouldBlock) r = AwaitConnect(c, *s);
        if (r == 0) {
            c.socket = std::move(s);
            return true;
        }
        if (c.settings.kind == kKindRlogin && (r == ne::kAddressInUse || r == ne::kAddressNotAvailable)) {
            // The privileged port is taken for this peer: re-bind lower.
            SocketAddress local;
            int port = s->LocalAddress(&local) == 0 ? local.port : 0;
            if (port > 1) {
                firstPort = port - 1;
                continue;
            }
            TraceNote(c, "re-bind: " + std::to_string(r));
        } else if (r != kErrCancelled) {
            TraceNote(c, "connect: " + std::to_string(r));
        }
        c.lastError = r;
        return false;
    }
}

// SOCKS 4: asks the server for the host; true when granted.
bool SocksNegotiate(Connection& c, const SocketAddress& target, const std::string& hostName) {
    Progress(c, "Connecting to " + hostName);
    std::vector<uint8_t> req = SocksConnectRequest(target);
    if (!SendRaw(c, req.data(), req.size())) {
        if (c.lastError == 0) c.lastError = ne::kConnectionReset;
        return false;
    }
    int watch = 0;
    auto* reg = Registry(c);
    if (reg && c.socket->Fd() >= 0) watch = reg->Watch(c.socket->Fd(), platform::kFdRead, [](unsigned) {});
    uint8_t reply[8];
    size_t have = 0;
    const uint64_t start = c.clock.MonotonicMillis();
    uint64_t partialSince = 0;
    bool ok = false;
    for (;;) {
        int err = 0;
        long n = c.socket->Receive(reply + have, sizeof reply - have, &err);
        if (n > 0) {
            have += size_t(n);
            partialSince = c.clock.MonotonicMillis();
        }
        uint64_t now = c.clock.MonotonicMillis();
        if (n < 0 && err != ne::kWouldBlock) {
            c.lastError = err;
            TraceNote(c, "recv error: " + std::to_string(err));
            break;
        }
        SocksReply parsed = ParseSocksReply(reply, have);
        if (parsed == SocksReply::Granted) {
            ok = true;
            break;
        }
        if (parsed == SocksReply::Refused) {
            TraceNote(c, "SOCKS server refused: " + std::to_string(reply[1]));
            c.lastError = kErrSocksRefused;
            break;
        }
        // A reply cut short by the server's close, or one that stops coming.
        if (n == 0 || (have > 0 && now - partialSince >= kSocksPartialMs)) {
            TraceNote(c, "recv error: i=" + std::to_string(have));
            c.lastError = kErrSocksShortReply;
            break;
        }
        if (now - start >= kSocksDeadlineMs) {
            ReportCommError(c, "SOCKS timeout", kErrorTitle);
            c.lastError = kErrSocksTimeout;
            break;
        }
        if (Cancelled(c)) break;
        Wait(c, 100);
    }
    if (watch) reg->Unwatch(watch);
    return ok;
}

int MapConnectError(int e) {
    switch (e) {
    case ne::kTimedOut:
    case kErrSocksTimeout: return kOpenTimeout;
    case ne::kConnectionRefused: return kOpenRefused;
    case kErrCancelled: return kOpenCancelled;
    case kErrSocksRefused: return kOpenSocksRefused;
    case kErrSocksShortReply: return kOpenSocksReceiveError;
    case ne::kHostNotFound:
    case ne::kNoData: return kOpenUnknownHost;
    default: return e > 9999 ? kOpenSocketError : kOpenUnknownHost;
    }
}

void TraceSocketOptions(Connection& c) {
    static const struct {
        platform::SocketOption option;
        const char* name;
    } rows[] = {{platform::SocketOption::ReceiveBuffer, "rcvbuf"},
                {platform::SocketOption::SendBuffer, "sndbuf"},
                {platform::SocketOption::NoDelay, "tcp_nodelay"},
                {platform::SocketOption::OobInline, "so_oobinline"}};
    for (auto& r : rows) {
        int v = 0;
        int err = c.socket->GetOption(r.option, &v);
        if (err) TraceNote(c, std::string("getsockopt(") + r.name + ") error: " + std::to_string(err));
        else TraceNote(c, std::string("getsockopt(") + r.name + "): " + std::to_string(v));
    }
}

}  // namespace

// Everything after the transport is connected, common to every kind.
int StartProtocol(Connection& c, uint8_t kind, const ProtocolStart& start) {
    c.linkKind = kind;
    StateOf(c, kind) = kOpen;
    c.lastError = 0;
    c.sendCheckPassed = false;
    TelnetReset(c.telnet);
    c.rloginFlowControl = true;
    c.ring = ReceiveRing{};
    c.protocol = c.factories[kind] ? c.factories[kind]() : nullptr;
    if (!c.protocol) {
        CloseLink(c);
        return kind == kKindSsh ? kOpenSshUnavailable : kOpenNoSupport;
    }
    WatchLink(c);
    ++c.protocolDepth;
    c.starting = true;
    int r = c.protocol->Start(*c.io, start);
    c.starting = false;
    --c.protocolDepth;
    if (r != 0 || c.dropPending) {
        CloseLink(c);
        Refresh(c);
        return r != 0 ? r : kOpenCannotConnect;
    }
    return kOpened;
}

namespace {

int OpenTcp(Connection& c, uint8_t kind) {
    const auto& s = c.settings;
    HostPort target = SplitHostPort(s.hostName, DefaultPort(kind));
    if (!target.valid) return kOpenUnknownHost;
    HostPort socks;
    if (!s.socksServer.empty()) {
        socks = SplitHostPort(s.socksServer, kSocksDefaultPort);
        if (!socks.valid) return kOpenUnknownHost;
    }
    StateOf(c, kind) = kOpening;
    std::vector<SocketAddress> hostAddrs, socksAddrs;
    bool ok = Resolve(c, target.host, target.port, &hostAddrs);
    if (ok && !socks.host.empty()) {
        // SOCKS 4 carries an IPv4 address only.
        std::erase_if(hostAddrs, [](const SocketAddress& a) { return a.family != 4; });
        if (hostAddrs.empty()) {
            TraceNote(c, "SOCKS 4 needs an IPv4 address for " + target.host);
            c.lastError = ne::kNoData;
            ok = false;
        } else {
            ok = Resolve(c, socks.host, socks.port, &socksAddrs);
        }
    }
    bool noSocket = false;
    if (ok) {
        ok = false;
        const auto& tries = socks.host.empty() ? hostAddrs : socksAddrs;
        const std::string& name = socks.host.empty() ? target.host : socks.host;
        for (const auto& a : tries) {
            if ((ok = ConnectTo(c, a, name, &noSocket)) || noSocket || c.lastError == kErrCancelled) break;
        }
    }
    if (ok && !socks.host.empty()) ok = SocksNegotiate(c, hostAddrs.front(), target.host);
    if (!ok) {
        CloseLink(c);
        StateOf(c, kind) = kLoaded;
        Refresh(c);
        return noSocket ? kOpenNoSocket : MapConnectError(c.lastError);
    }

    SocketAddress local;
    if (int err = c.socket->LocalAddress(&local)) {
        TraceNote(c, "getsockname: " + std::to_string(err));
    } else {
        c.localAddress = local.Text();
        TraceNote(c, "getsockname returns: " + c.localAddress + " port: " + std::to_string(local.port));
    }
    c.connectedHost = s.hostName;
    // Every write goes out at once: the option replies of a telnet start-up
    // (and keystrokes) are small, and holding one back for the host's
    // acknowledgement lets telnetd start the login before it has the
    // window size.
    if (int err = c.socket->SetOption(platform::SocketOption::NoDelay, 1))
        TraceNote(c, "setsockopt(tcp_nodelay) error: " + std::to_string(err));
    int r = StartProtocol(c, kind, ProtocolStart{target.host, target.port});
    if (r != 0) return r;
    if (kind != kKindRlogin)
        if (int err = c.socket->SetOption(platform::SocketOption::OobInline, 1))
            TraceNote(c, "setsockopt(so_oobinline) error: " + std::to_string(err));
    TraceSocketOptions(c);
    if (s.keepAlive) {
        int err = c.socket->SetOption(platform::SocketOption::KeepAlive, 1);
        TraceNote(c, err ? "setsockopt(so_keepalive) error: " + std::to_string(err) : "SO_KEEPALIVE is set");
    }
    return kOpened;
}

int OpenLocalProgram(Connection& c) {
    const auto& s = c.settings;
    if (!c.approvedLocalCommand || *c.approvedLocalCommand != s.localCommand) {
        TraceNote(c, "local program not started: the user did not choose \"" + s.localCommand + "\"");
        StateOf(c, kKindLocalProgram) = kLoaded;
        return kOpenCannotConnect;
    }
    platform::PtyRequest req;
    req.commandLine = s.localCommand;
    req.rows = c.rows;
    req.columns = c.columns;
    req.term = RloginTerminal(s.termName.substr(0, s.termName.find(s.listSeparator)), s.terminalType);
    req.erase = s.backspace;
    req.utf8 = s.utf8Text;
    std::string error;
    c.pty = c.startProgram ? c.startProgram(req, &error) : nullptr;
    if (!c.pty) {
        TraceNote(c, "local program: " + (error.empty() ? std::string("cannot start") : error));
        StateOf(c, kKindLocalProgram) = kLoaded;
        Refresh(c);
        return kOpenCannotConnect;
    }
    TraceNote(c, "local program started, pid " + std::to_string(c.pty->Pid()) + ": " +
                     (req.commandLine.empty() ? std::string("login shell") : req.commandLine));
    c.connectedHost = req.commandLine;
    return StartProtocol(c, kKindLocalProgram, ProtocolStart{req.commandLine, 0});
}

bool SendCheck(Connection& c) {
    if (c.sendCheckPassed) return true;
    if (c.linkKind == kKindTelnet) {
        TelnetSecurity* sec = c.hooks.telnetSecurity;
        if (c.settings.srpAuthentication == 2 && !(sec && sec->Accepted())) {
            if (c.dialogs) c.dialogs->Message(c.programTitle, "SRP authentication failed");
            return false;
        }
        if (c.settings.encryption == 2 && !(c.inputHook && c.outputHook)) {
            if (c.dialogs) c.dialogs->Message(c.programTitle, "Encryption failed");
            return false;
        }
        // The host may end encryption later: a Required setting is checked
        // at every send, or keystrokes would go out in clear.
        if (c.settings.encryption == 2 || c.settings.srpAuthentication == 2) return true;
    }
    c.sendCheckPassed = true;
    return true;
}

bool SendUser(Connection& c, const uint8_t* data, size_t n, UserSend how) {
    if (!IsConnected(c) || !c.protocol || !SendCheck(c)) return false;
    ++c.protocolDepth;
    bool ok;
    const bool delayed = how == UserSend::Buffer && c.settings.charDelay > 0 && c.linkKind != kKindTelnet &&
                         c.linkKind != kKindSsh;
    if (delayed) {
        ok = true;
        for (size_t i = 0; i < n && ok; ++i) {
            ok = c.protocol->SendUser(*c.io, data + i, 1, UserSend::Char);
            // 0.1 ms units; the wait is short, so a plain sleep serves.
            c.clock.SleepMillis(unsigned((c.settings.charDelay + 9) / 10));
        }
    } else {
        ok = c.protocol->SendUser(*c.io, data, n, how);
    }
    --c.protocolDepth;
    SettlePending(c);
    return ok;
}

void AppendTrace(Connection& c, std::string line, bool screenLine) {
    if (line.size() > 255) line.resize(255);
    if (c.commDebug && screenLine && c.screenEchoQueue.size() < 50) {
        c.screenEchoQueue.push_back(line.size() > 80 ? line.substr(0, 80) : line);
    }
    bool endsCrLf = line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0;
    if (!endsCrLf) line += "\r\n";
    c.traceText += line;
    if (c.traceText.size() > kTraceLimit) {
        size_t cut = c.traceText.find("\r\n", c.traceText.size() - kTraceLimit);
        c.traceText.erase(0, cut == std::string::npos ? c.traceText.size() - kTraceLimit : cut + 2);
    }
    if (c.traceWindowOpen) {
        if (c.hooks.appendTraceWindow) c.hooks.appendTraceWindow(line);
    } else if (c.settings.debugWindow) {
        ShowTraceWindow(c);
    }
}

}  // namespace

// --- construction ----------------------------------------------------------

Connection::Connection(platform::Network& network, platform::EventPump& pump, platform::Clock& clock,
                       platform::Dialogs* dialogs)
    : network(network), pump(pump), clock(clock), dialogs(dialogs), io(std::make_unique<ConnectionIo>(*this)) {
    factories[kKindTelnet] = [this] { return MakeTelnetProtocol(*this); };
    factories[kKindRlogin] = [this] { return MakeRloginProtocol(*this); };
    factories[kKindLocalProgram] = [this] { return MakeLocalProgramProtocol(*this); };
    factories[kKindSerial] = [this] { return MakeSerialProtocol(*this, false); };
    factories[kKindModem] = [this] { return MakeSerialProtocol(*this, true); };
    startProgram = platform::StartPtyProcess;
    openSerial = platform::OpenSerialPort;
    listSerialDevices = platform::SerialDevicesPresent;
}

Connection::~Connection() { CloseLink(*this); }

void ApproveLocalProgram(Connection& c, const std::string& commandLine) { c.approvedLocalCommand = commandLine; }

void SetProtocolFactory(Connection& c, uint8_t kind, ProtocolFactory factory) {
    if (kind < kKindCount) c.factories[kind] = std::move(factory);
}

// --- open and close ----------------------------------------------------------

int OpenConnection(Connection& c, bool fresh) {
    SyncIn(c);
    const uint8_t kind = c.settings.kind;
    if (kind == kKindNone || kind == 3 || kind >= kKindCount) return kOpened;
    if (!fresh) {
        // New line settings go to an open port without closing it.
        if (IsSerialKind(kind) && c.linkKind == kind && IsConnected(c)) {
            int r = ApplyLineSettings(c);
            SyncOut(c);
            return r;
        }
        return kOpened;
    }
    if (c.opening) {
        // The connect loop pumps events; an open asked for meanwhile waits
        // for the user to cancel the first.
        TraceNote(c, "an open is already running");
        return kOpenCannotConnect;
    }
    if (c.linkKind != kKindNone) CloseLink(c);
    c.linkKind = kKindNone;
    c.localAddress.clear();
    c.openFailure.clear();
    c.localExitStatus = -1;
    uint8_t& state = StateOf(c, kind);
    if (state == kNotLoaded) {
        // Sockets, pseudo-terminals and serial lines are always there; the
        // PicLan library is not built here.
        bool supported = IsTcpKind(kind) || IsSerialKind(kind) || kind == kKindLocalProgram;
        state = supported ? kLoaded : kUnavailable;
        if (kind == kKindPicLan) TraceNote(c, "PicLan network library (PLAN32.DLL) is not available");
        else if (!supported) TraceNote(c, "connection kind " + std::to_string(kind) + ": support not available");
    }
    if (state == kOpen || state == kOpening) state = kLoaded;
    if (state != kLoaded) return kOpenNoSupport;
    c.opening = true;
    c.cancelOpen = false;
    int r = kind == kKindLocalProgram ? OpenLocalProgram(c)
            : kind == kKindSerial     ? OpenSerial(c)
            : kind == kKindModem      ? OpenModem(c)
                                      : OpenTcp(c, kind);
    // Connected, the status line shows the session, not the progress (a
    // failure keeps its reason there).
    if (IsTcpKind(kind) && r == 0) Progress(c, "");
    c.opening = false;
    c.cancelOpen = false;
    SyncOut(c);
    if (r == 0) {
        const uint64_t now = c.clock.MonotonicMillis();
        c.openedMillis = now;
        c.nextPeriodicReceive = now + 1000;
        c.nextStayalive = now + 1000;
        Refresh(c);
    }
    return r;
}

void CloseConnection(Connection& c) {
    if (c.opening) {
        c.cancelOpen = true;
        return;
    }
    if (c.linkKind == kKindNone) return;
    CloseLink(c);
    c.linkKind = kKindNone;
    Refresh(c);
}

void ShutdownConnections(Connection& c) { CloseConnection(c); }

bool IsConnected(const Connection& c) {
    return c.linkKind != kKindNone && c.kindState[c.linkKind] == kOpen && !c.dropPending;
}

// --- receiving -------------------------------------------------------------

void ReceiveNow(Connection& c) {
    if (c.receiving || c.starting || !c.protocol || StateOf(c, c.linkKind) != kOpen || c.dropPending) return;
    c.ring.full = false;
    size_t stretch = c.ring.FreeStretch();
    if (stretch == 0) {
        c.ring.full = true;
        SetReading(c, false);
        return;
    }
    SetReading(c, true);
    c.receiving = true;
    ++c.protocolDepth;
    Received r = c.protocol->Receive(*c.io, c.ring.WritePtr(), stretch);
    --c.protocolDepth;
    c.receiving = false;
    c.ring.Commit(r.count);
    if (r.count > 0) c.lastInputMillis = c.clock.MonotonicMillis();
    if (r.holdsMore) c.ring.full = true;
    SyncOut(c);
    if (r.closed) {
        if (c.linkKind == kKindLocalProgram) TraceNote(c, "local program ended");
        else if (c.serial) TraceNote(c, "serial line hung up");
        else TraceNote(c, "WINSOCK recv returned 0, Error = 0");
        LineDropped(c);
    } else if (r.error && (c.linkKind == kKindLocalProgram || c.serial)) {
        TraceNote(c, "read error: " + std::to_string(c.lastError));
        LineDropped(c);
    }
    SettlePending(c);
}

bool HasInput(Connection& c, size_t n) {
    if (c.inHasInput) return false;
    if (c.ring.Unread() > n) return true;
    c.inHasInput = true;
    // A watched link receives through its events; an empty ring still tries
    // once (a non-blocking read), so a reader draining a flood does not
    // wait for the next turn of the pump.
    if (!c.watchId || c.ring.full || c.ring.Empty()) ReceiveNow(c);
    c.inHasInput = false;
    return c.ring.Unread() > n;
}

size_t InputCount(Connection& c) {
    ReceiveNow(c);
    return c.ring.Unread();
}

int ReadInputByte(Connection& c, bool strip7, bool skipNul) {
    FlushScreenEcho(c);
    if (c.ring.Empty() || c.ring.full) ReceiveNow(c);
    while (!c.ring.Empty()) {
        uint8_t b = c.ring.Take();
        if (skipNul && b == 0) continue;
        return strip7 ? (b & 0x7F) : b;
    }
    return kNoInput;
}

size_t ReadInputBlock(Connection& c, uint8_t* dest, size_t max, uint8_t low, uint8_t high) {
    FlushScreenEcho(c);
    HasInput(c, 0);
    size_t run = std::min(c.ring.ReadableRun(), max);
    size_t n = 0;
    const uint8_t* p = c.ring.data + c.ring.read;
    while (n < run && p[n] >= low && p[n] <= high) ++n;
    std::copy_n(p, n, dest);
    c.ring.Consume(n);
    return n;
}

std::pair<const uint8_t*, size_t> PeekInput(Connection& c) {
    FlushScreenEcho(c);
    HasInput(c, 0);
    return {c.ring.data + c.ring.read, c.ring.ReadableRun()};
}

void ConsumeInput(Connection& c, size_t n) {
    c.ring.Consume(n);
    if (!c.ring.full || !c.watchId) return;
    SetReading(c, true);
    if (auto* r = Registry(c)) r->MarkReady(c.watchId, platform::kFdRead);
}

void FlushInput(Connection& c) { c.ring.Flush(); }

void StripInputParity(Connection& c) {
    for (uint32_t i = c.ring.read; i != c.ring.write; i = (i + 1) & ReceiveRing::kMask) c.ring.data[i] &= 0x7F;
}

// --- sending -----------------------------------------------------------------

bool SendRaw(Connection& c, const uint8_t* data, size_t n) {
    if (!c.socket && !c.pty && !c.serial) return false;
    const uint64_t start = c.clock.MonotonicMillis();
    std::vector<uint8_t> copy;
    if (c.outputHook) {
        copy.assign(data, data + n);
        c.outputHook(copy.data(), copy.size());
        data = copy.data();
    }
    size_t done = 0;
    while (done < n) {
        int err = 0;
        long r = c.socket ? c.socket->Send(data + done, n - done, &err)
                 : c.pty  ? c.pty->Write(data + done, n - done, &err)
                          : c.serial->Write(data + done, n - done, &err);
        if (r > 0) done += size_t(r);
        if (done >= n) break;
        if (c.clock.MonotonicMillis() - start > kSendTimeoutMs) {
            ReportCommError(c, "Timeout on Send", kErrorTitle);
            return false;
        }
        if (r < 0 && err != ne::kWouldBlock && err != ne::kInterrupted) {
            StoreError(c, err);
            if (c.linkKind == kKindLocalProgram || c.serial) LineDropped(c);
            return false;
        }
        // The other side is slow: keep input flowing while waiting for room.
        if (c.linkKind != kKindSsh) ReceiveNow(c);
        if (r <= 0) c.clock.SleepMillis(1);
    }
    return true;
}

bool SendChar(Connection& c, uint8_t byte) { return SendUser(c, &byte, 1, UserSend::Char); }

bool SendString(Connection& c, std::string_view s) {
    if (s.size() > 255) s = s.substr(0, 255);
    return SendUser(c, reinterpret_cast<const uint8_t*>(s.data()), s.size(), UserSend::String);
}

bool SendBuffer(Connection& c, const uint8_t* data, size_t n) { return SendUser(c, data, n, UserSend::Buffer); }

void SendBreak(Connection& c) {
    if (!IsConnected(c) || !c.protocol) return;
    ++c.protocolDepth;
    c.protocol->Break(*c.io);
    --c.protocolDepth;
    SettlePending(c);
}

bool BinaryTransmission(Connection& c, bool on) {
    if (!IsConnected(c) || !c.protocol) return false;
    ++c.protocolDepth;
    const bool agreed = c.protocol->BinaryTransmission(*c.io, on);
    --c.protocolDepth;
    SettlePending(c);
    return agreed;
}

void ResumeOutput(Connection& c) {
    if (c.serial && IsConnected(c)) c.serial->ResumeOutput();
}

// --- housekeeping ----------------------------------------------------------

int PollConnection(Connection& c) {
    SyncIn(c);
    SettlePending(c);
    const int e = c.lastError;
    const uint64_t now = c.clock.MonotonicMillis();
    if (c.announced && now >= c.announceEraseAt) {
        c.announced = false;
        for (int column : c.announcedColumns)
            if (c.hooks.announce) c.hooks.announce(column, "");
        c.announcedColumns.clear();
    }
    if (IsTcpKind(c.linkKind) && (e == ne::kConnectionAborted || e == ne::kConnectionReset ||
                                  e == ne::kNotConnected || e == ne::kShutdown)) {
        c.lastError = 0;
        ApplyLineDrop(c);
        return e;
    }
    c.lastError = 0;
    // A link that nothing watches receives here, once per turn of the loop.
    const bool due = now >= c.nextPeriodicReceive;
    if (IsConnected(c) && (due || !c.watchId)) {
        uint32_t before = c.ring.Unread();
        ReceiveNow(c);
        if (c.ring.Unread() != before) c.lastError = 0;
        if (due) c.nextPeriodicReceive = now + 1000;
    }
    const uint32_t interval = c.settings.stayaliveSeconds;
    if (IsConnected(c) && interval > 0 && now >= c.nextStayalive &&
        (c.linkKind == kKindTelnet || (c.linkKind == kKindSsh && !c.quitRequested))) {
        ++c.protocolDepth;
        c.protocol->Stayalive(*c.io);
        --c.protocolDepth;
        c.nextStayalive = now + uint64_t(interval) * 1000;
    }
    SettlePending(c);
    const bool lineError = IsSerialKind(c.linkKind) && e > 0 && e < 32;
    if (lineError && (e & platform::kLineOverrun) && !c.overrunWarned) {
        c.overrunWarned = true;
        if (c.dialogs)
            c.dialogs->Message(c.programTitle,
                               "You are experiencing OVERRUN errors on your serial port, resulting in a loss of "
                               "data. Try a lower speed, or hardware flow control on both ends.");
    }
    if (e != 0 && c.settings.statusLine) {
        if (lineError) {
            if (e & platform::kLineOverrun) Announce(c, 10, "OVERRUN");
            if (e & platform::kLineParity) Announce(c, 20, "PARITY");
            if (e & platform::kLineFrame) Announce(c, 30, "FRAMING");
        } else {
            std::string number = std::to_string(e);
            if (number.size() > 6) number.resize(6);
            Announce(c, "COMM ERROR " + number);
        }
    }
    return e;
}

uint64_t PollDueAt(const Connection& c, uint64_t unwatchedIntervalMs) {
    uint64_t due = ~uint64_t(0);
    if (c.announced) due = std::min(due, c.announceEraseAt);
    if (c.dropPending || c.lastError != 0) due = c.clock.MonotonicMillis();
    if (IsConnected(c)) {
        if (!c.watchId) due = std::min(due, c.clock.MonotonicMillis() + unwatchedIntervalMs);
        if (c.settings.stayaliveSeconds > 0 &&
            (c.linkKind == kKindTelnet || (c.linkKind == kKindSsh && !c.quitRequested)))
            due = std::min(due, c.nextStayalive);
    }
    return due;
}

void Announce(Connection& c, const std::string& text) { Announce(c, 10, text); }

void Announce(Connection& c, int column, const std::string& text) {
    if (!c.hooks.announce) return;
    c.hooks.announce(column, text);
    if (std::find(c.announcedColumns.begin(), c.announcedColumns.end(), column) == c.announcedColumns.end())
        c.announcedColumns.push_back(column);
    c.announced = true;
    c.announceEraseAt = c.clock.MonotonicMillis() + kAnnounceMs;
}

int PeekLastError(const Connection& c) { return c.lastError; }

int TakeLastError(Connection& c) {
    int e = c.lastError;
    c.lastError = 0;
    return e;
}

std::string LocalHostName(Connection& c) {
    if (!IsTcpKind(c.linkKind) || !c.socket) return "N/A";
    SocketAddress local;
    if (c.socket->LocalAddress(&local) != 0) return "N/A";
    std::string name = c.network.NameOf(local);
    return name.empty() ? "N/A" : name;
}

void NotifyWindowSize(Connection& c, int columns, int rows, int pixelWidth, int pixelHeight) {
    if (columns <= 0 || rows <= 0) return;
    c.columns = columns;
    c.rows = rows;
    c.pixelWidth = pixelWidth;
    c.pixelHeight = pixelHeight;
    if (!IsConnected(c) || !c.protocol) return;
    ++c.protocolDepth;
    c.protocol->WindowSize(*c.io, columns, rows);
    --c.protocolDepth;
    SettlePending(c);
}

// --- results -----------------------------------------------------------------

const char* OpenResultText(int code) {
    static const char* const texts[] = {
        nullptr,
        "Bad commport",
        "Bad IRQ",
        "Bad baud rate",
        "Comm port unavailable",
        "Insufficient memory",
        "Bad or missing communications DLL",
        "Socket unavailable",
        "Unknown host",
        "Can't connect",
        "IOCTL failed",
        "Connection timeout",
        "Can't resolve host name",
        "Connection cancelled by user",
        "SOCKS server refused connection",
        "SOCKS receive error",
        "Connection refused",
        "TCP/IP (WINSOCK) error ",
        "No phone number",
        "TAPI modem support not installed",
        "Invalid modem name",
        "Modem can't get line",
        "Modem can't make call",
        "Modem dial failed",
        "Modem call state error",
        "TAPI can't get names",
        "TAPI can't get line ID",
        "Bad comm parameter",
        "Modem got a busy signal",
        "Modem got no answer",
        "Modem got no dial tone",
        "SSH login failed",
        "SSH support unavailable",
    };
    static_assert(std::size(texts) == kOpenResultCount);
    if (code <= 0 || code >= int(std::size(texts))) return nullptr;
    return texts[code];
}

std::string ConnectErrorText(int code, int savedError) {
    const char* t = OpenResultText(code);
    if (!t) return "(Resource string error)";
    std::string s = t;
    if (code == kOpenSocketError) s += std::to_string(savedError);
    return s;
}

// --- trace -------------------------------------------------------------------

void TraceSent(Connection& c, std::string_view text) { AppendTrace(c, "[S:" + std::string(text) + "]", true); }

void TraceReceived(Connection& c, std::string_view text) {
    AppendTrace(c, "[R:" + std::string(text) + "]", true);
}

void TraceNote(Connection& c, std::string_view text) {
    AppendTrace(c, "[" + std::string(text) + "]", false);
    if (c.commDebug && c.screenEchoQueue.size() < 50)
        c.screenEchoQueue.push_back("[" + std::string(text.substr(0, 78)) + "]");
}

void ReportCommError(Connection& c, std::string_view text, std::string_view title) {
    if (c.commDebug && c.dialogs) c.dialogs->Message(title, text.substr(0, 80));
    TraceNote(c, std::string(title) + " " + std::string(text));
}

void ShowTraceWindow(Connection& c) {
    c.traceWindowOpen = true;
    if (c.hooks.showTraceWindow) c.hooks.showTraceWindow(kTraceWindowTitle, c.traceText);
}

void HideTraceWindow(Connection& c) {
    c.traceWindowOpen = false;
    if (c.hooks.hideTraceWindow) c.hooks.hideTraceWindow();
}

void TraceWindowClosed(Connection& c) {
    c.traceWindowOpen = false;
    c.settings.debugWindow = false;
    c.settingsChanged = true;
    SyncOut(c);
}

void FlushScreenEcho(Connection& c) {
    if (!c.commDebug || c.screenEchoQueue.empty() || !c.hooks.writeDebugLine) return;
    auto lines = std::move(c.screenEchoQueue);
    c.screenEchoQueue.clear();
    for (auto& l : lines) c.hooks.writeDebugLine("\r\n" + l);
}

}  // namespace qw::comm
