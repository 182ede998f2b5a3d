#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "core/windowless_port.h"
#include "spine_doubles.h"
#include "core/program.h"
#include "platform/headless/headless_services.h"

using namespace qw::core;
using namespace qw::core::testing;
using namespace qw;

namespace {

struct RecordingConnection : NoConnection {
    int openResult = 0;
    bool failSends = false;
    int closes = 0;
    int opens = 0;
    int Open(bool) override {
        ++opens;
        return openResult;
    }
    std::string ResultText(int r) const override { return "OPEN FAILED " + std::to_string(r); }
    std::vector<size_t> sendSizes;
    std::function<void()> onSend;
    bool Send(std::string_view b) override {
        if (failSends) return false;
        sendSizes.push_back(b.size());
        if (onSend) onSend();
        return NoConnection::Send(b);
    }
    void Close() override { ++closes; }
};

struct CountingSettings : DefaultSettings {
    std::vector<bool> checks;
    bool allow = true;
    bool ExitCheck(bool canCancel) override {
        checks.push_back(canCancel);
        return allow;
    }
};

struct SmallScreen : PlainScreen {
    bool memoryOk = true;
    bool ready = true;  // the host's ready-for-input flag
    bool HostReady() const override { return ready; }
    void SetHostReady(bool r) override { ready = r; }
    uint64_t prompts = 0;  // BELs from the host
    uint64_t PromptCount() const override { return prompts; }
    std::vector<std::string> types;
    bool InitMemory(long, uint32_t) override { return memoryOk; }
    bool SelectTerminalType(const std::string& n) override {
        types.push_back(n);
        return n == "VT220" || n == "VT100";
    }
};

struct CommandsSeen : NoCommands {
    uint32_t result = 1;
    std::string replies;
    uint32_t Run(const std::string& line) override {
        ran.push_back(line);
        return result;
    }
    std::string TakeReplies() override { return std::exchange(replies, {}); }
};

// A pump that no event ever reaches: every wait is counted and lets the
// clock run to its end; one without a timeout lasts a simulated hour.
struct CountingPump final : platform::EventPump {
    explicit CountingPump(platform::ManualClock& c) : clock(c) {}
    bool PumpPending() override { return false; }
    void WaitForEvents(int timeoutMs) override {
        waits.push_back(timeoutMs);
        clock.now += timeoutMs < 0 ? 3600 * 1000 : uint64_t(timeoutMs);
    }
    platform::ManualClock& clock;
    std::vector<int> waits;
};

struct Fixture : ::testing::Test {
    platform::ManualClock clock{1000};
    CountingPump pump{clock};
    platform::QueueDialogs dialogs;
    CountingSettings settings;
    RecordingConnection connection;
    SmallScreen screen;
    PlainKeyboard keyboard;
    CommandsSeen commands;
    WindowlessPort window{pump, dialogs};
    AuxiliaryPort aux;
    Program program{Services{&dialogs, &settings, &connection, &screen, &keyboard, &commands, &window, &aux},
                    TickClock(clock)};

    bool Start(StartupOptions o = {}) {
        settings.values.hostName = "h";
        return program.Start(o, platform::ProgramDirs{});
    }
};

}  // namespace

TEST_F(Fixture, TransmitSourcesInTheirOrder) {
    ASSERT_TRUE(Start());
    program.QueueLine("line");
    program.QueueString("str");
    keyboard.queue = {'k'};
    program.State().retransmitRequest = true;
    program.State().lastLineSent = "again";
    std::vector<std::string> sends;
    for (int i = 0; i < 4; ++i) {
        connection.sent.clear();
        program.TransmitStep();
        sends.push_back(connection.sent);
    }
    EXPECT_EQ(sends, (std::vector<std::string>{"again\r", "str", "line\r", "k"}));
    EXPECT_EQ(program.State().lastLineSent, "line");
}

namespace {

// Steps the loop through one simulated second; the clock moves only while
// the loop waits.
std::vector<int> WaitsOverASecond(Fixture& f) {
    f.pump.waits.clear();
    const uint64_t end = f.clock.now + 1000;
    for (int steps = 0; f.clock.now < end && steps < 1000; ++steps) f.program.Step();
    return f.pump.waits;
}

}  // namespace

