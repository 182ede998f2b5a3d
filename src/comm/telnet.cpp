#include "comm/telnet.h"

#include <string>

#include "comm/connection.h"
#include "comm/telnet_options.h"
#include "platform/clock.h"
#include "platform/event_pump.h"

namespace qw::comm {

using namespace telnet;

void TelnetReset(TelnetState& t) {
    TelnetState fresh;
    // Authentication and encryption keep their values until the offers.
    fresh.auth = t.auth;
    fresh.encryptOurs = t.encryptOurs;
    fresh.encryptHost = t.encryptHost;
    t = std::move(fresh);
}

std::string TelnetOptionName(uint8_t o) {
    switch (o) {
    case 0: return "BINARY";
    case 1: return "ECHO";
    case 3: return "SGA";
    case 5: return "STATUS";
    case 18: return "LOGOUT";
    case 24: return "TERMTYP";
    case 31: return "NAWS";
    case 32: return "TSPEED";
    case 33: return "REMFLOW";
    case 34: return "LINEMODE";
    case 35: return "XLOCATN";
    case 36: return "ENVIRON";
    case 37: return "AUTH";
    case 38: return "ENCRYPT";
    case 39: return "NEW-ENV";
    default: return std::to_string(o);
    }
}

std::string TelnetCommandName(uint8_t c) {
    static const char* const names[] = {"SE", "NOP", "DM", "BREAK", "IP", "AO", "AYT", "EC",
                                        "EL", "GA", "SB", "WILLTEL", "WONTTEL", "DOTEL", "DONTTEL", "IAC"};
    return c >= 240 ? names[c - 240] : std::to_string(c);
}

std::string TerminalTypeList(const std::string& termName, const std::string& terminalType, bool oldStyle,
                             char sep) {
    if (!termName.empty()) return termName;
    if (terminalType != "SCOANSI") return terminalType;
    if (oldStyle) return "ANSI";
    return std::string("SCOANSI") + sep + "ANSI";
}

std::string NextTerminalType(const std::string& list, char sep, int32_t& index) {
    size_t pos = 0;
    for (int32_t i = 0; i < index; ++i) {
        size_t s = list.find(sep, pos);
        if (s == std::string::npos) {
            index = -1;
            break;
        }
        pos = s + 1;
    }
    size_t end = list.find(sep, pos);
    std::string name = list.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    ++index;
    return name;
}

namespace {

void AppendEscaped(std::vector<uint8_t>& out, uint8_t b) {
    out.push_back(b);
    if (b == kIac) out.push_back(kIac);
}

std::string SubcommandName(uint8_t option, uint8_t b) {
    static const char* const auth[] = {"IS", "SEND", "REPLY", "NAME"};
    static const char* const enc[] = {"IS", "SUPPORT", "REPLY", "START", "END", "REQUEST-START", "REQUEST-END",
                                      "ENC-KEYID", "DEC-KEYID"};
    if (option == kOptAuth && b < 4) return auth[b];
    if (option == kOptEncrypt && b < 9) return enc[b];
    return std::to_string(b);
}

// Environment names and values: IAC doubled, the protocol's own codes
// (VAR, VALUE, ESC, USERVAR) escaped with ESC.
void AppendEnvText(std::vector<uint8_t>& out, const std::string& text) {
    for (unsigned char ch : text) {
        if (ch <= 3) out.push_back(2);
        AppendEscaped(out, ch);
    }
}

bool Send(ProtocolIo& io, const std::vector<uint8_t>& bytes) { return io.SendWire(bytes.data(), bytes.size()); }

std::string Expand(Connection& c, const std::string& s) {
    return c.hooks.expandVariables ? c.hooks.expandVariables(s) : s;
}

void SendOptionNoted(Connection& c, ProtocolIo& io, uint8_t cmd, uint8_t opt) {
    if (!SendTelnetOption(c, io, cmd, opt)) c.lastError = kErrNegotiationSend;
}

void SendTerminalType(Connection& c, ProtocolIo& io) {
    const auto& s = c.settings;
    std::string list = TerminalTypeList(s.termName, s.terminalType, s.oldStyleScoansi, s.listSeparator);
    std::string name = NextTerminalType(list, s.listSeparator, c.telnet.ttypeIndex);
    io.TraceSent("IAC SB TERMTYP 0 " + name + " IAC SE");
    Send(io, TerminalTypeReply(name));
}

void SendEnvironment(Connection& c, ProtocolIo& io, uint8_t option) {
    const bool newFormat = option == kOptNewEnviron;
    std::vector<uint8_t> out{kIac, kSb, option, 0};
    io.TraceSent("IAC SB " + TelnetOptionName(option) + " 0 ");
    const std::string& env = c.settings.environment;
    size_t pos = 0;
    while (pos <= env.size()) {
        size_t end = env.find(c.settings.listSeparator, pos);
        if (end == std::string::npos) end = env.size();
        std::string entry = env.substr(pos, end - pos);
        pos = end + 1;
        size_t eq = entry.find('=');
        if (eq == std::string::npos) continue;
        std::string name = entry.substr(0, eq);
        std::string written = entry.substr(eq + 1);
        out.push_back(newFormat ? 0 : 1);
        AppendEnvText(out, name);
        out.push_back(newFormat ? 1 : 0);
        AppendEnvText(out, Expand(c, written));
        // The trace shows the value as written: a variable in it may stand
        // for the password.
        io.TraceSent(newFormat ? " 0 " + name + " 1 " + written : " 1 " + name + " 0 " + written);
    }
    out.push_back(kIac);
    out.push_back(kSe);
    io.TraceSent("IAC SE");
    Send(io, out);
}

void SendSize(ProtocolIo& io, int columns, int rows) {
    std::vector<uint8_t> msg = NawsMessage(columns, rows);
    std::string trace = "IAC SB NAWS ";
    for (size_t i = 3; i + 2 < msg.size(); ++i) trace += std::to_string(msg[i]) + " ";
    io.TraceSent(trace + "IAC SE");
    Send(io, msg);
}

bool SecurityOn(Connection& c) { return c.hooks.telnetSecurity != nullptr; }

void OnVerb(Connection& c, ProtocolIo& io, uint8_t verb, uint8_t opt) {
    TelnetState& t = c.telnet;
    const auto& s = c.settings;
    io.TraceReceived("IAC " + TelnetCommandName(verb) + " " + TelnetOptionName(opt));
    switch (verb) {
    case kWill:
        switch (opt) {
        case kOptBinary:
            t.hostBinary = true;
            if (!t.binaryRequested) {
                t.binaryRequested = true;
                SendTelnetOption(c, io, kDo, kOptBinary);
            }
            break;
        case kOptEcho:
            if (!t.echoRequested) {
                t.echoRequested = true;
                SendTelnetOption(c, io, kDo, kOptEcho);
            }
            c.settings.fullDuplex = true;
            c.settingsChanged = true;
            break;
        case kOptSga:
            if (!t.sgaRequested) {
                t.sgaRequested = true;
                SendOptionNoted(c, io, kDo, kOptSga);
            }
            break;
        case kOptEncrypt:
            if (s.encryption != 0 && SecurityOn(c)) {
                if (t.encryptHost == 0) SendTelnetOption(c, io, kDo, kOptEncrypt);
                t.encryptHost = 2;
                c.hooks.telnetSecurity->EncryptSendSupport(io);
            } else {
                SendTelnetOption(c, io, kDont, kOptEncrypt);
            }
            break;
        default: SendOptionNoted(c, io, kDont, opt);
        }
        break;
    case kWont:
        if (opt == kOptEcho && t.echoRequested) {
            t.echoRequested = false;
            SendTelnetOption(c, io, kDont, kOptEcho);
            c.settings.fullDuplex = false;
            c.settingsChanged = true;
        } else if (opt == kOptBinary) {
            t.hostBinary = false;
        }
        break;
    case kDo:
        switch (opt) {
        case kOptTtype:
            if (!t.ttypeAgreed) {
                t.ttypeAgreed = true;
                t.ttypeIndex = 0;
                SendTelnetOption(c, io, kWill, kOptTtype);
            }
            break;
        case kOptNaws:
            if (!s.sendWindowSize) {
                SendTelnetOption(c, io, kWont, kOptNaws);
            } else if (t.naws == 0) {
                t.naws = 2;
                SendTelnetOption(c, io, kWill, kOptNaws);
                SendSize(io, io.Columns(), io.Rows());
            } else if (t.naws == 1) {
                t.naws = 2;
                SendSize(io, io.Columns(), io.Rows());
            }
            break;
        case kOptEnviron:
            if (t.newEnvironOffered) {
                SendTelnetOption(c, io, kWont, kOptEnviron);
            } else if (!t.environOffered) {
                t.environOffered = true;
                SendTelnetOption(c, io, kWill, kOptEnviron);
            }
            break;
        case kOptAuth:
            // Without a security module there is nothing to authenticate with.
            if (!SecurityOn(c)) {
                SendTelnetOption(c, io, kWont, kOptAuth);
            } else {
                if (t.auth == 0) SendTelnetOption(c, io, kWill, kOptAuth);
                t.auth = 2;
            }
            break;
        case kOptEncrypt:
            if (s.encryption != 0 && SecurityOn(c)) {
                if (t.encryptOurs == 0) SendTelnetOption(c, io, kWill, kOptEncrypt);
                t.encryptOurs = 2;
            } else {
                SendTelnetOption(c, io, kWont, kOptEncrypt);
            }
            break;
        case kOptNewEnviron:
            if (!t.newEnvironOffered) {
                t.newEnvironOffered = true;
                SendTelnetOption(c, io, kWill, kOptNewEnviron);
            }
            break;
        case kOptBinary:
            // Only a transfer asks for it: offered by the host, it is refused
            // so that typed CRs keep their NUL.
            if (t.binaryOurs == 1) t.binaryOurs = 2;
            else if (t.binaryOurs == 0) SendTelnetOption(c, io, kWont, kOptBinary);
            break;
        default: SendTelnetOption(c, io, kWont, opt);
        }
        break;
    case kDont:
        switch (opt) {
        case kOptBinary:
            if (t.binaryOurs == 2) SendTelnetOption(c, io, kWont, kOptBinary);
            t.binaryOurs = 0;
            break;
        case kOptTtype:
            if (t.ttypeAgreed) {
                t.ttypeAgreed = false;
                SendTelnetOption(c, io, kWont, kOptTtype);
            }
            break;
        case kOptNaws:
            if (t.naws == 2) SendTelnetOption(c, io, kWont, kOptNaws);
            t.naws = 0;
            break;
        case kOptEnviron:
            if (t.environOffered) {
                t.environOffered = false;
                SendTelnetOption(c, io, kWont, kOptEnviron);
            }
            break;
        case kOptAuth:
            if (t.auth == 2) SendTelnetOption(c, io, kWont, kOptAuth);
            t.auth = 0;
            break;
        case kOptEncrypt:
            if (t.encryptOurs == 2) SendTelnetOption(c, io, kWont, kOptEncrypt);
            t.encryptOurs = 0;
            break;
        case kOptNewEnviron:
            if (t.newEnvironOffered) {
                t.newEnvironOffered = false;
                SendTelnetOption(c, io, kWont, kOptNewEnviron);
            }
            if (!t.environOffered) {
                t.environOffered = true;
                SendTelnetOption(c, io, kWill, kOptEnviron);
            }
            break;
        default: break;
        }
        break;
    }
}

void OnSubnegotiation(Connection& c, ProtocolIo& io) {
    TelnetState& t = c.telnet;
    const uint8_t opt = t.sbOption;
    std::string trace = "IAC SB " + TelnetOptionName(opt);
    for (size_t i = 0; i < t.sb.size(); ++i)
        trace += " " + (i == 0 ? SubcommandName(opt, t.sb[0]) : std::to_string(t.sb[i]));
    io.TraceReceived(trace + " IAC SE");
    TelnetSecurity* sec = c.hooks.telnetSecurity;
    switch (opt) {
    case kOptTtype: SendTerminalType(c, io); break;
    case kOptEnviron:
    case kOptNewEnviron: SendEnvironment(c, io, opt); break;
    case kOptAuth:
        if (!sec || t.sb.empty()) break;
        if (t.sb[0] == 1) {
            if (sec->AuthSend(io, t.sb.data(), t.sb.size()) && c.hooks.disarmAutoLogin) c.hooks.disarmAutoLogin();
        } else if (t.sb[0] == 2) {
            sec->AuthReply(io, t.sb.data(), t.sb.size());
            if (c.hooks.refreshStatus) c.hooks.refreshStatus();
        }
        break;
    case kOptEncrypt:
        if (sec) sec->EncryptSubnegotiation(io, t.sb.data(), t.sb.size());
        break;
    default: break;
    }
}

class TelnetProtocol final : public ProtocolLayer {
public:
    explicit TelnetProtocol(Connection& c) : c_(c) {}

