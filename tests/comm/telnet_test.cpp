#include <gtest/gtest.h>

#include "comm/telnet.h"
#include "comm/telnet_options.h"
#include "comm_fixture.h"

namespace qw::comm::testing {
namespace {

struct DataCase {
    const char* name;
    Bytes in;
    Bytes delivered;
};

TEST(TelnetData, OnlyDataReachesTheRing) {
    const DataCase cases[] = {
        {"escaped 255", B({'a', 255, 255, 'b'}), B({'a', 255, 'b'})},
        {"CR NUL is a bare CR", B({'\r', 0, 'x'}), B({'\r', 'x'})},
        {"NUL alone stays", B({0, 'x'}), B({0, 'x'})},
        {"NOP and GA vanish", B({'a', 255, 241, 'b', 255, 249}), S("ab")},
        {"negotiation vanishes", B({'a', 255, 251, 3, 'b'}), S("ab")},
        {"subnegotiation vanishes", B({'a', 255, 250, 24, 1, 255, 240, 'b'}), S("ab")},
        {"bare 240 inside a subnegotiation is data of it", B({255, 250, 99, 240, 'x', 255, 240, 'y'}), S("y")},
        {"IAC IAC inside a subnegotiation", B({255, 250, 99, 255, 255, 255, 240, 'z'}), S("z")},
        // Only IAC SE ends it: an IAC before another byte is data of it.
        {"IAC NOP inside a subnegotiation", B({255, 250, 99, 255, 241, 'x', 255, 240, 'w'}), S("w")},
        {"unknown command dropped", B({255, 7, 'q'}), S("q")},
    };
    for (const auto& tc : cases) {
        CommFixture f;
        ASSERT_EQ(f.Open(kKindTelnet), kOpened) << tc.name;
        f.sock->Feed(tc.in);
        EXPECT_EQ(f.Drain(), tc.delivered) << tc.name;
    }
}

TEST(TelnetData, CommandsSplitAcrossReceives) {
    CommFixture f;
    ASSERT_EQ(f.Open(kKindTelnet), kOpened);
    f.sock->receiveChunk = 1;
    f.sock->Feed(B({'a', 255, 255, '\r', 0, 255, 253, 24, 'b'}));
    Bytes got;
    for (int i = 0; i < 20; ++i) {
        Bytes d = f.Drain();
        got.insert(got.end(), d.begin(), d.end());
    }
    EXPECT_EQ(got, B({'a', 255, '\r', 'b'}));
    EXPECT_EQ(f.Sent(), B({255, 251, 24}));
}

TEST(TelnetData, BinaryHostKeepsCrNul) {
    CommFixture f;
    ASSERT_EQ(f.Open(kKindTelnet), kOpened);
    f.sock->Feed(B({255, 251, 0, '\r', 0}));
    EXPECT_EQ(f.Drain(), B({'\r', 0}));
    EXPECT_EQ(f.Sent(), B({255, 253, 0}));
}

struct NegotiationCase {
    const char* name;
    Bytes in;
    Bytes answer;
};

TEST(TelnetNegotiation, Answers) {
    const NegotiationCase cases[] = {
        {"DO TTYPE", B({255, 253, 24}), B({255, 251, 24})},
        {"TTYPE SEND", B({255, 253, 24, 255, 250, 24, 1, 255, 240}), B({255, 251, 24}) + Ttype("VT220")},
        {"DO ECHO refused", B({255, 253, 1}), B({255, 252, 1})},
        {"WILL ECHO accepted once", B({255, 251, 1, 255, 251, 1}), B({255, 253, 1})},
        {"WILL SGA accepted", B({255, 251, 3}), B({255, 253, 3})},
        {"WILL unknown refused", B({255, 251, 42}), B({255, 254, 42})},
        {"WONT unknown ignored", B({255, 252, 42}), B({})},
        {"DO NAWS", B({255, 253, 31}), B({255, 251, 31, 255, 250, 31, 0, 80, 0, 24, 255, 240})},
        {"DO NEW-ENVIRON then DO ENVIRON", B({255, 253, 39, 255, 253, 36}), B({255, 251, 39, 255, 252, 36})},
        {"DO AUTH without security", B({255, 253, 37}), B({255, 252, 37})},
        {"DO ENCRYPT without security", B({255, 253, 38}), B({255, 252, 38})},
        {"DO TIMING-MARK refused", B({255, 253, 6}), B({255, 252, 6})},
    };
    for (const auto& tc : cases) {
        CommFixture f;
        ASSERT_EQ(f.Open(kKindTelnet), kOpened) << tc.name;
        f.sock->Feed(tc.in);
        f.Drain();
        EXPECT_EQ(f.Sent(), tc.answer) << tc.name;
    }
}

TEST(TelnetNegotiation, OpeningOffers) {
    CommFixture f;
    f.c.settings.requestBinary = true;
    ASSERT_EQ(f.Open(kKindTelnet, true), kOpened);
    EXPECT_EQ(f.Sent(), B({255, 253, 1, 255, 251, 24, 255, 251, 31, 255, 251, 39, 255, 253, 0}));
    // NAWS offered: DO NAWS now only sends the size.
    f.sock->Feed(B({255, 253, 31}));
    f.Drain();
    EXPECT_EQ(f.Sent(), B({255, 250, 31, 0, 80, 0, 24, 255, 240}));
    // DONT NEW-ENVIRON after the offer: WONT NEW-ENVIRON and WILL ENVIRON.
    f.sock->Feed(B({255, 254, 39}));
    f.Drain();
    EXPECT_EQ(f.Sent(), B({255, 252, 39, 255, 251, 36}));
    EXPECT_TRUE(f.TraceHas("[S:IAC DOTEL ECHO]"));
    EXPECT_TRUE(f.TraceHas("[R:IAC DONTTEL NEW-ENV]"));
}

TEST(TelnetNegotiation, WindowSizeFollowsResizeAndEscapes255) {
    CommFixture f;
    ASSERT_EQ(f.Open(kKindTelnet), kOpened);
    f.sock->Feed(B({255, 253, 31}));
    f.Drain();
    f.Sent();
    NotifyWindowSize(f.c, 255, 24);
    EXPECT_EQ(f.Sent(), B({255, 250, 31, 0, 255, 255, 0, 24, 255, 240}));
    EXPECT_TRUE(f.TraceHas("[S:IAC SB NAWS 0 255 255 0 24 IAC SE]"));
}

TEST(TelnetNegotiation, NawsRefusedWhenSettingOff) {
    CommFixture f;
    f.c.settings.sendWindowSize = false;
    ASSERT_EQ(f.Open(kKindTelnet), kOpened);
    f.sock->Feed(B({255, 253, 31}));
    f.Drain();
    EXPECT_EQ(f.Sent(), B({255, 252, 31}));
    NotifyWindowSize(f.c, 100, 30);
    EXPECT_EQ(f.Sent(), B({}));
}

TEST(TelnetNegotiation, TerminalTypeListCycles) {
    CommFixture f;
    f.c.settings.termName = "xterm;vt100";
    ASSERT_EQ(f.Open(kKindTelnet), kOpened);
    f.sock->Feed(B({255, 253, 24}));
    f.Drain();
    f.Sent();
    Bytes expected;
    for (const char* name : {"xterm", "vt100", "vt100", "xterm"}) {
        f.sock->Feed(B({255, 250, 24, 1, 255, 240}));
        f.Drain();
        EXPECT_EQ(f.Sent(), Ttype(name)) << name;
    }
}

TEST(TelnetNegotiation, TerminalTypeNamesAreEscaped) {
    EXPECT_EQ(TerminalTypeReply("A\xff"), B({255, 250, 24, 0, 'A', 255, 255, 255, 240}));
    EXPECT_EQ(TerminalTypeList("", "SCOANSI", false, ';'), "SCOANSI;ANSI");
    EXPECT_EQ(TerminalTypeList("", "SCOANSI", true, ';'), "ANSI");
    EXPECT_EQ(TerminalTypeList("", "WYSE60", false, ';'), "WYSE60");
}

TEST(TelnetNegotiation, EnvironmentNewAndOldFormats) {
    CommFixture f;
    f.c.settings.environment = "TERMX=1;NOEQUALS;USER=${QUL_USERNAME}";
    f.c.hooks.expandVariables = [](const std::string& s) { return s == "${QUL_USERNAME}" ? std::string("bob") : s; };
    ASSERT_EQ(f.Open(kKindTelnet), kOpened);
    f.sock->Feed(B({255, 253, 39, 255, 250, 39, 1, 255, 240}));
    f.Drain();
    EXPECT_EQ(f.Sent(), B({255, 251, 39, 255, 250, 39, 0, 0}) + S("TERMX") + B({1}) + S("1") + B({0}) + S("USER") +
                            B({1}) + S("bob") + B({255, 240}));
    // The old option uses the reversed codes.
    f.sock->Feed(B({255, 250, 36, 1, 255, 240}));
    f.Drain();
    EXPECT_EQ(f.Sent(), B({255, 250, 36, 0, 1}) + S("TERMX") + B({0}) + S("1") + B({1}) + S("USER") + B({0}) +
                            S("bob") + B({255, 240}));
}

TEST(TelnetNegotiation, EnvironmentTraceKeepsVariablesUnexpanded) {
    CommFixture f;
    f.c.settings.environment = "PW=${QUL_PASSWORD}";
    f.c.hooks.expandVariables = [](const std::string& s) { return s == "${QUL_PASSWORD}" ? std::string("s3cret") : s; };
    ASSERT_EQ(f.Open(kKindTelnet), kOpened);
    f.sock->Feed(B({255, 250, 39, 1, 255, 240}));
    f.Drain();
    EXPECT_EQ(f.Sent(), B({255, 250, 39, 0, 0}) + S("PW") + B({1}) + S("s3cret") + B({255, 240}));
    EXPECT_TRUE(f.TraceHas("PW 1 ${QUL_PASSWORD}")) << f.c.traceText;
    EXPECT_FALSE(f.TraceHas("s3cret")) << f.c.traceText;
}

TEST(TelnetNegotiation, EnvironmentValuesAreEscaped) {
    CommFixture f;
    f.c.settings.environment = std::string("V=a\xff") + "\x01";
    ASSERT_EQ(f.Open(kKindTelnet), kOpened);
    f.sock->Feed(B({255, 250, 39, 1, 255, 240}));
    f.Drain();
    EXPECT_EQ(f.Sent(), B({255, 250, 39, 0, 0, 'V', 1, 'a', 255, 255, 2, 1, 255, 240}));
}

TEST(TelnetNegotiation, OverlongSubnegotiationIsDroppedWhole) {
    CommFixture f;
    ASSERT_EQ(f.Open(kKindTelnet), kOpened);
    Bytes in = B({255, 250, 24, 1});
    in.insert(in.end(), telnet::kMaxSubnegotiation + 10, 'x');
    in = in + B({255, 240, 'k'});
    f.sock->Feed(in);
    EXPECT_EQ(f.Drain(), S("k"));
    EXPECT_EQ(f.Sent(), B({}));
    EXPECT_TRUE(f.TraceHas("[R:iac-string overflow]"));
}

struct SendCase {
    const char* name;
    uint8_t kind;
    int how;  // 0 char, 1 string, 2 buffer
    Bytes data;
    Bytes wire;
};

TEST(TelnetSend, UserDataTransformations) {
    const SendCase cases[] = {
        {"string final CR", kKindTelnet, 1, S("ls\r"), B({'l', 's', '\r', 0})},
        {"string inner CR untouched", kKindTelnet, 1, S("a\rb"), S("a\rb")},
        {"string with 255 goes as buffer", kKindTelnet, 1, B({'a', 255, '\r'}), B({'a', 255, 255, '\r', 0})},
        {"buffer every CR", kKindTelnet, 2, S("a\rb"), B({'a', '\r', 0, 'b'})},
        {"char CR", kKindTelnet, 0, S("\r"), B({'\r', 0})},
        {"char 255 telnet", kKindTelnet, 0, B({255}), B({255, 255})},
        {"char 255 rlogin", kKindRlogin, 0, B({255}), B({255})},
        {"rlogin string CR", kKindRlogin, 1, S("ls\r"), S("ls\r")},
    };
    for (const auto& tc : cases) {
        CommFixture f;
        ASSERT_EQ(f.Open(tc.kind), kOpened) << tc.name;
        f.Sent();
        bool ok = tc.how == 0   ? SendChar(f.c, tc.data[0])
                  : tc.how == 1 ? SendString(f.c, std::string(tc.data.begin(), tc.data.end()))
                                : SendBuffer(f.c, tc.data.data(), tc.data.size());
        EXPECT_TRUE(ok) << tc.name;
        EXPECT_EQ(f.Sent(), tc.wire) << tc.name;
    }
}

TEST(TelnetSend, BareCrSettingAndBreakAndStayalive) {
    CommFixture f;
    f.c.settings.telnetBareCr = true;
    f.c.settings.stayaliveSeconds = 60;
    ASSERT_EQ(f.Open(kKindTelnet), kOpened);
    SendString(f.c, "ls\r");
    EXPECT_EQ(f.Sent(), S("ls\r"));
    SendBreak(f.c);
    EXPECT_EQ(f.Sent(), B({255, 243}));
    // IAC NOP once a minute, first one second after the open.
    int nops = 0;
    for (int s = 0; s < 125; ++s) {
        f.clock.now += 1000;
        PollConnection(f.c);
        Bytes sent = f.Sent();
        nops += int(sent.size() / 2);
    }
    EXPECT_EQ(nops, 3);
    CloseConnection(f.c);
    f.clock.now += 120000;
    PollConnection(f.c);
    EXPECT_EQ(f.Sent(), B({}));
}

// A binary transfer: WILL BINARY, and once the host agrees CRs go bare (a
// NUL after one would be data); a refusal or the end goes back to NVT.
TEST(TelnetSend, BinaryDataForATransfer) {
    struct Case {
        const char* name;
        Bytes answer;
        Bytes bufferWire;  // SendBuffer of "a\r" + 255 while the transfer runs
        Bytes afterEnd;    // sent when it ends
    };
    const Case cases[] = {
        {"agreed", B({255, 253, 0}), B({'a', '\r', 255, 255}), B({255, 252, 0})},
        {"refused", B({255, 254, 0}), B({'a', '\r', 0, 255, 255}), B({})},
    };
    for (const auto& tc : cases) {
        CommFixture f;
        ASSERT_EQ(f.Open(kKindTelnet), kOpened) << tc.name;
        f.Sent();
        f.sock->Feed(tc.answer);
        const std::function<void()> restore = TelnetBinaryData(f.c, 5000);
        EXPECT_EQ(f.Sent(), B({255, 251, 0})) << tc.name;
        const Bytes data = B({'a', '\r', 255});
        SendBuffer(f.c, data.data(), data.size());
        EXPECT_EQ(f.Sent(), tc.bufferWire) << tc.name;
        ASSERT_TRUE(restore) << tc.name;
        restore();
        EXPECT_EQ(f.Sent(), tc.afterEnd) << tc.name;
        SendString(f.c, "ls\r");
        EXPECT_EQ(f.Sent(), B({'l', 's', '\r', 0})) << tc.name;
    }
    // A host that never answers costs the wait once; DO BINARY it did not
    // ask for is refused.
    CommFixture f;
    ASSERT_EQ(f.Open(kKindTelnet), kOpened);
    const uint64_t start = f.clock.MonotonicMillis();
    TelnetBinaryData(f.c, 3000);
    EXPECT_GE(f.clock.MonotonicMillis() - start, 3000u);
    CommFixture g;
    ASSERT_EQ(g.Open(kKindTelnet), kOpened);
    g.sock->Feed(B({255, 253, 0}));
    g.Drain();
    EXPECT_EQ(g.Sent(), B({255, 252, 0}));
    SendChar(g.c, '\r');
    EXPECT_EQ(g.Sent(), B({'\r', 0}));
}

TEST(TelnetSend, RequiredSecurityWithoutItRefusesToSend) {
    CommFixture f;
    f.c.settings.srpAuthentication = 2;
    ASSERT_EQ(f.Open(kKindTelnet), kOpened);
    EXPECT_FALSE(SendString(f.c, "secret\r"));
    EXPECT_EQ(f.Sent(), B({}));
    ASSERT_FALSE(f.dialogs.shown.empty());
    EXPECT_NE(f.dialogs.shown.back().find("SRP authentication failed"), std::string::npos);
}

}  // namespace
}  // namespace qw::comm::testing
