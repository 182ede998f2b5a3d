#pragma once
// The connection layer: the one link between the terminal and the host.
//
// Every link kind hides behind the same operations (open, close, test for
// and read received bytes, send, break, poll). Received bytes land in one
// 8192-byte ring that the engine, the transfers and the command language
// read; the protocol of the kind (telnet, rlogin, a local program, or a
// registered one such as SSH; protocol_layer.h) runs between the transport
// and the ring.
//
// Readiness: while a link is open its descriptor is watched through the
// event pump's registry (platform/fd_watch.h); the pump's callbacks run
// ReceiveNow (and the urgent-data handler for rlogin) on the UI thread.
// Nothing here blocks: connecting and name lookup run inside OpenConnection
// in a nested loop that keeps pumping events (the lookup itself runs off the
// UI thread inside the platform layer, platform/socket.h). The engine reads
// the ring only (ConsumeInput hands a full ring back to the pump); with a
// pump that watches nothing PollConnection receives on every call, and once
// a second whatever the pump does.
//
// All state is in Connection, so a test builds a fresh one.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comm/aux_device.h"
#include "comm/connection_settings.h"
#include "comm/modem_config.h"
#include "comm/protocol_layer.h"
#include "comm/receive_ring.h"
#include "comm/telnet_options.h"

namespace qw::platform {
class Clock;
class Dialogs;
class EventPump;
class Network;
class PtyProcess;
class SerialPort;
class StreamSocket;
struct PtyRequest;
}  // namespace qw::platform

