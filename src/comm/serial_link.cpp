#include "comm/serial_link.h"

#include <cstring>

#include "comm/link_internal.h"
#include "comm/serial_line.h"
#include "comm/telnet.h"
#include "platform/clock.h"
#include "platform/serial.h"

namespace qw::comm {
namespace {

constexpr unsigned kBreakMillis = 300;

// The dialer's view of the open link: bytes go out raw and come back
// through the receive ring, with events flowing while it waits.
class LinkDialIo final : public DialIo {
public:
    explicit LinkDialIo(Connection& c) : c_(c) {
        if (c_.hooks.dialStarting) c_.hooks.dialStarting();
    }
    bool Send(const std::string& bytes) override {
        TraceSent(c_, bytes.substr(0, bytes.find('\r')));
        return SendRaw(c_, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    std::optional<uint8_t> ReadByte(int timeoutMs) override {
        const uint64_t end = c_.clock.MonotonicMillis() + uint64_t(timeoutMs > 0 ? timeoutMs : 0);
        for (;;) {
            int b = ReadInputByte(c_);
            if (b != kNoInput) return uint8_t(b);
            if (!IsConnected(c_) || c_.clock.MonotonicMillis() >= end) return std::nullopt;
            PassTime(20);
        }
    }
    bool Wait(int ms) override {
        const uint64_t end = c_.clock.MonotonicMillis() + uint64_t(ms > 0 ? ms : 0);
        while (c_.clock.MonotonicMillis() < end) {
            if (Aborted()) return false;
            PassTime(int(std::min<uint64_t>(50, end - c_.clock.MonotonicMillis())));
        }
        return !Aborted();
    }
    bool Aborted() override {
        if (c_.cancelOpen || (c_.hooks.cancelRequested && c_.hooks.cancelRequested()) ||
            (c_.hooks.dialAbortRequested && c_.hooks.dialAbortRequested())) {
            if (!cancelled_) TraceNote(c_, "USER CANCEL");
            cancelled_ = true;
        }
        return cancelled_;
    }
    void Show(const std::string& text) override {
        TraceReceived(c_, text.substr(0, text.find('\r')));
        if (c_.hooks.modemText) c_.hooks.modemText(text);
    }
    void Status(int column, const std::string& text) override {
        if (c_.hooks.announce) c_.hooks.announce(column, text);
    }
    void Trace(const std::string& text) override { TraceNote(c_, text); }

private:
    // Events flow for at most ms; a pump with nothing to wait for returns at
    // once, and the time must pass all the same.
    void PassTime(int ms) {
        const uint64_t before = c_.clock.MonotonicMillis();
        comm::Wait(c_, ms);
        if (c_.clock.MonotonicMillis() == before) c_.clock.SleepMillis(unsigned(ms));
    }

    Connection& c_;
    bool cancelled_ = false;
};

class SerialProtocol final : public ProtocolLayer {
public:
    SerialProtocol(Connection& c, bool modem) : c_(c), modem_(modem) {}

    int Start(ProtocolIo&, const ProtocolStart&) override { return 0; }

    Received Receive(ProtocolIo& io, uint8_t* dest, size_t cap) override { return ReceiveAsIs(io, dest, cap); }

    bool SendUser(ProtocolIo& io, const uint8_t* data, size_t n, UserSend) override { return io.SendWire(data, n); }

    bool Break(ProtocolIo&) override {
        if (!c_.serial) return false;
        c_.serial->SetBreak(true);
        c_.clock.SleepMillis(kBreakMillis);
        c_.serial->SetBreak(false);
        return true;
    }

    void Close(ProtocolIo&) override {
        // A modem that lost its carrier has hung up already.
        if (modem_ && callUp && !c_.dropPending) HangUpLink(c_);
    }

    bool callUp = false;

private:
    Connection& c_;
    bool modem_;
};

int MapOpenError(platform::SerialOpenError why, bool modem) {
    using E = platform::SerialOpenError;
    switch (why) {
    case E::kNotFound: case E::kNotSerial: return modem ? kOpenBadModemName : kOpenBadCommPort;
    case E::kAccessDenied: case E::kBusy: return modem ? kOpenModemNoLine : kOpenPortUnavailable;
    default: return kOpenBadCommParameter;
    }
}

// Opens the device and applies the line; 0 or an open result.
int OpenDevice(Connection& c, const std::string& path, bool modem) {
    if (!c.openSerial) return kOpenNoSupport;
    platform::SerialOpenError why{};
    int err = 0;
    c.serial = c.openSerial(path, &why, &err);
    TraceNote(c, "open(" + path + "): " + (c.serial ? std::string("ok") : std::strerror(err)));
    if (!c.serial) {
        c.lastError = err;
        return MapOpenError(why, modem);
    }
    int r = ApplyLineSettings(c);
    if (r != 0) {
        c.serial->Close();
        c.serial.reset();
    }
    return r;
}

int Finish(Connection& c, uint8_t kind, int r, const std::string& path) {
    if (r != 0) {
        StateOf(c, kind) = kLoaded;
        return r;
    }
    c.connectedHost = path;
    return StartProtocol(c, kind, ProtocolStart{path, 0});
}

}  // namespace

std::function<void()> UseBinaryLine(Connection& c) {
    if (c.linkKind == kKindTelnet) return TelnetBinaryData(c, 5000);
    ConnectionSettings& s = c.settings;
    const bool serial = s.kind == kKindSerial || s.kind == kKindModem;
    const bool binary = s.dataBits == 8 && (s.parity == 'n' || s.parity == 'N');
    if (!serial || !c.serial || !IsConnected(c) || binary) return {};
    const char parity = s.parity;
    const uint16_t dataBits = s.dataBits;
    s.parity = 'n';
    s.dataBits = 8;
    ApplyLineSettings(c);
    return [&c, parity, dataBits] {
        c.settings.parity = parity;
        c.settings.dataBits = dataBits;
        if (c.serial) ApplyLineSettings(c);
    };
}

int ApplyLineSettings(Connection& c) {
    const auto& s = c.settings;
    auto line = HostLine(s.parity, s.dataBits, s.stopBits, s.baud);
    if (!line) {
        TraceNote(c, "1.5 stop bits are not available on this system");
        return kOpenBadCommParameter;
    }
    // A modem's own port speed, when its configuration names one, stands in
    // for the serial setting and is not written back over it.
    const bool modemSpeed = s.kind == kKindModem && s.modem.portSpeed != 0;
    if (modemSpeed) line->baud = s.modem.portSpeed;
    int err = 0;
    platform::SerialLine got;
    if (!c.serial->Apply(*line, &err) || !c.serial->Current(&got)) {
        c.lastError = err;
        ReportCommError(c, "SetCommState: " + std::to_string(err), kErrorTitle);
        return kOpenBadCommParameter;
    }
    if (got.baud != line->baud) {
        // The driver rounded the rate: the setting takes what it accepted.
        TraceNote(c, "baud rate " + std::to_string(line->baud) + " gives " + std::to_string(got.baud));
        if (modemSpeed) return kOpenBadBaudRate;
        c.settings.baud = StoredBaud(got.baud);
        c.settingsChanged = true;
        return kOpenBadBaudRate;
    }
    return kOpened;
}

int OpenSerial(Connection& c) {
    const auto& s = c.settings;
    std::string path = DevicePath(s.hostName, c.ports);
    if (path.empty()) path = DevicePath(ComPortName(s.port), c.ports);
    if (path.empty()) return kOpenBadCommPort;
    return Finish(c, kKindSerial, OpenDevice(c, path, false), path);
}

int OpenModem(Connection& c) {
    const auto& s = c.settings;
    TraceNote(c, "OpenModem, modem = \"" + s.modemName + "\", number = \"" + s.dialNumber + "\"");
    if (s.dialNumber.empty()) return kOpenNoPhoneNumber;
    std::string name = s.modemName;
    if (name.empty()) {
        const auto modems =
            ListModems(c.ports, c.listSerialDevices ? c.listSerialDevices() : std::vector<std::string>{});
        if (modems.empty()) return kOpenModemNoNames;
        name = modems.front();
        TraceNote(c, "Using modem named \"" + name + "\"");
    }
    const std::string path = DevicePath(name, c.ports);
    if (path.empty()) return kOpenBadModemName;
    int r = Finish(c, kKindModem, OpenDevice(c, path, true), path);
    if (r != 0) return r;

    DialRequest req;
    req.number = s.dialNumber.substr(0, 60);
    req.waitTenths = s.dialWaitTenths;
    req.retries = s.dialRetries;
    req.echo = !s.receiveQuiet;
    DialOutcome out = DialOnLink(c, req);
    if (out.result == DialResult::kConnected) {
        TraceNote(c, "modem connected: " + out.lastLine);
        if (auto* p = dynamic_cast<SerialProtocol*>(c.protocol.get())) p->callUp = true;
        return kOpened;
    }
    TraceNote(c, "dialling failed: " + (out.message.empty() ? std::string("aborted") : out.message));
    c.openFailure = out.message;
    CloseLink(c);
    switch (out.result) {
    case DialResult::kAborted: return kOpenCancelled;
    case DialResult::kNotResponding: return kOpenModemCannotCall;
    default: break;
    }
    const std::string& l = out.lastLine;
    if (l == "BUSY" || l == "7") return kOpenModemBusy;
    if (l == "NO ANSWER" || l == "8") return kOpenModemNoAnswer;
    if (l == "NO DIALTONE" || l == "NO DIAL TONE" || l == "6") return kOpenModemNoDialTone;
    return kOpenModemDialFailed;
}

DialOutcome DialOnLink(Connection& c, const DialRequest& request) {
    if (!IsConnected(c) || !c.serial) {
        DialOutcome out;
        out.result = DialResult::kNotResponding;
        out.message = kModemNotResponding;
        return out;
    }
    LinkDialIo io(c);
    DialRequest req = request;
    req.init = c.settings.modem.init;
    req.dial = DialPrefix(c.settings.modem);
    return AtDial(io, req);
}

bool HangUpLink(Connection& c) {
    if (!c.serial) return false;
    LinkDialIo io(c);
    TraceNote(c, "hanging up");
    bool ok = AtHangUp(io);
    if (!ok) TraceNote(c, kModemNotResponding);
    return ok;
}

std::unique_ptr<ProtocolLayer> MakeSerialProtocol(Connection& c, bool modem) {
    return std::make_unique<SerialProtocol>(c, modem);
}

}  // namespace qw::comm
