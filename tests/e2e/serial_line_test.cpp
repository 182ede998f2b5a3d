// Serial lines end to end: the connection layer on one end of a socat pty
// pair, the test (or a scripted Hayes modem) on the other. Ptys carry data
// and keep the line settings that `stty -F` reads back; they have no DTR
// and no error counters (the fake port's tests cover those).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "comm_session.h"
#include "comm/serial_link.h"
#include "platform/serial.h"
#include "support/peers.h"

using namespace qw;

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

struct PtyPair : ::testing::Test {
    e2e::TempDir dir;
    e2e::Peer socat, modem;
    std::string a, b;  // the program's end and the other end

    void SetUp() override {
        if (e2e::FindProgram("socat").empty()) GTEST_SKIP() << "socat is not installed (package socat)";
        a = dir.File("ttyA");
        b = dir.File("ttyB");
        ASSERT_TRUE(socat.Start({"socat", "pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b},
                                dir.File("socat.log")));
        for (int i = 0; i < 200 && (access(a.c_str(), F_OK) != 0 || access(b.c_str(), F_OK) != 0); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(access(a.c_str(), F_OK), 0) << ReadText(dir.File("socat.log"));
    }

    std::string Stty(const std::string& device) {
        const std::string out = dir.File("stty.txt");
        e2e::Shell("stty -F '" + device + "' -a > '" + out + "' 2>&1");
        return ReadText(out);
    }

    void StartModem(const std::string& mode) {
        ASSERT_TRUE(modem.Start({"python3", std::string(QW_SOURCE_DIR) + "/tests/e2e/fixtures/at_modem.py", b, mode,
                                 dir.File("modem.log")},
                                dir.File("modem.err")));
        // The modem is ready once it has made its end raw.
        for (int i = 0; i < 200 && Stty(b).find("-icanon") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    // The modem kind on the program's end, dialling 5551234.
    void DialFromA(comm::ConnectionSettings& s) const {
        s.kind = comm::kKindModem;
        s.modemName = a;
        s.dialNumber = "5551234";
        s.baud = 9600;
    }
};

TEST_F(PtyPair, LineSettingsReachTheDeviceAndDataFlowsBothWays) {
    e2e::CommSession s;
    s.c.settings.kind = comm::kKindSerial;
    s.c.settings.hostName = a;
    s.c.settings.parity = 'e';
    s.c.settings.dataBits = 7;
    s.c.settings.stopBits = 1;
    s.c.settings.baud = 1152;
    ASSERT_EQ(comm::OpenConnection(s.c, true), comm::kOpened) << s.c.traceText;

    struct Row {
        char parity;
        uint16_t dataBits, stopBits, baud;
        std::vector<std::string> expected;
    };
    // A pty keeps 8 bits without parity whatever it is told (parodd and
    // cmspar stay visible); rates without a code of their own (56000,
    // 256000) are set by number, which stty does not show: the open's own
    // read-back compares them.
    const Row rows[] = {
        {'e', 7, 1, 1152, {"speed 115200 baud", " -parodd ", " -cmspar ", " -cstopb ", " crtscts ", " ixoff ", " -ixon "}},
        {'O', 8, 2, 9600, {"speed 9600 baud", " parodd ", " -cmspar ", " cstopb "}},
        {'m', 8, 1, 56000, {" parodd ", " cmspar "}},
        {'s', 8, 1, 38400, {"speed 38400 baud", " -parodd ", " cmspar "}},
        {'x', 8, 1, 2560, {" -parodd ", " -cmspar ", " -icanon ", " -echo ", " -opost "}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(1, r.parity) + " " + std::to_string(r.baud));
        s.c.settings.parity = r.parity;
        s.c.settings.dataBits = r.dataBits;
        s.c.settings.stopBits = r.stopBits;
        s.c.settings.baud = r.baud;
        // Changed line settings go to the open port without closing it.
        ASSERT_EQ(comm::OpenConnection(s.c, false), comm::kOpened) << s.c.traceText;
        ASSERT_TRUE(comm::IsConnected(s.c));
        std::string shown = " " + Stty(a) + " ";
        std::replace(shown.begin(), shown.end(), '\n', ' ');
        for (const auto& e : r.expected) EXPECT_NE(shown.find(e), std::string::npos) << e << " in " << shown;
    }

    // The other end, opened as a serial line of its own.
    platform::SerialOpenError why{};
    int err = 0;
    auto other = platform::OpenSerialPort(b, &why, &err);
    ASSERT_NE(other, nullptr) << err;
    int e = 0;
    ASSERT_TRUE(other->Apply(platform::SerialLine{}, &e));
    const std::string fromHost = "login: \x1b[1mbold\x1b[0m\r\n";
    ASSERT_EQ(other->Write(reinterpret_cast<const uint8_t*>(fromHost.data()), fromHost.size(), &e),
              long(fromHost.size()));
    ASSERT_TRUE(s.WaitFor("bold\x1b[0m\r\n", 5000)) << s.transcript;
    ASSERT_TRUE(comm::SendString(s.c, "typed\r")) << s.c.lastError << s.c.traceText;
    std::string got;
    for (int i = 0; i < 250 && got.find('\r') == std::string::npos; ++i) {
        uint8_t buf[64];
        long n = other->Read(buf, sizeof buf, &e);
        if (n > 0) got.append(reinterpret_cast<char*>(buf), size_t(n));
        else std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(got, "typed\r");
    comm::CloseConnection(s.c);
    EXPECT_FALSE(comm::IsConnected(s.c));
}

TEST_F(PtyPair, ABinaryTransferHasEightBitsWithoutParityAndTheLineComesBack) {
    e2e::CommSession s;
    s.c.settings.kind = comm::kKindSerial;
    s.c.settings.hostName = a;
    s.c.settings.parity = 'o';
    s.c.settings.dataBits = 7;
    ASSERT_EQ(comm::OpenConnection(s.c, true), comm::kOpened) << s.c.traceText;
    // A pty shows the parity's sense only: odd comes and goes.
    auto odd = [&] { return (" " + Stty(a)).find(" parodd") != std::string::npos; };
    ASSERT_TRUE(odd());
    std::function<void()> back = comm::UseBinaryLine(s.c);
    ASSERT_TRUE(back);
    EXPECT_FALSE(odd());
    EXPECT_EQ(s.c.settings.dataBits, 8);
    back();
    EXPECT_TRUE(odd());
    EXPECT_EQ(s.c.settings.parity, 'o');
    EXPECT_EQ(s.c.settings.dataBits, 7);
    // A line that is binary already is left alone.
    s.c.settings.parity = 'n';
    s.c.settings.dataBits = 8;
    EXPECT_FALSE(comm::UseBinaryLine(s.c));
    comm::CloseConnection(s.c);
}

TEST_F(PtyPair, AMissingDeviceIsABadCommPort) {
    e2e::CommSession s;
    s.c.settings.kind = comm::kKindSerial;
    s.c.settings.hostName = dir.File("no-such-tty");
    EXPECT_EQ(comm::OpenConnection(s.c, true), comm::kOpenBadCommPort);
    // Another program holding the line keeps it: no sharing.
    s.c.settings.hostName = a;
    ASSERT_EQ(comm::OpenConnection(s.c, true), comm::kOpened);
    e2e::CommSession second;
    second.c.settings.kind = comm::kKindSerial;
    second.c.settings.hostName = a;
    EXPECT_EQ(comm::OpenConnection(second.c, true), comm::kOpenPortUnavailable);
}

struct ModemCase {
    const char* mode;
    int result;
    const char* failure;
    int initCount, dialCount;
};

struct ScriptedModem : PtyPair, ::testing::WithParamInterface<ModemCase> {};

TEST_P(ScriptedModem, DialsByTheModemsAnswers) {
    const ModemCase& m = GetParam();
    StartModem(m.mode);
    e2e::CommSession s;
    DialFromA(s.c.settings);
    s.c.settings.dialRetries = 2;
    s.c.settings.dialWaitTenths = 2;
    EXPECT_EQ(comm::OpenConnection(s.c, true), m.result) << s.c.traceText;
    EXPECT_EQ(s.c.openFailure, m.failure);
    const std::string log = ReadText(dir.File("modem.log"));
    EXPECT_EQ(Count(log, "ATV1E1"), m.initCount) << log;
    EXPECT_EQ(Count(log, "ATD5551234"), m.dialCount) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ScriptedModem,
    ::testing::Values(ModemCase{"nocarrier", comm::kOpenModemDialFailed, "BAD MODEM STATUS: NO CARRIER", 3, 3},
                      ModemCase{"error", comm::kOpenModemDialFailed, "BAD MODEM STATUS: ERROR", 1, 0},
                      ModemCase{"busy", comm::kOpenModemBusy, "BAD MODEM STATUS: BUSY", 3, 3},
                      // OK after the dial command is no call at all.
                      ModemCase{"ok", comm::kOpenModemDialFailed, "BAD MODEM STATUS: OK", 3, 3}),
    [](const auto& info) { return std::string(info.param.mode); });

TEST_F(PtyPair, AfterConnectTheHostSessionRunsAndHangUpEndsTheCall) {
    StartModem("connect");
    e2e::CommSession s;
    DialFromA(s.c.settings);
    ASSERT_EQ(comm::OpenConnection(s.c, true), comm::kOpened) << s.c.traceText;
    ASSERT_TRUE(s.WaitFor("host login: ", 5000)) << s.transcript;
    ASSERT_TRUE(comm::SendString(s.c, "bob\r"));
    ASSERT_TRUE(s.WaitFor("host says: got bob", 5000)) << s.transcript;
    // Closing the link hangs up: the escape, then ATH.
    comm::CloseConnection(s.c);
    const std::string log = ReadText(dir.File("modem.log"));
    EXPECT_NE(log.find("online: +++"), std::string::npos) << log;
    EXPECT_NE(log.find("ATH"), std::string::npos) << log;
}

// The whole program: MODEM:// on the command line, the modem's device named
// in the serial-ports file (and found with an empty modem name), what the
// modem says while it dials and the host's login prompt on the screen.
TEST_F(PtyPair, TheProgramDialsFromTheCommandLine) {
    StartModem("connect");
    const std::string config = dir.File("config");
    ASSERT_EQ(e2e::Shell("mkdir -p '" + config + "/quillwin' && echo 'COM1=" + a + "' > '" + config +
                         "/quillwin/serial-ports'"),
              0);
    const std::string screen = dir.File("screen.txt");
    const std::string cmd = "XDG_CONFIG_HOME='" + config + "' '" + std::string(QW_BINARY_DIR) +
                            "/app/quillwin' --headless --exit-on='host login:' --exit-after=20 --dump-screen='" +
                            screen + "' NONE MODEM://5551234 > '" + dir.File("run.log") + "' 2>&1";
    EXPECT_EQ(e2e::Shell(cmd), 0) << ReadText(dir.File("run.log"));
    const std::string shown = ReadText(screen);
    EXPECT_NE(shown.find("host login:"), std::string::npos) << shown;
    EXPECT_NE(shown.find("CONNECT 9600"), std::string::npos) << shown;
    EXPECT_LT(shown.find("CONNECT 9600"), shown.find("host login:")) << shown;
}

}  // namespace