    int Start(ProtocolIo& io, const ProtocolStart&) override {
        if (c_.hooks.telnetSecurity) c_.hooks.telnetSecurity->EncryptInit(io);
        if (c_.settings.negotiateAtConnect) TelnetOpeningOffers(c_, io);
        return 0;
    }

    Received Receive(ProtocolIo& io, uint8_t* dest, size_t cap) override {
        Received r;
        long n = io.ReadWire(dest, cap);
        if (n == ProtocolIo::kWireClosed) r.closed = true;
        else if (n == ProtocolIo::kWireError) r.error = true;
        else if (n > 0) r.count = TelnetFilter(c_, io, dest, size_t(n));
        return r;
    }

    bool SendUser(ProtocolIo& io, const uint8_t* data, size_t n, UserSend how) override {
        // In binary a CR is a byte like any other: a NUL after it would be data.
        const bool binary = c_.telnet.binaryOurs == 2;
        if (how == UserSend::Char) {
            uint8_t two[2] = {data[0], data[0] == kIac ? kIac : uint8_t(0)};
            if (data[0] == kIac || (data[0] == '\r' && !binary)) return io.SendWire(two, 2);
            return io.SendWire(data, 1);
        }
        bool hasIac = false;
        for (size_t i = 0; i < n; ++i) hasIac |= data[i] == kIac;
        if (how == UserSend::String && !hasIac) {
            if (n == 0 || data[n - 1] != '\r' || c_.settings.telnetBareCr || binary) return io.SendWire(data, n);
            std::vector<uint8_t> out(data, data + n);
            out.push_back(0);
            return io.SendWire(out.data(), out.size());
        }
        // A buffer: every 255 is doubled, and (but in binary) every CR becomes CR NUL.
        std::vector<uint8_t> out;
        out.reserve(n + 8);
        for (size_t i = 0; i < n; ++i) {
            out.push_back(data[i]);
            if (data[i] == kIac) out.push_back(kIac);
            else if (data[i] == '\r' && !binary) out.push_back(0);
        }
        return io.SendWire(out.data(), out.size());
    }

