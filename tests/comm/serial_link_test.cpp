// The serial and modem kinds of the connection layer on a fake port: what
// the port is told, errors, break, DTR, and AT dialling by a scripted modem.
#include "comm/serial_link.h"

#include <gtest/gtest.h>

#include "comm_fixture.h"
#include "platform/headless/fake_serial.h"

using namespace qw;
using namespace qw::comm;
using platform::FakeSerialPort;
using platform::Parity;
using platform::SerialOpenError;
using platform::StopBits;

namespace {

struct SerialFixture : ::testing::Test, comm::testing::CommFixture {
    std::shared_ptr<FakeSerialPort::Record> port = std::make_shared<FakeSerialPort::Record>();
    std::string openedPath;
    SerialOpenError openError = SerialOpenError::kNone;
    std::function<void(FakeSerialPort&)> setUp;
    std::vector<std::pair<int, std::string>> announced;
    std::vector<std::string> present;  // the serial devices "on the system"

    SerialFixture() {
        c.listSerialDevices = [this] { return present; };
        c.openSerial = [this](const std::string& path, SerialOpenError* why, int* err)
            -> std::unique_ptr<platform::SerialPort> {
            openedPath = path;
            if (openError != SerialOpenError::kNone) {
                *why = openError;
                *err = 2;
                return nullptr;
            }
            port->closed = false;
            auto p = std::make_unique<FakeSerialPort>(port);
            if (setUp) setUp(*p);
            return p;
        };
        c.settings.hostName.clear();
        c.hooks.announce = [this](int col, const std::string& t) { announced.emplace_back(col, t); };
    }
};

TEST_F(SerialFixture, LineSettingsGoToThePort) {
    struct Case {
        char parity;
        uint16_t bits, stop, baud;
        Parity wantParity;
        StopBits wantStop;
        uint32_t wantBaud;
    } cases[] = {
        {'e', 7, 1, 19200, Parity::kEven, StopBits::kOne, 19200},
        {'o', 8, 2, 1152, Parity::kOdd, StopBits::kTwo, 115200},
        {'M', 7, 1, 1280, Parity::kMark, StopBits::kOne, 128000},
        {'s', 8, 1, 2560, Parity::kSpace, StopBits::kOne, 256000},
        {'x', 8, 1, 56000, Parity::kNone, StopBits::kOne, 56000},
    };
    for (auto k : cases) {
        c.settings.parity = k.parity;
        c.settings.dataBits = k.bits;
        c.settings.stopBits = k.stop;
        c.settings.baud = k.baud;
        ASSERT_EQ(Open(kKindSerial), kOpened) << k.parity;
        const platform::SerialLine& l = port->applied.back();
        EXPECT_EQ(l.parity, k.wantParity) << k.parity;
        EXPECT_EQ(l.dataBits, k.bits);
        EXPECT_EQ(l.stopBits, k.wantStop);
        EXPECT_EQ(l.baud, k.wantBaud);
        EXPECT_TRUE(l.rtsCts && l.xonXoffIn && !l.xonXoffOut && l.dtr);
    }
}

TEST_F(SerialFixture, PortNamesAndOpenFailures) {
    c.settings.port = 12;
    ASSERT_EQ(Open(kKindSerial), kOpened);
    EXPECT_EQ(openedPath, "/dev/ttyS11");
    c.ports = ParsePortMap("COM2=/dev/ttyUSB0");
    c.settings.hostName = "com2";
    ASSERT_EQ(Open(kKindSerial), kOpened);
    EXPECT_EQ(openedPath, "/dev/ttyUSB0");
    c.settings.hostName = "/dev/ttyACM3";
    ASSERT_EQ(Open(kKindSerial), kOpened);
    EXPECT_EQ(openedPath, "/dev/ttyACM3");

    struct Case {
        SerialOpenError why;
        int result;
    } cases[] = {{SerialOpenError::kNotFound, kOpenBadCommPort},
                 {SerialOpenError::kAccessDenied, kOpenPortUnavailable},
                 {SerialOpenError::kBusy, kOpenPortUnavailable},
                 {SerialOpenError::kOther, kOpenBadCommParameter}};
    for (auto k : cases) {
        openError = k.why;
        EXPECT_EQ(Open(kKindSerial), k.result);
        EXPECT_FALSE(IsConnected(c));
    }
}

TEST_F(SerialFixture, ARoundedBaudFailsAndStoresTheAcceptedRate) {
    settings::Record rec = settings::Defaults();
    settings::Set(rec, settings::kConnectionType, uint8_t(kKindSerial));
    settings::Set(rec, settings::kBaud, uint16_t(1280));
    c.record = &rec;
    setUp = [](FakeSerialPort& p) { p.acceptBaud = [](uint32_t b) { return b == 128000 ? 115200u : b; }; };
    EXPECT_EQ(OpenConnection(c, true), kOpenBadBaudRate);
    EXPECT_EQ(settings::Get(rec, settings::kBaud), 1152);
    EXPECT_FALSE(IsConnected(c));
    EXPECT_EQ(OpenConnection(c, true), kOpened) << "the stored rate opens";

    settings::Set(rec, settings::kStopBits, uint16_t(3));
    EXPECT_EQ(OpenConnection(c, true), kOpenBadCommParameter) << "1.5 stop bits";
    EXPECT_NE(c.traceText.find("1.5 stop bits are not available"), std::string::npos);
    settings::Set(rec, settings::kStopBits, uint16_t(1));
    setUp = [](FakeSerialPort& p) { p.refuseError = 22; };
    EXPECT_EQ(OpenConnection(c, true), kOpenBadCommParameter);
}

TEST_F(SerialFixture, ChangedSettingsApplyWithoutClosing) {
    ASSERT_EQ(Open(kKindSerial), kOpened);
    c.settings.baud = 9600;
    EXPECT_EQ(OpenConnection(c, false), kOpened);
    EXPECT_TRUE(IsConnected(c));
    ASSERT_EQ(port->applied.size(), 2u);
    EXPECT_EQ(port->applied[1].baud, 9600u);
    EXPECT_TRUE(port->events.empty()) << port->events.front();
}

TEST_F(SerialFixture, DataBreakResumeAndClose) {
    ASSERT_EQ(Open(kKindSerial), kOpened);
    port->input = "login: ";
    EXPECT_EQ(Drain(), comm::testing::S("login: "));
    ASSERT_TRUE(SendString(c, "bob\r"));
    EXPECT_EQ(port->written, "bob\r");
    const uint64_t before = clock.now;
    SendBreak(c);
    EXPECT_GE(clock.now - before, 300u);
    ResumeOutput(c);
    CloseConnection(c);
    EXPECT_EQ(port->events, (std::vector<std::string>{"break 1", "break 0", "resume", "dtr 0", "close"}));
}

TEST_F(SerialFixture, LineErrorsAreAnnouncedAndOverrunsWarnedOnce) {
    FakeSerialPort* fake = nullptr;
    setUp = [&](FakeSerialPort& p) { fake = &p; };
    ASSERT_EQ(Open(kKindSerial), kOpened);
    port->input = "x";
    fake->pendingErrors = platform::kLineOverrun | platform::kLineParity;
    ReceiveNow(c);
    EXPECT_TRUE(c.ring.Empty()) << "nothing is read when an error is found";
    EXPECT_EQ(PollConnection(c), 6);
    EXPECT_EQ(announced, (std::vector<std::pair<int, std::string>>{{10, "OVERRUN"}, {20, "PARITY"}}));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_NE(dialogs.shown[0].find("OVERRUN errors"), std::string::npos);
    fake->pendingErrors = platform::kLineOverrun | platform::kLineFrame;
    ReceiveNow(c);
    EXPECT_EQ(PollConnection(c), 10);
    EXPECT_EQ(dialogs.shown.size(), 1u) << "warned once";
    EXPECT_EQ(announced.back(), (std::pair<int, std::string>{30, "FRAMING"}));
    EXPECT_EQ(Drain(), comm::testing::S("x"));
}

TEST_F(SerialFixture, AHungUpLineDrops) {
    c.settings.lineDropPolicy = kDropStay;
    ASSERT_EQ(Open(kKindSerial), kOpened);
    port->closed = true;
    Drain();
    PollConnection(c);
    EXPECT_FALSE(IsConnected(c));
    EXPECT_NE(c.traceText.find("serial line hung up"), std::string::npos);
}

// ---- the modem kind -----------------------------------------------------------

struct ModemFixture : SerialFixture {
    platform::ScriptedModem modem;
    ModemFixture() {
        setUp = [this](FakeSerialPort& p) { p.onWrite = std::ref(modem); };
        c.settings.dialNumber = "5551234";
        c.settings.modemName = "/dev/ttyUSB1";
        c.settings.dialRetries = 2;
        c.settings.dialWaitTenths = 5;
    }
};

TEST_F(ModemFixture, ConnectThenTheHostSessionAndHangUp) {
    std::string shown;
    c.hooks.modemText = [&](const std::string& t) { shown += t; };
    ASSERT_EQ(Open(kKindModem), kOpened) << c.traceText;
    EXPECT_EQ(openedPath, "/dev/ttyUSB1");
    EXPECT_EQ(modem.dials, 1);
    EXPECT_NE(shown.find("CONNECT 9600\r\n"), std::string::npos) << shown;
    EXPECT_NE(port->written.find("ATV1E1\rATD5551234\r"), std::string::npos);
    // What came after CONNECT is the host's.
    const comm::testing::Bytes rest = Drain();
    EXPECT_NE(std::string(rest.begin(), rest.end()).find("login: "), std::string::npos);
    port->written.clear();
    modem.init = "OK";
    CloseConnection(c);
    EXPECT_EQ(port->written.substr(0, 3), "+++");
}

TEST_F(ModemFixture, ResultsOfTheDial) {
    struct Case {
        const char* init;
        const char* dial;
        int result;
        const char* failure;
        int dials;
    } cases[] = {
        {"OK", "NO CARRIER", kOpenModemDialFailed, "BAD MODEM STATUS: NO CARRIER", 3},
        {"ERROR", "CONNECT", kOpenModemDialFailed, "BAD MODEM STATUS: ERROR", 0},
        {"OK", "BUSY", kOpenModemBusy, "BAD MODEM STATUS: BUSY", 3},
        {"OK", "NO ANSWER", kOpenModemNoAnswer, "BAD MODEM STATUS: NO ANSWER", 3},
        {"0", "NO DIALTONE", kOpenModemNoDialTone, "BAD MODEM STATUS: NO DIALTONE", 3},
        // Only CONNECT connects: OK or ERROR after ATD is no call.
        {"OK", "OK", kOpenModemDialFailed, "BAD MODEM STATUS: OK", 3},
        {"OK", "ERROR", kOpenModemDialFailed, "BAD MODEM STATUS: ERROR", 3},
        {"OK", "3", kOpenModemDialFailed, "BAD MODEM STATUS: 3", 3},
        {"OK", "1", kOpened, "", 1},
    };
    for (auto k : cases) {
        modem = platform::ScriptedModem{};
        modem.init = k.init;
        modem.dial = k.dial;
        const uint64_t start = clock.now;
        EXPECT_EQ(Open(kKindModem), k.result) << k.init << " " << k.dial;
        EXPECT_EQ(c.openFailure, k.failure) << k.dial;
        EXPECT_EQ(modem.dials, k.dials) << k.dial;
        EXPECT_EQ(IsConnected(c), k.result == kOpened);
        // Two waits of half a second between three attempts.
        if (k.dials == 3) EXPECT_GE(clock.now - start, 1000u);
        CloseConnection(c);
    }
}

TEST_F(ModemFixture, NoNumberSilentModemAndCancel) {
    c.settings.dialNumber.clear();
    EXPECT_EQ(Open(kKindModem), kOpenNoPhoneNumber);
    c.settings.dialNumber = "1";
    setUp = nullptr;  // nothing answers
    EXPECT_EQ(Open(kKindModem), kOpenModemCannotCall);
    EXPECT_EQ(c.openFailure, "Modem not responding");
    c.settings.modemName = "LPT1";
    EXPECT_EQ(Open(kKindModem), kOpenBadModemName);
    setUp = [this](FakeSerialPort& p) { p.onWrite = std::ref(modem); };
    c.hooks.cancelRequested = [] { return true; };
    c.settings.modemName = "/dev/ttyUSB1";
    EXPECT_EQ(Open(kKindModem), kOpenCancelled);
}

// An empty modem name takes the first modem listed: a name of the ports
// file before the devices present; with none there is nothing to dial on.
TEST_F(ModemFixture, AnEmptyModemNameUsesTheFirstModemListed) {
    c.settings.modemName.clear();
    struct Case {
        const char* ports;
        std::vector<std::string> present;
        int result;
        const char* opened;
        const char* traced;
    } cases[] = {
        {"", {"/dev/ttyACM0", "/dev/ttyUSB0"}, kOpened, "/dev/ttyACM0", "Using modem named \"/dev/ttyACM0\""},
        {"COM4=/dev/modem", {"/dev/ttyACM0"}, kOpened, "/dev/modem", "Using modem named \"COM4\""},
        {"", {}, kOpenModemNoNames, "", nullptr},
    };
    for (const auto& k : cases) {
        c.ports = ParsePortMap(k.ports);
        present = k.present;
        openedPath.clear();
        c.traceText.clear();
        EXPECT_EQ(Open(kKindModem), k.result) << k.ports;
        EXPECT_EQ(openedPath, k.opened);
        if (k.traced) {
            EXPECT_NE(c.traceText.find(k.traced), std::string::npos) << c.traceText;
        }
        CloseConnection(c);
    }
}

// The modem's configuration: its init string and dial method make the
// commands, its port speed the line's rate, and the serial setting stays.
TEST_F(ModemFixture, TheModemConfigurationMakesTheCommandsAndTheSpeed) {
    c.settings.baud = 2400;
    c.settings.modem = ModemConfig{"AT&F1", DialMethod::kTone, 57600};
    ASSERT_EQ(Open(kKindModem), kOpened) << c.traceText;
    EXPECT_NE(port->written.find("AT&F1\rATDT5551234\r"), std::string::npos) << port->written;
    EXPECT_EQ(port->applied.back().baud, 57600u);
    CloseConnection(c);

    // A rate the driver rounds fails the open and is not stored anywhere.
    setUp = [this](FakeSerialPort& p) {
        p.onWrite = std::ref(modem);
        p.acceptBaud = [](uint32_t) { return 38400u; };
    };
    EXPECT_EQ(Open(kKindModem), kOpenBadBaudRate);
    EXPECT_EQ(c.settings.baud, 2400);
    EXPECT_FALSE(c.settingsChanged);

    // The serial kind's line keeps the serial setting.
    setUp = [this](FakeSerialPort& p) { p.onWrite = std::ref(modem); };
    ASSERT_EQ(Open(kKindSerial), kOpened);
    EXPECT_EQ(port->applied.back().baud, 2400u);
    port->written.clear();
    DialRequest req;
    req.number = "7";
    EXPECT_EQ(DialOnLink(c, req).result, DialResult::kConnected);
    EXPECT_EQ(port->written.substr(0, 12), "AT&F1\rATDT7\r");
}

TEST_F(ModemFixture, DialOnAnOpenSerialLink) {
    ASSERT_EQ(Open(kKindSerial), kOpened);
    modem.dial = "CONNECT 2400";
    DialRequest req;
    req.number = "987";
    DialOutcome out = DialOnLink(c, req);
    EXPECT_EQ(out.result, DialResult::kConnected);
    EXPECT_EQ(out.lastLine, "CONNECT 2400");
    EXPECT_EQ(out.attempts, 1);
    CloseConnection(c);
    EXPECT_EQ(DialOnLink(c, req).result, DialResult::kNotResponding);
}

}  // namespace