// Half-duplex line mode: after a line nothing more goes until the host's
// prompt (a BEL), or until its answer has been followed by the input
// delay's quiet; ScreenPort::ClearAndHome stands for the host's bytes.
TEST_F(Fixture, HalfDuplexLineModeWaitsForTheHostAfterEachLine) {
    settings.values.autoLineFeed = true;
    settings.values.halfDuplexLine = true;
    settings.values.inputDelayTenths = 5;  // 9 ticks, 495 ms
    ASSERT_TRUE(Start());
    program.Step();
    keyboard.queue = {'\r', 'x', '\r', 'y', '\r', 'z'};
    program.TransmitStep();
    EXPECT_EQ(connection.sent, "\r\n");
    EXPECT_TRUE(program.State().lineSent);
    EXPECT_FALSE(program.State().hostReady);
    // A quiet host: nothing goes, and nothing is due by the clock.
    EXPECT_EQ(WaitsOverASecond(*this), std::vector<int>{-1});
    EXPECT_EQ(connection.sent, "\r\n");

    // Its prompt ends the wait at once.
    ++screen.prompts;
    program.TransmitStep();
    program.TransmitStep();
    EXPECT_EQ(connection.sent, "\r\nx\r\n");

    // Its answer does once it has been quiet for the input delay; each byte
    // more starts the delay again, and the loop sleeps until it is over.
    screen.ClearAndHome();
    program.TransmitStep();
    clock.now += 400;
    screen.ClearAndHome();
    program.TransmitStep();
    const uint64_t lastByte = clock.now;
    std::vector<uint32_t> sentAt;
    connection.onSend = [&] { sentAt.push_back(uint32_t(clock.now - lastByte)); };
    const std::vector<int> waits = WaitsOverASecond(*this);
    EXPECT_EQ(connection.sent, "\r\nx\r\ny\r\n");
    ASSERT_EQ(sentAt.size(), 2u);
    EXPECT_EQ(sentAt[0], 496u);
    EXPECT_EQ(waits.front(), 496);

    // The keyboard unlock key ends the wait too.
    program.HostAnswered();
    program.TransmitStep();
    EXPECT_EQ(connection.sent, "\r\nx\r\ny\r\nz");
}

TEST_F(Fixture, OutsideHalfDuplexLineModeTheNextLineGoesAtOnce) {
    settings.values.autoLineFeed = true;
    ASSERT_TRUE(Start());
    keyboard.queue = {'\r', 'x'};
    program.TransmitStep();
    program.TransmitStep();
    EXPECT_EQ(connection.sent, "\r\nx");
    EXPECT_TRUE(program.State().hostReady);
    EXPECT_FALSE(program.State().lineSent);
}

TEST_F(Fixture, WideTextGoesInPiecesAndFailuresAreShown) {
    ASSERT_TRUE(Start());
    program.QueueWide(std::u16string(500, u'a'));
    program.TransmitStep();
    EXPECT_EQ(connection.sent, std::string(500, 'a'));
    connection.failSends = true;
    program.QueueString("zz");
    program.TransmitStep();
    EXPECT_EQ(screen.status, "UNABLE TO TRANSMIT");
}

TEST_F(Fixture, RepliesLongerThanOneSendGoWhole) {
    // A line reply of 255 characters and its Return: the connection layer
    // takes 255 bytes a send, and none is cut off.
    ASSERT_TRUE(Start());
    commands.replies = std::string(255, 'r') + "\r";
    program.TransmitStep();
    EXPECT_EQ(connection.sent, std::string(255, 'r') + "\r");
    EXPECT_EQ(connection.sendSizes, (std::vector<size_t>{255, 1}));
}

TEST_F(Fixture, PendingCommandsRunAndInvalidOnesAreReported) {
    ASSERT_TRUE(Start());
    program.SetPendingCommand("CLS");
    program.Step();
    EXPECT_EQ(commands.ran.back(), "CLS");
    EXPECT_TRUE(program.State().pendingCommand.empty());
    commands.result = 0;
    program.SetPendingCommand("NONSENSE");
    program.Step();
    EXPECT_EQ(screen.status, "INVALID FUNCTION");
    program.SetPendingCommand(std::string(400, 'A'));
    EXPECT_EQ(program.State().pendingCommand.size(), kMaxPendingCommand);
}

TEST_F(Fixture, RunStatesAndShutdown) {
    ASSERT_TRUE(Start());
    settings.allow = false;
    EXPECT_FALSE(program.RequestEnd(kQuit));  // the save check refused
    EXPECT_EQ(program.State().runState, kRunning);
    settings.allow = true;
    EXPECT_TRUE(program.RequestEnd(kStay));
    program.Run();
    EXPECT_EQ(connection.closes, 0);  // STAY leaves the connection open

    Fixture* f = this;
    f->program.State().runState = kRunning;
    EXPECT_TRUE(program.RequestEnd(kDropOut));
    program.Run();
    EXPECT_EQ(connection.closes, 1);
}

