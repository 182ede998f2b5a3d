#include "comm/rlogin.h"

#include <cctype>

#include "comm/connection.h"
#include "platform/socket.h"

namespace qw::comm {

std::vector<uint8_t> RloginStartupString(const std::string& localUser, const std::string& remoteUser,
                                         const std::string& terminal) {
    std::vector<uint8_t> out{0};
    out.insert(out.end(), localUser.begin(), localUser.end());
    out.push_back(0);
    out.insert(out.end(), remoteUser.begin(), remoteUser.end());
    out.push_back(0);
    out.insert(out.end(), terminal.begin(), terminal.end());
    static const char speed[] = "/9600";
    out.insert(out.end(), speed, speed + 5);
    if (out.size() > 254) out.resize(254);
    out.push_back(0);
    return out;
}

std::string RloginTerminal(const std::string& termName, const std::string& terminalType) {
    if (!termName.empty()) return termName;
    if (terminalType == "SCOANSI") return "ansi";
    std::string t = terminalType;
    for (char& ch : t) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return t;
}

std::vector<uint8_t> RloginWindowMessage(int columns, int rows, int pw, int ph) {
    auto put = [](std::vector<uint8_t>& v, int x) {
        uint16_t u = uint16_t(x < 0 ? 0 : x > 65535 ? 65535 : x);
        v.push_back(uint8_t(u >> 8));
        v.push_back(uint8_t(u));
    };
    std::vector<uint8_t> out{0xFF, 0xFF, 's', 's'};
    put(out, rows);
    put(out, columns);
    put(out, pw);
    put(out, ph);
    return out;
}

namespace {

class RloginProtocol final : public ProtocolLayer {
public:
    explicit RloginProtocol(Connection& c) : c_(c) {}

    int Start(ProtocolIo& io, const ProtocolStart&) override {
        auto& s = c_.settings;
        std::string user = s.loginUser;
        std::string expanded = c_.hooks.expandVariables ? c_.hooks.expandVariables(user) : user;
        if (user.empty()) {
            std::optional<std::string> asked = c_.hooks.askUserName ? c_.hooks.askUserName() : std::nullopt;
            if (!asked || asked->empty()) {
                io.TraceNote("USER CANCEL");
                return kOpenCancelled;
            }
            s.loginUser = *asked;
            c_.settingsChanged = true;
            user = expanded = *asked;
        }
        std::vector<uint8_t> start = RloginStartupString(user, expanded, RloginTerminal(s.termName, s.terminalType));
        return io.SendWire(start.data(), start.size()) ? 0 : 9;
    }

    Received Receive(ProtocolIo& io, uint8_t* dest, size_t cap) override {
        Received r;
        if (discarding_ && !DiscardToMark(io)) return r;
        long n = io.ReadWire(dest, cap);
        if (n == ProtocolIo::kWireClosed) {
            r.closed = true;
        } else if (n == ProtocolIo::kWireError) {
            r.error = true;
        } else if (n > 0) {
            size_t start = 0;
            // The host's first byte, a NUL, says it has the start-up string.
            if (!gotFirst_) {
                gotFirst_ = true;
                if (dest[0] == 0) start = 1;
            }
            if (start) std::copy(dest + start, dest + n, dest);
            r.count = size_t(n) - start;
        }
        return r;
    }

    bool SendUser(ProtocolIo& io, const uint8_t* data, size_t n, UserSend) override { return io.SendWire(data, n); }

    void WindowSize(ProtocolIo& io, int columns, int rows) override {
        if (windowAsked_ && c_.settings.sendWindowSize) SendWindow(io, columns, rows);
    }

    void UrgentData(ProtocolIo& io) override {
        if (!c_.socket) return;
        uint8_t buf[10];
        int err = 0;
        long n = c_.socket->ReceiveUrgent(buf, sizeof buf, &err);
        if (n <= 0) return;
        io.TraceReceived("OOB data: recv = " + std::to_string(n) + " data = " + std::to_string(buf[0]));
        for (long i = 0; i < n; ++i) {
            uint8_t b = buf[i];
            if (b & rlogin::kWindowRequest) {
                windowAsked_ = true;
                c_.telnet.naws = 2;
                SendWindow(io, io.Columns() > 0 ? io.Columns() : 80, io.Rows() > 0 ? io.Rows() : 24);
            }
            if (b & rlogin::kFlushOutput) {
                // Output the host wrote before the mark is to be thrown away.
                c_.ring.Flush();
                discarding_ = true;
                DiscardToMark(io);
            }
            if (b & rlogin::kRawMode) c_.rloginFlowControl = false;
            if (b & rlogin::kCookedMode) c_.rloginFlowControl = true;
            uint8_t unknown = b & uint8_t(~(rlogin::kWindowRequest | rlogin::kFlushOutput | rlogin::kRawMode |
                                            rlogin::kCookedMode));
            if (unknown) io.TraceNote("Unknown OOB data: " + std::to_string(b));
        }
    }

private:
    void SendWindow(ProtocolIo& io, int columns, int rows) {
        std::vector<uint8_t> msg = RloginWindowMessage(columns, rows, io.PixelWidth(), io.PixelHeight());
        std::string trace = "NAWS";
        for (size_t i = 4; i < msg.size(); ++i) trace += " " + std::to_string(msg[i]);
        io.TraceSent(trace);
        io.SendWire(msg.data(), msg.size());
    }

    // Reads and drops in-band data up to the urgent mark; false while the
    // mark has not been reached yet.
    bool DiscardToMark(ProtocolIo& io) {
        uint8_t junk[100];
        for (;;) {
            bool atMark = false;
            if (!c_.socket || c_.socket->AtUrgentMark(&atMark) != 0 || atMark) {
                discarding_ = false;
                return true;
            }
            long n = io.ReadWire(junk, sizeof junk);
            if (n == 0) return false;  // nothing yet: go on at the next receive
            if (n < 0) {
                discarding_ = false;  // closed or failed: the next read reports it
                return true;
            }
        }
    }

    Connection& c_;
    bool gotFirst_ = false;
    bool windowAsked_ = false;
    bool discarding_ = false;
};

}  // namespace

bool RloginLocalFlowControl(const Connection& c) { return c.rloginFlowControl; }

std::unique_ptr<ProtocolLayer> MakeRloginProtocol(Connection& c) { return std::make_unique<RloginProtocol>(c); }

}  // namespace qw::comm
