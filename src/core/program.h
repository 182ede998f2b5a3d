#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/auto_login.h"
#include "core/services.h"
#include "core/startup_options.h"
#include "core/tick_clock.h"
#include "platform/dialogs.h"
#include "platform/files.h"

namespace qw::core {

enum RunState : uint8_t {
    kRunning = 0,
    kQuit = 1,        // quit command, Quit menu item, another instance
    kDropOut = 2,     // DROPOUT
    kStay = 3,        // STAY: end without the shutdown steps
    kQuitAfterDrop = 4,  // line-drop policy "Quit" or the run-time limit
};

inline constexpr size_t kMaxPendingCommand = 255;
inline constexpr size_t kMaxPendingString = 132;
inline constexpr size_t kMaxPendingLine = 80;
inline constexpr size_t kWidePieceBytes = 241;  // pieces of just over 240 bytes
inline constexpr size_t kMaxSendBytes = 255;    // what one send of the connection layer takes
inline constexpr uint32_t kIdleBellTicks = 1080;
// Block and local modes hold reception while at most this many bytes wait.
inline constexpr size_t kSuppressedBytes = 260;

// The borrowed services the spine drives.
struct Services {
    platform::Dialogs* dialogs = nullptr;
    SettingsPort* settings = nullptr;
    ConnectionPort* connection = nullptr;
    ScreenPort* screen = nullptr;
    KeyboardPort* keyboard = nullptr;
    CommandPort* commands = nullptr;
    WindowPort* window = nullptr;
    AuxiliaryPort* aux = nullptr;
};

// Everything the spine keeps for one run.
struct CoreState {
    uint8_t runState = kRunning;
    std::string pendingCommand;
    std::string pendingString;
    std::u16string pendingWide;
    std::string pendingLine;
    std::string lastLineSent;
    bool retransmitRequest = false;

    bool hostReady = true;   // cleared in half-duplex line mode after a CR
    // TIMEOUT: a keyboard the host locked is unlocked after this many tenths
    // of a second without a byte from it (0: never).
    uint32_t lockTimeoutTenths = 0;
    Deadline lockTimeout;
    uint64_t lockSeenChange = 0;  // the screen's change count when it was armed
    // A line went out (a CR) and the host has not answered it yet.
    bool lineSent = false;
    // The screen's change and prompt counts when it went, or when the host's
    // answer was last seen.
    uint64_t lineSentChange = 0;
    uint64_t lineSentPrompts = 0;
    Deadline waitFor;        // a wait-for string is active while armed
    Deadline sendDelay;
    // Half-duplex line mode: the host's answer arms it, each byte more re-arms
    // it; when it passes, the host is ready for the next line.
    Deadline inputDelay;
    Deadline idleBell;
    Deadline runTimeLimit;
    bool deferredBell = false;

    bool statusRefreshRequested = false;
    bool fullStatusRefresh = false;
    uint32_t lastStatusTick = 0xFFFFFFFF;
    bool pumpingFromMainLoop = false;

    // What the status line's indicators showed last.
    std::optional<StatusIndicators> shownIndicators;

    AutoLogin autoLogin;
    std::string versionText;
    std::string lastStatusMessage;
    int exitCode = 0;

    // The GNU-style run controls.
    Deadline exitAfter;
    std::string exitOn;
    uint64_t exitOnCheckedChange = ~uint64_t(0);
    uint32_t exitOnCheckedTick = 0xFFFFFFFF;
};

class Program {
public:
    Program(Services services, TickClock clock) : s_(services), clock_(clock) {}

    CoreState& State() { return st_; }
    const CoreState& State() const { return st_; }
    TickClock& Clock() { return clock_; }

    // The startup sequence up to, not including, the main loop. Returns false
    // when the program must end at once (exit code in State().exitCode).
    bool Start(StartupOptions options, const platform::ProgramDirs& dirs);
    // The main loop until the run state leaves 0, then the shutdown.
    void Run();
    // One step of the main loop.
    void Step();
    // The transmit step; true when it sent something.
    bool TransmitStep();
    void Shutdown();

    // Requests from commands and menus.
    void SetPendingCommand(std::string line);
    void QueueString(std::string text);
    void QueueLine(std::string line);
    void QueueWide(std::u16string text);
    // The receive side hands every printable byte here while auto-login is armed.
    void OnReceivedPrintable(char c);
    void ArmAutoLogin();
    // The state change of quit, dropout and stay: only after the check agrees.
    bool RequestEnd(uint8_t state);
    // The host counts as ready for the next line (the keyboard unlock key
    // ends a half-duplex line mode wait too).
    void HostAnswered();
    // Runs after every step of the main loop.
    std::function<void()> onStep;
    // A wait for host text ran out; true when something (the error key) took
    // over, else the connection-failure macro runs.
    std::function<bool()> onWaitForExpired;
    // The keyboard lock timed out (TIMEOUT): the last line goes again as
    // RETRANSMIT sends it; unset, the spine's own last line goes.
    std::function<void()> onLockTimeout;

private:
    bool SendByte(char c);
    // LOCK: the keyboard waits for the host's ready.
    bool KeyboardLocked(const SpineSettings& v) const;
    // Bytes a key definition sent: a Return in them locks the keyboard (IMOS).
    void LockAfterReturn(const SpineSettings& v, std::string_view sent);
    void CheckLockTimeout(bool locked);
    // Half-duplex line mode: the host's prompt or its answer and the input
    // delay make it ready again after a line.
    void FollowHostAnswer(const SpineSettings& v);
    StatusIndicators Indicators(const SpineSettings& v) const;
    void ShowIndicators(const SpineSettings& v);
    bool SendText(const std::string& text);
    void NoteSendFailure();
    void RunPendingCommand();
    void IdleWork();
    void RefreshStatus();
    void CheckRunControls();
    // The screen changed since the last search for the --exit-on text.
    bool ExitOnCheckOwed() const;
    // Whether the receive step runs (scroll lock and block modes hold it).
    bool ReceiveWanted() const;
    // When the loop must turn again without an event: 0 at once.
    uint64_t NextDue(bool sent) const;
    void Rest(bool sent);

    Services s_;
    TickClock clock_;
    CoreState st_;
    StartupOptions options_;
};

}  // namespace qw::core