TEST_F(Fixture, RunTimeLimitEndsWithTheCheckThatCannotCancel) {
    settings.values.runTimeLimitSeconds = 2;
    ASSERT_TRUE(Start());
    const uint64_t limit = clock.now + 2 * 18 * 55;
    program.Run();
    // The idle loop slept until the limit and ended there.
    EXPECT_GT(clock.now, limit);
    EXPECT_LE(clock.now, limit + 2);
    EXPECT_EQ(program.State().runState, kQuitAfterDrop);
    EXPECT_EQ(settings.checks, std::vector<bool>{false});
    EXPECT_EQ(connection.closes, 1);
}

TEST_F(Fixture, StartupSequence) {
    StartupOptions o;
    o.terminalType = "BOGUS";
    o.keyDefinitions = {{'m', "hi\r"}};
    o.startupKey = 'm';
    o.credentials = "bob:pw";
    ASSERT_TRUE(Start(o));
    EXPECT_EQ(screen.types, (std::vector<std::string>{"BOGUS", "VT220"}));
    EXPECT_EQ(keyboard.queue.size(), 3u);  // the startup macro runs
    EXPECT_EQ(program.State().autoLogin.state, AutoLogin::kWaitLogin);
    EXPECT_EQ(program.State().versionText, "Version 12.6za");
    for (char c : std::string("login:")) program.OnReceivedPrintable(c);
    EXPECT_EQ(program.State().pendingString, "bob\r");
}

TEST_F(Fixture, StartupFailures) {
    screen.memoryOk = false;
    EXPECT_FALSE(Start());
    EXPECT_EQ(program.State().exitCode, 1);

    screen.memoryOk = true;
    connection.openResult = 3;
    StartupOptions named;
    named.hostNamed = true;
    named.host = "h";
    EXPECT_FALSE(Start(named));  // a named host that fails ends the program
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.shown.back(), "QuillWin: OPEN FAILED 3");

    EXPECT_TRUE(Start());  // otherwise the user may mend it from the menu
}

TEST_F(Fixture, ChooserCancelEndsAtOnce) {
    StartupOptions o;
    o.chooseSettings = true;
    EXPECT_FALSE(Start(o));
    EXPECT_EQ(program.State().exitCode, 0);
}

TEST_F(Fixture, FirstRunAbortEndsBeforeTheConnection) {
    settings.aborted = true;
    settings.values.autoConnect = true;
    settings.values.connectionKind = kKindLocalProgram;
    EXPECT_FALSE(Start());
    EXPECT_EQ(program.State().exitCode, 0);
    EXPECT_EQ(connection.opens, 0);
    EXPECT_TRUE(screen.types.empty());
}

// Idle is asleep: the loop waits once, however long, when nothing is due,
// and otherwise only until the earliest thing that is.
TEST_F(Fixture, IdleLoopSleepsUntilSomethingIsDue) {
    ASSERT_TRUE(Start());
    program.Step();  // the start-up's status refresh
    EXPECT_EQ(WaitsOverASecond(*this), std::vector<int>{-1});

    // A wait for host text that runs out in 300 ms.
    program.State().waitFor = program.Clock().After(6);  // 330 ms
    const uint64_t expiry = program.State().waitFor.atMillis;
    const uint64_t before = clock.now;
    std::vector<int> waits = WaitsOverASecond(*this);
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_EQ(before + uint64_t(waits[0]), expiry + 1);
    EXPECT_FALSE(program.State().waitFor.armed);
    EXPECT_EQ(waits[1], -1);

    // A command runs at once; the status line follows it at the next tick.
    program.SetPendingCommand("CLS");
    waits = WaitsOverASecond(*this);
    EXPECT_EQ(commands.ran.back(), "CLS");
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_GT(waits[0], 0);
    EXPECT_LE(waits[0], int(kMillisPerTick));
    EXPECT_FALSE(program.State().statusRefreshRequested);
    EXPECT_EQ(waits[1], -1);
}

// Typed-ahead keys still go out one a tick, and then the loop sleeps.
TEST_F(Fixture, QueuedKeysGoATickApart) {
    ASSERT_TRUE(Start());
    program.Step();
    keyboard.queue = {'a', 'b', 'c'};
    std::vector<uint32_t> ticks;
    connection.onSend = [&] { ticks.push_back(program.Clock().Now()); };
    const std::vector<int> waits = WaitsOverASecond(*this);
    EXPECT_EQ(connection.sent, "abc");
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_EQ(ticks[1], ticks[0] + 1);
    EXPECT_EQ(ticks[2], ticks[1] + 1);
    EXPECT_EQ(waits.back(), -1);
    EXPECT_EQ(waits.size(), 4u);
}

