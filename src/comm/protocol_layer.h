#pragma once
// The hook by which a protocol rides on the connection layer's transport.
//
// The connection layer owns the transport (a TCP socket, or the pty of a
// local program), the receive ring, the trace, the last error and the
// line-drop policy. A protocol layer sits between the transport and the
// ring:
//
//     wire bytes in  --ReadWire-->  ProtocolLayer::Receive  -->  host bytes into the ring
//     user bytes in  -->  ProtocolLayer::SendUser  --SendWire-->  wire bytes out
//
// Telnet, rlogin and the local program are built in (telnet.h, rlogin.h,
// local_program.h). Another kind registers a factory for its kind code with
// SetProtocolFactory (connection.h); SSH does so for kind 7 and does its
// login inside Start. All calls come on the UI thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qw::comm {

// What the connection layer offers the protocol layer of the open link.
class ProtocolIo {
public:
    virtual ~ProtocolIo() = default;
    // Reads wire bytes without waiting: > 0 bytes read, 0 none now,
    // kWireClosed at the end of the stream, kWireError after an error (the
    // error is then the connection's last error).
    static constexpr long kWireClosed = -1;
    static constexpr long kWireError = -2;
    virtual long ReadWire(uint8_t* buf, size_t n) = 0;
    // Sends wire bytes whole (through the output hook), receiving meanwhile
    // so input keeps flowing; false after 5 s or an error.
    virtual bool SendWire(const uint8_t* data, size_t n) = 0;
    // Runs the event pump for at most timeoutMs (for a protocol that waits
    // inside Start, such as a login).
    virtual void Pump(int timeoutMs) = 0;
    virtual uint64_t NowMillis() = 0;
    virtual void TraceSent(std::string_view text) = 0;
    virtual void TraceReceived(std::string_view text) = 0;
    virtual void TraceNote(std::string_view text) = 0;
    virtual void SetLastError(int error) = 0;
    virtual int LastError() const = 0;
    // The emulated screen's size and the window's client area in pixels.
    virtual int Columns() const = 0;
    virtual int Rows() const = 0;
    virtual int PixelWidth() const = 0;
    virtual int PixelHeight() const = 0;
};

// How user bytes were handed over: telnet treats a final CR of a string
// differently from a CR inside a buffer.
enum class UserSend { Char, String, Buffer };

struct ProtocolStart {
    std::string host;  // as the user wrote it, without the port
    int port = 0;
};

struct Received {
    size_t count = 0;        // host bytes written to dest
    bool closed = false;     // the other side ended the session
    bool error = false;      // the transport failed (last error set)
    bool holdsMore = false;  // host bytes remain that did not fit
};

// The receive of a protocol that passes the wire's bytes on as they are
// (a local program, a serial line).
inline Received ReceiveAsIs(ProtocolIo& io, uint8_t* dest, size_t cap) {
    Received r;
    long n = io.ReadWire(dest, cap);
    if (n == ProtocolIo::kWireClosed) r.closed = true;
    else if (n == ProtocolIo::kWireError) r.error = true;
    else r.count = size_t(n);
    return r;
}

class ProtocolLayer {
public:
    virtual ~ProtocolLayer() = default;
    // Runs once the transport is connected: start-up strings, opening
    // offers, a login. 0, or an open result code (31 "SSH login failed").
    virtual int Start(ProtocolIo& io, const ProtocolStart& start) = 0;
    // Reads wire bytes and writes at most cap host bytes to dest.
    virtual Received Receive(ProtocolIo& io, uint8_t* dest, size_t cap) = 0;
    // User data with the protocol's transformations; false when it could
    // not be sent.
    virtual bool SendUser(ProtocolIo& io, const uint8_t* data, size_t n, UserSend how) = 0;
    // The screen size changed (or the host asked for it).
    virtual void WindowSize(ProtocolIo& io, int columns, int rows) { (void)io, (void)columns, (void)rows; }
    // Urgent (out-of-band) data is pending on the transport.
    virtual void UrgentData(ProtocolIo& io) { (void)io; }
    // The stayalive interval passed.
    virtual void Stayalive(ProtocolIo& io) { (void)io; }
    virtual bool Break(ProtocolIo& io) { (void)io; return false; }
    // Our data become 8-bit binary (on) or go back to the protocol's own
    // form; true once the host has agreed to what was asked.
    virtual bool BinaryTransmission(ProtocolIo& io, bool on) { (void)io; return !on; }
    // The link is about to close.
    virtual void Close(ProtocolIo& io) { (void)io; }
};

}  // namespace qw::comm
