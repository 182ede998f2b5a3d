#pragma once
// Dialling a Hayes modem by AT commands: the DIAL command on a serial link
// and the modem kind's call. The dialer speaks through DialIo, so it runs
// the same over the open link and over a test's scripted modem.
#include <cstdint>
#include <optional>
#include <string>

namespace qw::comm {

class DialIo {
public:
    virtual ~DialIo() = default;
    virtual bool Send(const std::string& bytes) = 0;
    // The next byte from the modem within timeoutMs (events keep flowing
    // meanwhile); nullopt when none came.
    virtual std::optional<uint8_t> ReadByte(int timeoutMs) = 0;
    // Waits ms with events flowing; false when the user aborted.
    virtual bool Wait(int ms) = 0;
    // The user's abort (Alt-A) or the end of the run.
    virtual bool Aborted() = 0;
    // What the modem says, for the screen (dial responses with CR LF).
    virtual void Show(const std::string& text) = 0;
    // The status line at a column (empty text erases).
    virtual void Status(int column, const std::string& text) = 0;
    virtual void Trace(const std::string& text) = 0;
};

struct DialRequest {
    std::string number;   // at most 60 characters
    int waitTenths = 0;   // between attempts
    int retries = 0;      // further attempts after the first
    bool echo = true;     // show the modem's responses
    std::string init = "ATV1E1";  // verbose result codes, echo on
    std::string dial = "ATD";     // the dial command before the number
};

enum class DialResult : uint8_t {
    kConnected,
    kFailed,         // the modem's last line says why (BUSY, NO CARRIER, ERROR, ...)
    kNotResponding,  // no line within 3 seconds
    kAborted,
};

struct DialOutcome {
    DialResult result = DialResult::kFailed;
    std::string lastLine;  // the modem's last response, upper case
    int attempts = 0;
    // The message for the user: "BAD MODEM STATUS: NO CARRIER", "Modem not
    // responding"; empty when connected or aborted.
    std::string message;
};

DialOutcome AtDial(DialIo& io, const DialRequest& request);

// Ends a call: "+++" after a guard time, then "ATH" when the modem answers
// OK; false when it does not ("Modem not responding").
bool AtHangUp(DialIo& io);

// Result lines: a connect ("CONNECT 9600", "1", "5", "10") and the ones
// that end an attempt as a failure.
bool IsConnectLine(const std::string& line);
bool IsFailureLine(const std::string& line);

inline constexpr const char* kBadModemStatus = "BAD MODEM STATUS: ";
inline constexpr const char* kModemNotResponding = "Modem not responding";
inline constexpr const char* kAbortDialHint = "Hit <alt-A> to abort DIAL";

}  // namespace qw::comm
