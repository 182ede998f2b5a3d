#include <gtest/gtest.h>

#include "comm/host_port.h"
#include "comm/rlogin.h"
#include "comm/socks.h"
#include "settings/settings_record.h"
#include "comm_fixture.h"

namespace qw::comm::testing {
namespace {

namespace ne = platform::net_error;

TEST(HostPort, SplitsHostsAndPorts) {
    const struct {
        const char* in;
        int def;
        const char* host;
        int port;
        bool valid;
    } cases[] = {
        {"example:2323", 23, "example", 2323, true},
        {"example:", 23, "example", 0, true},
        {"example", 513, "example", 513, true},
        {"example:80x", 23, "example", 80, true},
        {"[::1]:2323", 23, "::1", 2323, true},
        {"[fe80::1]", 22, "fe80::1", 22, true},
        {"::1", 23, "::1", 23, true},
        {"example:70000", 23, "example", 0, false},
        {"", 23, "", 23, false},
        {"[::1", 23, "", 23, false},
    };
    for (const auto& tc : cases) {
        HostPort hp = SplitHostPort(tc.in, tc.def);
        EXPECT_EQ(hp.valid, tc.valid) << tc.in;
        if (!tc.valid) continue;
        EXPECT_EQ(hp.host, tc.host) << tc.in;
        EXPECT_EQ(hp.port, tc.port) << tc.in;
    }
}

TEST(Open, DefaultPortsPerKind) {
    for (auto [kind, port] : {std::pair{kKindTelnet, 23}, {kKindRlogin, 513}}) {
        CommFixture f;
        ASSERT_EQ(f.Open(kind), kOpened);
        EXPECT_EQ(f.sock->connectedTo.port, port);
        EXPECT_TRUE(IsConnected(f.c));
    }
}

// Out-of-band data inline except for rlogin, which reads its urgent byte
// apart; TCP keep-alive only when the setting asks for it.
TEST(Open, SocketOptionsFollowTheKindAndTheSettings) {
    const struct {
        uint8_t kind;
        bool keepAlive;
    } cases[] = {{kKindTelnet, false}, {kKindTelnet, true}, {kKindRlogin, false}, {kKindRlogin, true}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(std::to_string(tc.kind) + (tc.keepAlive ? " keep-alive" : ""));
        CommFixture f;
        f.c.settings.keepAlive = tc.keepAlive;
        ASSERT_EQ(f.Open(tc.kind), kOpened);
        const auto& o = f.sock->options;
        EXPECT_EQ(o.count(int(platform::SocketOption::OobInline)) == 1, tc.kind != kKindRlogin);
        EXPECT_EQ(o.count(int(platform::SocketOption::KeepAlive)) == 1, tc.keepAlive);
        EXPECT_EQ(f.TraceHas("SO_KEEPALIVE is set"), tc.keepAlive) << f.c.traceText;
    }
}

TEST(Open, FailuresGiveTheirResults) {
    const struct {
        const char* name;
        int connectResult;
        const char* host;
        int result;
        const char* text;
    } cases[] = {
        {"refused", ne::kConnectionRefused, "host.example", kOpenRefused, "Connection refused"},
        {"timed out", ne::kTimedOut, "host.example", kOpenTimeout, "Connection timeout"},
        {"unknown host", 0, "nowhere.example", kOpenUnknownHost, "Unknown host"},
        {"empty host", 0, "", kOpenUnknownHost, "Unknown host"},
        {"other socket error", ne::kNetworkUnreachable, "host.example", kOpenSocketError, "TCP/IP (WINSOCK) error 10051"},
    };
    for (const auto& tc : cases) {
        CommFixture f;
        f.sock->connectResult = tc.connectResult;
        f.c.settings.hostName = tc.host;
        int r = f.Open(kKindTelnet);
        EXPECT_EQ(r, tc.result) << tc.name;
        EXPECT_EQ(ConnectErrorText(r, f.c.lastError), tc.text) << tc.name;
        EXPECT_FALSE(IsConnected(f.c)) << tc.name;
        EXPECT_EQ(f.c.kindState[kKindTelnet], kLoaded) << tc.name;
    }
    CommFixture f;
    f.net.createError = ne::kAccess;
    EXPECT_EQ(f.Open(kKindTelnet), kOpenNoSocket);
}

TEST(Open, PendingConnectCompletesAndCancelStopsIt) {
    CommFixture f;
    f.sock->connectResult = ne::kWouldBlock;
    f.sock->connectStatus = ne::kWouldBlock;
    int polls = 0;
    f.c.hooks.cancelRequested = [&] { return ++polls == 5; };
    EXPECT_EQ(f.Open(kKindTelnet), kOpenCancelled);
    EXPECT_TRUE(f.TraceHas("[USER CANCEL]"));

    // Closing while the connect runs cancels it; a second open is refused.
    CommFixture h;
    h.sock->connectResult = ne::kWouldBlock;
    h.sock->connectStatus = ne::kWouldBlock;
    int nested = -1;
    h.c.hooks.cancelRequested = [&] {
        if (nested == -1) nested = OpenConnection(h.c, true);
        CloseConnection(h.c);
        return false;
    };
    EXPECT_EQ(h.Open(kKindTelnet), kOpenCancelled);
    EXPECT_EQ(nested, 9);
    EXPECT_EQ(h.net.sockets.size(), 1u);

    CommFixture g;
    g.sock->connectResult = ne::kWouldBlock;
    g.sock->connectStatus = ne::kWouldBlock;
    g.c.hooks.cancelRequested = [&] {
        g.sock->connectStatus = 0;  // the connect finishes while we wait
        return false;
    };
    EXPECT_EQ(g.Open(kKindTelnet), kOpened);
}

TEST(Open, UnsupportedKinds) {
    CommFixture f;
    EXPECT_EQ(f.Open(kKindPicLan), kOpenNoSupport);
    EXPECT_EQ(f.c.kindState[kKindPicLan], kUnavailable);
    EXPECT_EQ(f.Open(kKindSsh), kOpenSshUnavailable);  // no SSH protocol registered
    EXPECT_EQ(f.Open(kKindNone), kOpened);
    EXPECT_FALSE(IsConnected(f.c));
}

TEST(Socks, RequestAndReplies) {
    platform::SocketAddress t = platform::ScriptedNetwork::V4(10, 0, 0, 7, 2323);
    EXPECT_EQ(SocksConnectRequest(t), B({4, 1, 0x09, 0x13, 10, 0, 0, 7, 0}));

    const struct {
        const char* name;
        Bytes reply;
        bool close;
        int result;
    } cases[] = {
        {"granted", B({0, 90, 0, 0, 0, 0, 0, 0}), false, 0},
        {"refused", B({0, 91, 0, 0, 0, 0, 0, 0}), false, 14},
        {"short and closed", B({0, 90, 0, 0, 0}), true, 15},
        {"short and silent", B({0, 90, 0, 0, 0}), false, 15},
        {"silent", B({}), false, 11},
    };
    for (const auto& tc : cases) {
        CommFixture f;
        f.c.settings.socksServer = "10.1.1.1";
        f.sock->Feed(tc.reply);
        f.sock->endOfStream = tc.close;
        EXPECT_EQ(f.Open(kKindTelnet), tc.result) << tc.name;
        EXPECT_EQ(f.sock->connectedTo.port, 1080) << tc.name;
        EXPECT_EQ(f.Sent(), B({4, 1, 0, 23, 10, 0, 0, 7, 0})) << tc.name;
        if (tc.result == 14) {
            EXPECT_TRUE(f.TraceHas("[SOCKS server refused: 91]"));
            EXPECT_EQ(ConnectErrorText(kOpenSocksRefused), "SOCKS server refused connection");
        }
    }
}

TEST(Ring, BurstArrivesWholeAndInOrderAcrossWraps) {
    CommFixture f;
    ASSERT_EQ(f.Open(kKindRlogin), kOpened) << "rlogin passes bytes unchanged";
    Bytes burst;
    for (int i = 0; i < 20000; ++i) burst.push_back(uint8_t((i * 7 + i / 251) & 0xFF));
    f.sock->Feed(B({0}));  // the host's start-up acknowledgement
    f.sock->Feed(burst);
    f.sock->receiveChunk = 3000;
    Bytes got;
    size_t step = 1;
    while (got.size() < burst.size()) {
        ReceiveNow(f.c);
        uint8_t buf[777];
        size_t n = ReadInputBlock(f.c, buf, std::min<size_t>(sizeof buf, step++ % 700 + 1));
        got.insert(got.end(), buf, buf + n);
        int b = ReadInputByte(f.c);
        if (b != kNoInput) got.push_back(uint8_t(b));
        ASSERT_LT(step, 100000u);
    }
    EXPECT_EQ(got, burst);
    EXPECT_EQ(ReadInputByte(f.c), kNoInput);
}

TEST(Ring, FullRingStoresNothingUntilTheReaderCatchesUp) {
    CommFixture f;
    ASSERT_EQ(f.Open(kKindRlogin), kOpened);
    f.sock->Feed(B({0}));
    f.sock->Feed(Bytes(9000, 'x'));
    for (int i = 0; i < 5; ++i) ReceiveNow(f.c);
    EXPECT_EQ(f.c.ring.Unread(), 8191u);
    EXPECT_TRUE(f.c.ring.full);
    EXPECT_EQ(f.sock->incoming.size(), 9000u - 8191u);
    EXPECT_EQ(ReadInputByte(f.c), 'x');
    EXPECT_TRUE(HasInput(f.c, 8190));  // the full flag makes it receive again
    EXPECT_EQ(f.c.ring.Unread(), 8191u);
    EXPECT_EQ(f.sock->incoming.size(), 9000u - 8192u);
}

TEST(Ring, A255IsDataNotNoInput) {
    CommFixture f;
    ASSERT_EQ(f.Open(kKindTelnet), kOpened);
    f.sock->Feed(B({255, 255, 'A' | 0x80, 0, 'b'}));
    ReceiveNow(f.c);
    EXPECT_EQ(ReadInputByte(f.c), 255);
    EXPECT_EQ(ReadInputByte(f.c, true), 'A');
    EXPECT_EQ(ReadInputByte(f.c, false, true), 'b');
    EXPECT_EQ(ReadInputByte(f.c), kNoInput);
}

TEST(Ring, BlockStopsOutsideTheRange) {
    CommFixture f;
    ASSERT_EQ(f.Open(kKindTelnet), kOpened);
    f.sock->Feed(S("abc\x1b[m"));
    uint8_t buf[16];
    EXPECT_EQ(ReadInputBlock(f.c, buf, sizeof buf, 32, 126), 3u);
    EXPECT_EQ(ReadInputByte(f.c), 0x1b);
}

TEST(LineDrop, Policies) {
    for (uint8_t policy : {kDropStay, kDropQuit, kDropReconnect}) {
        CommFixture f;
        auto second = std::make_shared<platform::ScriptedSocketState>();
        f.net.prepared.push_back(second);
        int armed = 0, quits = 0;
        f.c.hooks.armAutoLogin = [&] { ++armed; };
        f.c.hooks.requestQuit = [&] { ++quits; };
        f.c.settings.lineDropPolicy = policy;
        ASSERT_EQ(f.Open(kKindTelnet), kOpened);
        f.sock->Feed(S("bye"));
        f.sock->endOfStream = true;
        EXPECT_EQ(f.Drain(), S("bye"));
        ReceiveNow(f.c);
        EXPECT_TRUE(f.TraceHas("[WINSOCK recv returned 0, Error = 0]"));
        EXPECT_TRUE(f.sock->closed);
        EXPECT_EQ(IsConnected(f.c), policy == kDropReconnect) << int(policy);
        EXPECT_EQ(quits, policy == kDropQuit ? 1 : 0);
        EXPECT_EQ(armed, policy == kDropReconnect ? 1 : 0);
        EXPECT_EQ(f.net.sockets.size(), policy == kDropReconnect ? 2u : 1u);
    }
}

TEST(LineDrop, ResetSeenByThePoll) {
    CommFixture f;
    f.c.settings.lineDropPolicy = kDropStay;
    ASSERT_EQ(f.Open(kKindTelnet), kOpened);
    f.sock->receiveError = ne::kConnectionReset;
    ReceiveNow(f.c);
    EXPECT_EQ(PeekLastError(f.c), ne::kConnectionReset);
    EXPECT_EQ(PollConnection(f.c), ne::kConnectionReset);
    EXPECT_FALSE(IsConnected(f.c));
    EXPECT_FALSE(SendChar(f.c, 'x'));
}

TEST(Poll, AnnouncesErrorsAndErasesThem) {
    CommFixture f;
    std::vector<std::string> shown;
    f.c.hooks.announce = [&](int col, const std::string& t) { shown.push_back(std::to_string(col) + ":" + t); };
    ASSERT_EQ(f.Open(kKindTelnet), kOpened);
    f.c.lastError = kErrNegotiationSend;
    EXPECT_EQ(PollConnection(f.c), kErrNegotiationSend);
    EXPECT_EQ(PeekLastError(f.c), 0);
    f.clock.now += 3000;
    PollConnection(f.c);
    EXPECT_EQ(shown, (std::vector<std::string>{"10:COMM ERROR 12001", "10:"}));
    f.c.settings.statusLine = false;
    f.c.lastError = 5;
    PollConnection(f.c);
    EXPECT_EQ(shown.size(), 2u);
}

TEST(Send, TimesOutWhenThePeerTakesNothing) {
    CommFixture f;
    ASSERT_EQ(f.Open(kKindRlogin), kOpened);
    f.sock->sendError = ne::kWouldBlock;
    EXPECT_FALSE(SendString(f.c, "x"));
    EXPECT_TRUE(f.TraceHas("[Quill error Timeout on Send]"));
    EXPECT_TRUE(IsConnected(f.c));
}

TEST(Rlogin, StartupStringAndPrivilegedPort) {
    CommFixture f;
    f.c.settings.loginUser = "bob";
    f.net.portsInUse = {1023};
    ASSERT_EQ(f.Open(kKindRlogin), kOpened);
    EXPECT_EQ(f.sock->boundPort, 1022);
    EXPECT_TRUE(f.TraceHas("[bind succeeded, port 1022]"));
    EXPECT_EQ(f.Sent(), B({0}) + S("bob") + B({0}) + S("bob") + B({0}) + S("vt220/9600") + B({0}));
    EXPECT_EQ(RloginTerminal("", "SCOANSI"), "ansi");
    EXPECT_EQ(RloginTerminal("xterm", "VT220"), "xterm");
}

TEST(Rlogin, AsksForTheUserWhenNoneIsSet) {
    CommFixture f;
    f.c.settings.loginUser.clear();
    f.c.hooks.askUserName = [] { return std::optional<std::string>("alice"); };
    ASSERT_EQ(f.Open(kKindRlogin), kOpened);
    EXPECT_EQ(f.c.settings.loginUser, "alice");
    CommFixture g;
    g.c.settings.loginUser.clear();
    g.c.hooks.askUserName = [] { return std::optional<std::string>(); };
    EXPECT_EQ(g.Open(kKindRlogin), kOpenCancelled);
    EXPECT_FALSE(IsConnected(g.c));
}

TEST(Rlogin, UrgentBytes) {
    CommFixture f;
    f.c.settings.loginUser = "bob";
    ASSERT_EQ(f.Open(kKindRlogin), kOpened);
    f.Sent();
    NotifyWindowSize(f.c, 80, 24, 640, 480);
    EXPECT_EQ(f.Sent(), B({})) << "no window size before the host asks";

    // Window-size request: the size goes out; data stays.
    f.sock->Feed(B({0}));
    f.sock->Feed(S("keep"));
    f.sock->FeedUrgent(0x80);
    f.sock->Feed(S("more"));
    f.c.protocol->UrgentData(*reinterpret_cast<ProtocolIo*>(f.c.io.get()));
    EXPECT_EQ(f.Sent(), B({255, 255, 's', 's', 0, 24, 0, 80, 640 >> 8, 640 & 255, 480 >> 8, 480 & 255}));
    EXPECT_EQ(f.Drain(), S("keepmore"));
    NotifyWindowSize(f.c, 132, 43, 0, 0);
    EXPECT_EQ(f.Sent(), B({255, 255, 's', 's', 0, 43, 0, 132, 0, 0, 0, 0}));

    // Flush request: what came before the mark is dropped, not what follows.
    f.sock->Feed(S("drop"));
    f.sock->FeedUrgent(0x02);
    f.sock->Feed(S("after"));
    f.c.protocol->UrgentData(*reinterpret_cast<ProtocolIo*>(f.c.io.get()));
    EXPECT_EQ(f.Drain(), S("after"));

    // Mode bytes change flow control and discard nothing.
    f.sock->Feed(S("x"));
    f.sock->FeedUrgent(0x10);
    f.sock->Feed(S("y"));
    f.c.protocol->UrgentData(*reinterpret_cast<ProtocolIo*>(f.c.io.get()));
    EXPECT_FALSE(RloginLocalFlowControl(f.c));
    EXPECT_EQ(f.Drain(), S("xy"));
    EXPECT_TRUE(f.TraceHas("[R:OOB data: recv = 1 data = 16]"));
}

TEST(Trace, LinesShapesAndDebugWindow) {
    CommFixture f;
    std::string windowText;
    f.c.hooks.showTraceWindow = [&](const std::string& title, const std::string& text) {
        EXPECT_EQ(title, "Communication Debug");
        windowText = text;
    };
    f.c.hooks.appendTraceWindow = [&](const std::string& line) { windowText += line; };
    TraceSent(f.c, "a");
    TraceReceived(f.c, "b");
    TraceNote(f.c, std::string(300, 'n'));
    EXPECT_EQ(f.c.traceText.substr(0, 12), "[S:a]\r\n[R:b]");
    EXPECT_EQ(f.c.traceText.size(), 14u + 255u + 2u);
    EXPECT_TRUE(windowText.empty());
    f.c.settings.debugWindow = true;
    TraceNote(f.c, "opens");
    EXPECT_EQ(windowText, f.c.traceText);
    TraceNote(f.c, "appends");
    EXPECT_EQ(windowText, f.c.traceText);
    TraceWindowClosed(f.c);
    EXPECT_FALSE(f.c.settings.debugWindow);
}

}  // namespace
}  // namespace qw::comm::testing

namespace qw::comm::testing {
namespace {

TEST(SettingsRecord, ReadAtOpenAndWrittenBack) {
    CommFixture f;
    settings::Record rec{};
    settings::Set(rec, settings::kHostName, "host.example:2323");
    settings::Set(rec, settings::kConnectionType, uint8_t(kKindTelnet));
    settings::Set(rec, settings::kTerminalType, "WYSE60");
    settings::Set(rec, settings::kFullDuplex, false);
    settings::Set(rec, kLocalCommand, "top -b");
    f.c.record = &rec;
    ASSERT_EQ(OpenConnection(f.c, true), kOpened);
    EXPECT_EQ(f.sock->connectedTo.port, 2323);
    EXPECT_EQ(f.c.settings.localCommand, "top -b");
    f.sock->Feed(B({255, 253, 24, 255, 250, 24, 1, 255, 240, 255, 251, 1}));
    f.Drain();
    EXPECT_EQ(f.Sent(), B({255, 251, 24}) + Ttype("WYSE60") + B({255, 253, 1}));
    EXPECT_TRUE(settings::Get(rec, settings::kFullDuplex)) << "WILL ECHO turns full duplex on";
}

}  // namespace
}  // namespace qw::comm::testing