namespace qw::comm {

// Connection kinds: the byte of the settings record and the command line.
enum ConnectionKind : uint8_t {
    kKindNone = 0,
    kKindSerial = 1,
    kKindTelnet = 2,
    kKindPicLan = 4,
    kKindRlogin = 5,
    kKindModem = 6,
    kKindSsh = 7,
    kKindLocalProgram = 8,  // a local command on a pseudo-terminal
    kKindCount = 9,
};

// The state of a kind's support.
enum KindState : uint8_t {
    kNotLoaded = 0,
    kLoaded = 1,      // link closed
    kOpening = 2,     // connect in progress, or the link became unusable
    kOpen = 3,        // the only state in which data moves
    kUnavailable = 4, // the kind's support is missing
};

// The layer's own last-error codes (other values are socket errors in the
// platform's numbering, or line errors of serial ports).
enum LayerError : int {
    kErrNegotiationSend = 12001,
    kErrSocksTimeout = 12007,
    kErrCancelled = 12009,
    kErrSocksRefused = 12010,
    kErrSocksShortReply = 12011,
};

// Results of OpenConnection: 0 when the link is open, else the number of
// its text (OpenResultText); kOpenSocketError's text ends with the error.
enum OpenResult : int {
    kOpened = 0,
    kOpenBadCommPort = 1,
    kOpenBadIrq = 2,
    kOpenBadBaudRate = 3,
    kOpenPortUnavailable = 4,
    kOpenNoMemory = 5,
    kOpenNoSupport = 6,
    kOpenNoSocket = 7,
    kOpenUnknownHost = 8,
    kOpenCannotConnect = 9,
    kOpenIoctlFailed = 10,
    kOpenTimeout = 11,
    kOpenCannotResolve = 12,
    kOpenCancelled = 13,
    kOpenSocksRefused = 14,
    kOpenSocksReceiveError = 15,
    kOpenRefused = 16,
    kOpenSocketError = 17,
    kOpenNoPhoneNumber = 18,
    kOpenNoModemSupport = 19,
    kOpenBadModemName = 20,
    kOpenModemNoLine = 21,
    kOpenModemCannotCall = 22,
    kOpenModemDialFailed = 23,
    kOpenModemCallState = 24,
    kOpenModemNoNames = 25,
    kOpenModemNoLineId = 26,
    kOpenBadCommParameter = 27,
    kOpenModemBusy = 28,
    kOpenModemNoAnswer = 29,
    kOpenModemNoDialTone = 30,
    kOpenSshLoginFailed = 31,
    kOpenSshUnavailable = 32,
    kOpenResultCount = 33,
};

// Line-drop policy.
enum LineDropPolicy : uint8_t { kDropQuit = 0, kDropReconnect = 1, kDropStay = 2 };

// Returned by ReadInputByte when no byte is waiting; never a byte value.
inline constexpr int kNoInput = -1;

// The settings the layer and its protocols read.
struct ConnectionSettings {
    bool statusLine = true;             // communication errors are announced only with it on
    uint16_t charDelay = 0;             // after each sent byte, 0.1 ms units (not telnet/SSH)
    uint8_t lineDropPolicy = kDropQuit;
    std::string hostName;               // host, host:port, [v6]:port
    uint8_t kind = kKindTelnet;
    std::string socksServer;            // empty: no SOCKS
    bool keepAlive = false;
    uint8_t srpAuthentication = 0;      // 0 off, 1 optional, 2 required
    uint8_t encryption = 0;             // 0 off, 1 optional, 2 required
    uint32_t stayaliveSeconds = 0;
    bool debugWindow = false;           // "Communication Debug" window shown
    bool telnetBareCr = false;          // a string's final CR without the NUL
    // Telnet and rlogin.
    bool fullDuplex = true;             // changed by the host's WILL/WONT ECHO
    std::string terminalType = "VT220";
    std::string termName;               // one name or a list
    std::string environment = "QUILL=${QUL_PROGRAM}";
    std::string loginUser;              // may hold variables
    char listSeparator = ';';
    bool sendWindowSize = true;
    bool negotiateAtConnect = true;
    bool requestBinary = false;
    bool oldStyleScoansi = false;
    // Local program: the command line; empty runs the user's login shell.
    std::string localCommand;
    // What the Backspace key sends (8 or 127): the erase character of the
    // local program's terminal and of the SSH pseudo-terminal.
    uint8_t backspace = 8;
    bool utf8Text = false;  // the host's text is UTF-8 (the local program's terminal erases characters)
    // Serial and modem: the line (the record's letter, data bits, stop-bit
    // code and stored baud), COMn, and the modem's device and dialling.
    char parity = 'e';
    uint16_t dataBits = 7;
    uint16_t stopBits = 1;
    uint16_t baud = 19200;       // 1152/1280/2560 stand for 115200/128000/256000
    uint8_t port = 1;
    std::string modemName;       // a device path or port name; empty: COMn
    std::string dialNumber;
    uint16_t dialWaitTenths = 0;
    uint16_t dialRetries = 0;
    bool receiveQuiet = false;   // modem responses are not shown while dialling
    ModemConfig modem;           // the init string, dial method and port speed
};

// What the layer needs from the rest of the program. Every member may be
// left empty; the layer then does without.
struct ConnectionHooks {
    // The variable expander (${NAME} and friends).
    std::function<std::string(const std::string&)> expandVariables;
    // The "Username" prompt ("Enter username:"); nullopt when cancelled.
    std::function<std::optional<std::string>()> askUserName;
    // Title and menus show whether the link is open.
    std::function<void()> refreshStatus;
    // The line dropped under the Quit policy: end the program (run state 4).
    std::function<void()> requestQuit;
    // A reconnect after a line drop succeeded: arm the automatic login.
    std::function<void()> armAutoLogin;
    // Telnet authentication took over the login: no automatic login.
    std::function<void()> disarmAutoLogin;
    // Status-line announcement at a column, with attribute 7; empty text
    // erases what was announced.
    std::function<void(int column, const std::string& text)> announce;
    // The connect progress text ("Resolving ...", "Connecting to ..."), and
    // an empty text once the link is open.
    std::function<void(const std::string& text)> progress;
    // Polled while connecting: true when the user pressed Cancel or the run
    // reached its time limit.
    std::function<bool()> cancelRequested;
    // The "Communication Debug" window: shows the whole trace text with the
    // caret at the end (created when absent).
    std::function<void(const std::string& title, const std::string& text)> showTraceWindow;
    // A line (with its CR LF) appended while the window is open.
    std::function<void(const std::string& line)> appendTraceWindow;
    std::function<void()> hideTraceWindow;
    // What a modem says while dialling, for the terminal screen.
    std::function<void(const std::string& text)> modemText;
    // Polled while a modem dials: true once the user pressed Alt-A (or F9)
    // since `dialStarting` was called at the start of the dial.
    std::function<void()> dialStarting;
    std::function<bool()> dialAbortRequested;
    // Communications debugging: a trace line written to the terminal screen.
    std::function<void(const std::string& line)> writeDebugLine;
    // Telnet security hands over ENCRYPT and AUTHENTICATION (telnet_options.h).
    TelnetSecurity* telnetSecurity = nullptr;
};

using ProtocolFactory = std::function<std::unique_ptr<ProtocolLayer>()>;

struct ConnectionIo;  // the ProtocolIo of a connection (connection.cpp)

struct Connection {
    Connection(platform::Network& network, platform::EventPump& pump, platform::Clock& clock,
               platform::Dialogs* dialogs = nullptr);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    platform::Network& network;
    platform::EventPump& pump;
    platform::Clock& clock;
    platform::Dialogs* dialogs;
    std::string programTitle = "QuillWin";
    // The program's Settings record. When set, the layer reads its fields
    // at each open and each poll, and writes back what it changes itself;
    // without it `settings` is used as it stands (tests).
    settings::Record* record = nullptr;
    ConnectionSettings settings;
    bool settingsChanged = false;  // `settings` holds a change for the record
    ConnectionHooks hooks;
    bool commDebug = false;  // the "/V" switch