    bool BinaryTransmission(ProtocolIo& io, bool on) override {
        uint8_t& ours = c_.telnet.binaryOurs;
        if (on) {
            if (ours == 0) {
                ours = 1;
                SendTelnetOption(c_, io, kWill, kOptBinary);
            }
            return ours == 2;
        }
        if (ours != 0) SendTelnetOption(c_, io, kWont, kOptBinary);
        ours = 0;
        return true;
    }

    void WindowSize(ProtocolIo& io, int columns, int rows) override { TelnetWindowSize(c_, io, columns, rows); }

    void Close(ProtocolIo& io) override {
        if (c_.hooks.telnetSecurity) c_.hooks.telnetSecurity->Close(io);
    }

    void Stayalive(ProtocolIo& io) override {
        const uint8_t nop[2] = {kIac, kNop};
        io.SendWire(nop, 2);
    }

    bool Break(ProtocolIo& io) override {
        const uint8_t brk[2] = {kIac, kBreak};
        if (io.SendWire(brk, 2)) return true;
        io.SetLastError(kErrNegotiationSend);
        return false;
    }

private:
    Connection& c_;
};

}  // namespace

std::function<void()> TelnetBinaryData(Connection& c, int waitMs) {
    if (c.telnet.binaryOurs == 2 || !IsConnected(c)) return {};
    BinaryTransmission(c, true);
    // Until the host's DO comes our data stay NVT (CR NUL); a host slower than
    // the wait gets the first of them so, and the rest bare once it answers.
    const uint64_t until = c.clock.MonotonicMillis() + uint64_t(waitMs);
    while (c.telnet.binaryOurs == 1 && IsConnected(c) && c.clock.MonotonicMillis() < until) {
        c.pump.WaitForEvents(20);
        c.pump.PumpPending();
        PollConnection(c);
    }
    return [&c] {
        if (c.telnet.binaryOurs != 0) BinaryTransmission(c, false);
    };
}

std::vector<uint8_t> TerminalTypeReply(const std::string& name) {
    std::vector<uint8_t> out{kIac, kSb, kOptTtype, 0};
    for (unsigned char ch : name) AppendEscaped(out, ch);
    out.push_back(kIac);
    out.push_back(kSe);
    return out;
}

std::vector<uint8_t> NawsMessage(int columns, int rows) {
    auto clamp = [](int v) { return uint16_t(v < 0 ? 0 : v > 65535 ? 65535 : v); };
    uint16_t w = clamp(columns), h = clamp(rows);
    std::vector<uint8_t> out{kIac, kSb, kOptNaws};
    AppendEscaped(out, uint8_t(w >> 8));
    AppendEscaped(out, uint8_t(w));
    AppendEscaped(out, uint8_t(h >> 8));
    AppendEscaped(out, uint8_t(h));
    out.push_back(kIac);
    out.push_back(kSe);
    return out;
}

bool SendTelnetOption(Connection&, ProtocolIo& io, uint8_t command, uint8_t option) {
    io.TraceSent("IAC " + TelnetCommandName(command) + " " + TelnetOptionName(option));
    const uint8_t bytes[3] = {kIac, command, option};
    return io.SendWire(bytes, 3);
}

void TelnetOpeningOffers(Connection& c, ProtocolIo& io) {
    TelnetState& t = c.telnet;
    SendTelnetOption(c, io, kDo, kOptEcho);
    SendTelnetOption(c, io, kWill, kOptTtype);
    t.ttypeAgreed = true;
    if (c.settings.sendWindowSize) {
        SendTelnetOption(c, io, kWill, kOptNaws);
        t.naws = 1;
    }
    SendTelnetOption(c, io, kWill, kOptNewEnviron);
    t.newEnvironOffered = true;
    if (c.settings.requestBinary) {
        SendTelnetOption(c, io, kDo, kOptBinary);
        t.binaryRequested = true;
    }
    const bool secure = c.hooks.telnetSecurity != nullptr;
    if (c.settings.encryption != 0 && secure) {
        SendTelnetOption(c, io, kWill, kOptEncrypt);
        SendTelnetOption(c, io, kDo, kOptEncrypt);
        t.encryptOurs = t.encryptHost = 1;
    } else {
        t.encryptOurs = t.encryptHost = 0;
    }
    if (c.settings.srpAuthentication != 0 && secure) {
        SendTelnetOption(c, io, kWill, kOptAuth);
        t.auth = 1;
    } else {
        t.auth = 0;
    }
}

void TelnetWindowSize(Connection& c, ProtocolIo& io, int columns, int rows) {
    if (c.telnet.naws != 2 || !c.settings.sendWindowSize) return;
    SendSize(io, columns, rows);
}

namespace {

// One received byte (already through the input hook); data goes to buf[out++].
void Step(Connection& c, ProtocolIo& io, uint8_t b, uint8_t* buf, size_t& out) {
    TelnetState& t = c.telnet;
    switch (t.phase) {
    case TelnetState::kData:
        if (b == kIac) {
            t.phase = TelnetState::kIac;
            return;
        }
        // CR NUL is a bare CR: the NUL is not data (unless the host sends binary).
        if (b == 0 && t.lastWasCr && !t.hostBinary) {
            t.lastWasCr = false;
            return;
        }
        t.lastWasCr = b == '\r';
        buf[out++] = b;
        return;
    case TelnetState::kIac:
        t.phase = TelnetState::kData;
        if (b == kIac) {
            t.lastWasCr = false;
            buf[out++] = kIac;
        } else if (b >= kWill || b == kOptTimingMark) {
            t.verb = b;
            t.phase = TelnetState::kOption;
        } else if (b == kSb) {
            t.phase = TelnetState::kSbOption;
        } else if (b >= kSe) {
            io.TraceReceived("IAC " + TelnetCommandName(b));
        } else {
            io.TraceReceived("IAC " + std::to_string(b));
        }
        return;
    case TelnetState::kOption:
        t.phase = TelnetState::kData;
        if (t.verb == kOptTimingMark) io.TraceReceived("IAC 6 " + TelnetOptionName(b));
        else OnVerb(c, io, t.verb, b);
        return;
    case TelnetState::kSbOption:
        t.sbOption = b;
        t.sb.clear();
        t.sbOverflow = false;
        t.phase = TelnetState::kSbData;
        return;
    case TelnetState::kSbData:
        if (b == kIac) {
            t.phase = TelnetState::kSbIac;
        } else if (t.sb.size() < kMaxSubnegotiation) {
            t.sb.push_back(b);
        } else if (!t.sbOverflow) {
            t.sbOverflow = true;
            io.TraceReceived("iac-string overflow");
        }
        return;
    case TelnetState::kSbIac:
        if (b != kSe) {
            // Only IAC SE ends a subnegotiation: IAC IAC is an escaped 255,
            // and an IAC before any other byte is kept as data with it, so a
            // key or IV that holds those bytes cannot cut the exchange short.
            t.phase = TelnetState::kSbData;
            if (b != kIac && t.sb.size() < kMaxSubnegotiation) t.sb.push_back(kIac);
            if (t.sb.size() < kMaxSubnegotiation) t.sb.push_back(b);
            return;
        }
        t.phase = TelnetState::kData;
        if (!t.sbOverflow) OnSubnegotiation(c, io);
        t.sb.clear();
        return;
    }
}

}  // namespace

size_t TelnetFilter(Connection& c, ProtocolIo& io, uint8_t* buf, size_t n) {
    size_t out = 0;
    for (size_t i = 0; i < n; ++i) Step(c, io, c.inputHook ? c.inputHook(buf[i]) : buf[i], buf, out);
    return out;
}

std::unique_ptr<ProtocolLayer> MakeTelnetProtocol(Connection& c) { return std::make_unique<TelnetProtocol>(c); }

}  // namespace qw::comm