// LOCK with IMOS: a Return from a key definition locks the keyboard until
// the host is ready; TIMEOUT unlocks it when the host stays quiet, and the
// loop sleeps until then rather than looking every tick.
TEST_F(Fixture, LockedKeyboardWaitsForTheHostOrItsTimeOut) {
    settings.values.keyboardLock = true;
    settings.values.lockAfterReturn = true;
    ASSERT_TRUE(Start());
    program.Step();
    program.State().lockTimeoutTenths = 5;
    program.State().lastLineSent = "last";
    keyboard.runActive = true;
    keyboard.queue = {'a', '\r', 'x'};
    program.TransmitStep();
    program.TransmitStep();
    EXPECT_EQ(connection.sent, "a\r");
    EXPECT_FALSE(screen.ready);
    const std::vector<int> waits = WaitsOverASecond(*this);
    EXPECT_EQ(connection.sent, "a\rlast\rx");  // the last line again, then the rest of the run
    EXPECT_EQ(screen.bells, 1);
    EXPECT_TRUE(screen.ready);
    EXPECT_LE(waits.size(), 6u);
    EXPECT_GE(*std::max_element(waits.begin(), waits.end() - 1), 400);

    // Each byte from the host starts the time-out again.
    keyboard.queue = {'\r'};
    program.TransmitStep();
    program.TransmitStep();
    clock.now += 400;
    screen.ClearAndHome();  // the host sent something
    program.TransmitStep();
    clock.now += 400;
    program.TransmitStep();
    EXPECT_FALSE(screen.ready);
    clock.now += 200;
    program.TransmitStep();
    EXPECT_TRUE(screen.ready);
    EXPECT_EQ(screen.bells, 2);

    // A typed Return does not lock; without LOCK the host's not-ready holds nothing.
    connection.sent.clear();
    keyboard.runActive = false;
    keyboard.queue = {'\r'};
    program.TransmitStep();
    EXPECT_TRUE(screen.ready);
    settings.values.keyboardLock = false;
    screen.ready = false;
    keyboard.queue = {'y'};
    program.TransmitStep();
    EXPECT_EQ(connection.sent, "\ry");
}

namespace {

// Keys as the window hands them over: events that PumpKeyEvent takes into
// the type-ahead ring one at a time.
struct TypingKeyboard final : PlainKeyboard {
    int PumpKeyEvent() override {
        if (events.empty()) return -1;
        const int k = events.front();
        events.erase(events.begin());
        queue.push_back(k);
        return k;
    }
    bool KeyEventWaiting() const override { return !events.empty(); }
    std::vector<int> events;
};

// A host that never stops sending: bytes always wait, and every receive
// step uses its whole slice of time. A key is typed during the sixth.
struct FloodScreen final : PlainScreen {
    explicit FloodScreen(platform::ManualClock& c, TypingKeyboard& k) : clock(c), keyboard(k) {}
    size_t BytesWaiting() const override { return 8192; }
    void ReceiveLoop() override {
        if (++steps == 6) {
            keyboard.events.push_back('k');
            typedAt = clock.now;
        }
        clock.now += kReceiveSliceMillis;
    }
    platform::ManualClock& clock;
    TypingKeyboard& keyboard;
    int steps = 0;
    uint64_t typedAt = 0;
};

}  // namespace

TEST_F(Fixture, KeyTypedDuringAFloodGoesWithinTheReceiveSlice) {
    TypingKeyboard typing;
    FloodScreen flood(clock, typing);
    Program p{Services{&dialogs, &settings, &connection, &flood, &typing, &commands, &window, &aux},
              TickClock(clock)};
    settings.values.hostName = "h";
    ASSERT_TRUE(p.Start({}, platform::ProgramDirs{}));
    uint64_t sentAt = 0;
    connection.onSend = [&] { sentAt = clock.now; };
    pump.waits.clear();
    for (int i = 0; i < 20 && !sentAt; ++i) p.Step();
    ASSERT_EQ(connection.sent, "k");
    EXPECT_LE(sentAt - flood.typedAt, kReceiveSliceMillis);
    // The flood was never held up by a wait, before the key or after it:
    // every step received.
    const int received = flood.steps;
    for (int i = 0; i < 20; ++i) p.Step();
    EXPECT_TRUE(pump.waits.empty()) << pump.waits.size() << " waits";
    EXPECT_EQ(flood.steps, received + 20);
}