    std::array<uint8_t, kKindCount> kindState{};
    ReceiveRing ring;
    int lastError = 0;
    // Why the last open failed in the protocol's own words (the SSH login's
    // reason), when the open result's text alone would not say.
    std::string openFailure;

    // Trace text of the whole run, CR LF after every line.
    std::string traceText;
    bool traceWindowOpen = false;
    std::vector<std::string> screenEchoQueue;  // "/V": at most 50 lines

    // The open link.
    uint8_t linkKind = kKindNone;
    std::unique_ptr<platform::StreamSocket> socket;
    std::unique_ptr<platform::PtyProcess> pty;
    // The exit status of the last local program once its link closed (-1:
    // none, or it did not end by itself).
    int localExitStatus = -1;
    std::unique_ptr<platform::SerialPort> serial;  // serial and modem kinds
    std::unique_ptr<ProtocolLayer> protocol;
    int watchId = 0;
    bool watchReading = false;
    std::string localAddress;
    std::string connectedHost;
    bool sendCheckPassed = false;
    bool receiving = false;
    bool opening = false;      // OpenConnection runs its connect loop
    bool cancelOpen = false;   // CloseConnection came while it ran
    bool starting = false;     // the protocol's Start runs (it reads the wire itself)
    bool inHasInput = false;
    int protocolDepth = 0;     // protocol calls on the stack
    bool dropPending = false;  // the line dropped; the policy runs at a safe point
    bool quitRequested = false;  // the line dropped under the Quit policy
    uint64_t nextPeriodicReceive = 0;
    uint64_t nextStayalive = 0;
    uint64_t lastInputMillis = 0;  // when the last host byte came
    uint64_t openedMillis = 0;     // when the link last opened

    // Window size for NAWS, rlogin and the local program's pty.
    int columns = 80;
    int rows = 24;
    int pixelWidth = 0;
    int pixelHeight = 0;

    // Telnet per-connection state (telnet_options.h).
    TelnetState telnet;
    // Rlogin: the host asked for local ^S/^Q flow control (cooked mode).
    bool rloginFlowControl = true;
    // Input and output hooks of telnet encryption.
    std::function<uint8_t(uint8_t)> inputHook;
    std::function<void(uint8_t*, size_t)> outputHook;

    // Status announcement of the poll.
    uint64_t announceEraseAt = 0;
    bool announced = false;
    std::vector<int> announcedColumns;
    bool overrunWarned = false;

