#pragma once
// A serial line: the host link of the serial and modem kinds, and the AUX
// port. The system's implementation drives a tty through termios (any
// device path: /dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM*, a pty); tests use
// FakeSerialPort (platform/headless/fake_serial.h).
//
// Reads and writes never block; their errors use platform/socket.h's
// net_error numbering (kWouldBlock when nothing can move now).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qw::platform {

enum class Parity : uint8_t { kNone, kOdd, kEven, kMark, kSpace };
enum class StopBits : uint8_t { kOne, kOneAndHalf, kTwo };

// The line settings of a port.
struct SerialLine {
    uint32_t baud = 9600;
    uint8_t dataBits = 8;  // 5 to 8
    Parity parity = Parity::kNone;
    StopBits stopBits = StopBits::kOne;
    bool rtsCts = false;     // hardware flow control both ways
    bool xonXoffIn = false;  // we send XOFF/XON when our input fills
    bool xonXoffOut = false; // the other side's XOFF holds our output
    bool dtr = true;
    bool operator==(const SerialLine&) const = default;
};

// Line-error bits, numbered as the program reports them (the status line's
// OVERRUN, PARITY and FRAMING).
enum LineErrorBits : unsigned {
    kLineOverrun = 2,
    kLineParity = 4,
    kLineFrame = 8,
    kLineBreak = 16,
};

// Why a port could not be opened.
enum class SerialOpenError : uint8_t { kNone, kNotFound, kAccessDenied, kBusy, kNotSerial, kOther };

class SerialPort {
public:
    virtual ~SerialPort() = default;
    virtual int Fd() const = 0;
    // Applies the settings; false with *error (a system error number) when
    // the driver refused them. A driver may round the baud rate: read it
    // back with Current.
    virtual bool Apply(const SerialLine& line, int* error) = 0;
    virtual bool Current(SerialLine* line) const = 0;
    // 0 when the line hung up.
    virtual long Read(uint8_t* buf, size_t n, int* error) = 0;
    virtual long Write(const uint8_t* data, size_t n, int* error) = 0;
    // Bytes waiting to be read, and bytes not yet sent.
    virtual size_t QueuedIn() const = 0;
    virtual size_t QueuedOut() const = 0;
    virtual bool SetDtr(bool on) = 0;
    virtual bool SetBreak(bool on) = 0;
    // Line errors since the last call (LineErrorBits), from the driver's
    // counters; 0 where the driver keeps none.
    virtual unsigned TakeLineErrors() = 0;
    // Output held by a received XOFF goes again.
    virtual void ResumeOutput() = 0;
    // Drops what has been received and not read.
    virtual void PurgeInput() = 0;
    virtual void Close() = 0;
};

// Opens a device path for exclusive use, without making it the
// controlling terminal; nullptr with *why (and *error, the system's
// number) on failure.
std::unique_ptr<SerialPort> OpenSerialPort(const std::string& path, SerialOpenError* why, int* error);

// The serial devices present, sorted by path: /dev/ttyUSB*, /dev/ttyACM*,
// and the /dev/ttyS* with a UART behind them (the kernel makes every ttyS
// whether a port is there or not).
std::vector<std::string> SerialDevicesPresent();

}  // namespace qw::platform