    std::array<ProtocolFactory, kKindCount> factories;
    std::function<std::unique_ptr<platform::PtyProcess>(const platform::PtyRequest&, std::string*)> startProgram;
    // Opens a serial device (the system's termios port; a fake in tests),
    // and the user's names for ports (COM3=/dev/ttyUSB0).
    SerialOpener openSerial;
    PortMap ports;
    // The serial devices present, for the modem list.
    std::function<std::vector<std::string>()> listSerialDevices;
    // The local-program command line the user gave (ApproveLocalProgram).
    std::optional<std::string> approvedLocalCommand;
    std::unique_ptr<ConnectionIo> io;
};

// Installs the protocol of a kind (SSH registers kind 7).
void SetProtocolFactory(Connection& c, uint8_t kind, ProtocolFactory factory);

// The user chose to run commandLine as a local program (the command line's
// /TL or LOCAL://, the settings dialog, the settings file loaded at start).
// Kind 8 opens only a command approved here: the host can patch the record
// and ask for a reconnect, but never pick what runs on this machine.
void ApproveLocalProgram(Connection& c, const std::string& commandLine);

// fresh opens a new link (closing an open one first); without it, nothing is
// done for the network kinds. 0 or an open result (ConnectErrorText).
int OpenConnection(Connection& c, bool fresh = true);
void CloseConnection(Connection& c);
void ShutdownConnections(Connection& c);
bool IsConnected(const Connection& c);

bool HasInput(Connection& c, size_t n = 0);
size_t InputCount(Connection& c);
// The next byte, or kNoInput.
int ReadInputByte(Connection& c, bool strip7 = false, bool skipNul = false);
// Copies up to max unread bytes, stopping before the first outside low..high.
size_t ReadInputBlock(Connection& c, uint8_t* dest, size_t max, uint8_t low = 0, uint8_t high = 255);
// The unread bytes that lie in one piece at the ring's read position; they
// stay unread until ConsumeInput takes them.
std::pair<const uint8_t*, size_t> PeekInput(Connection& c);
// The reader took n bytes straight from the ring. When the ring was full,
// the watch reads again and is marked ready, so the next pump receives
// (also what a protocol already holds) without waiting for the descriptor.
void ConsumeInput(Connection& c, size_t n);
void FlushInput(Connection& c);
void StripInputParity(Connection& c);

bool SendRaw(Connection& c, const uint8_t* data, size_t n);
bool SendChar(Connection& c, uint8_t byte);
bool SendString(Connection& c, std::string_view s);
bool SendBuffer(Connection& c, const uint8_t* data, size_t n);
void SendBreak(Connection& c);
// Asks the protocol to take our data as 8-bit binary, or back to its own form
// (see ProtocolLayer::BinaryTransmission).
bool BinaryTransmission(Connection& c, bool on);
void ResumeOutput(Connection& c);

// The periodic housekeeping of the main loop; returns the last error.
int PollConnection(Connection& c);
// When PollConnection next has work by the clock (monotonic milliseconds):
// a keep-alive, a notice to erase, the receiving of a link that nothing
// watches (at the given interval); ~0 when nothing is due. A watched link
// needs no periodic receive: its readiness wakes the loop.
uint64_t PollDueAt(const Connection& c, uint64_t unwatchedIntervalMs = 55);
int PeekLastError(const Connection& c);
int TakeLastError(Connection& c);
void ReceiveNow(Connection& c);

std::string LocalHostName(Connection& c);
// A screen-size change (or the first size): NAWS, rlogin, the pty, SSH.
void NotifyWindowSize(Connection& c, int columns, int rows, int pixelWidth = 0, int pixelHeight = 0);

// The text of an open result: the program's string 12000 + code.
std::string ConnectErrorText(int code, int savedError = 0);
// The built-in text of string 12000 + code, or nullptr.
const char* OpenResultText(int code);

// A short notice on the status line, erased by the poll a few seconds later.
void Announce(Connection& c, const std::string& text);
void Announce(Connection& c, int column, const std::string& text);

// The protocol trace.
void TraceSent(Connection& c, std::string_view text);
void TraceReceived(Connection& c, std::string_view text);
void TraceNote(Connection& c, std::string_view text);
void ReportCommError(Connection& c, std::string_view text, std::string_view title);
void ShowTraceWindow(Connection& c);
void HideTraceWindow(Connection& c);
// The debug window was closed by the user: turns the debug setting off.
void TraceWindowClosed(Connection& c);
// Writes the queued "/V" trace lines to the screen.
void FlushScreenEcho(Connection& c);

inline constexpr const char* kTraceWindowTitle = "Communication Debug";
inline constexpr const char* kErrorTitle = "Quill error";
inline constexpr const char* kSocketErrorTitle = "Quill WINSOCK.DLL error";

}  // namespace qw::comm
