#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qw::platform {

// Socket errors in the classic socket-library numbering that the program's
// last-error value, its traces and its "TCP/IP (WINSOCK) error " texts use.
// Implementations map their own errors onto these; an error without a
// counterpart becomes 10000 plus the system's own number.
namespace net_error {
constexpr int kInterrupted = 10004;
constexpr int kAccess = 10013;
constexpr int kInvalid = 10022;
constexpr int kWouldBlock = 10035;
constexpr int kInProgress = 10036;
constexpr int kAddressInUse = 10048;
constexpr int kAddressNotAvailable = 10049;
constexpr int kNetworkDown = 10050;
constexpr int kNetworkUnreachable = 10051;
constexpr int kConnectionAborted = 10053;
constexpr int kConnectionReset = 10054;
constexpr int kNotConnected = 10057;
constexpr int kShutdown = 10058;
constexpr int kTimedOut = 10060;
constexpr int kConnectionRefused = 10061;
constexpr int kHostUnreachable = 10065;
constexpr int kHostNotFound = 11001;
constexpr int kTryAgain = 11002;
constexpr int kNoRecovery = 11003;
constexpr int kNoData = 11004;
}  // namespace net_error

// An IPv4 or IPv6 address with a port.
struct SocketAddress {
    int family = 0;             // 4 or 6; 0 when unset
    uint8_t bytes[16] = {};     // network order; IPv4 uses the first 4
    uint16_t port = 0;
    std::string Text() const;   // "127.0.0.1" or "::1", without the port
};

// Options whose values the connection layer traces.
enum class SocketOption { ReceiveBuffer, SendBuffer, NoDelay, OobInline, KeepAlive };

// One non-blocking TCP stream. Every call returns at once; results are 0 or a
// net_error number, counts are >= 0 or -1 with *error set.
class StreamSocket {
public:
    virtual ~StreamSocket() = default;
    // The descriptor to watch for readiness; -1 when there is none (doubles).
    virtual int Fd() const = 0;
    // Binds to a local port on the wildcard address of the socket's family.
    virtual int Bind(int localPort) = 0;
    // 0: connected at once; kWouldBlock: in progress (see ConnectStatus).
    virtual int StartConnect(const SocketAddress& to) = 0;
    // A pending connect: 0 connected, kWouldBlock still pending, else its error.
    virtual int ConnectStatus() = 0;
    // Receive returns 0 at the end of the stream.
    virtual long Send(const uint8_t* data, size_t n, int* error) = 0;
    virtual long Receive(uint8_t* buf, size_t n, int* error) = 0;
    // The urgent byte (out of band); kWouldBlock when none is pending.
    virtual long ReceiveUrgent(uint8_t* buf, size_t n, int* error) = 0;
    // *atMark is true when the next in-band byte is the one the urgent
    // pointer marks (everything sent before the urgent byte has been read).
    virtual int AtUrgentMark(bool* atMark) = 0;
    // Bytes that can be read now without blocking.
    virtual int Available(long* count) = 0;
    virtual int SetOption(SocketOption option, int value) = 0;
    virtual int GetOption(SocketOption option, int* value) = 0;
    virtual int LocalAddress(SocketAddress* out) = 0;
    virtual void Close() = 0;
};

// A name lookup running away from the UI thread.
class NameLookup {
public:
    virtual ~NameLookup() = default;
    virtual bool Done() const = 0;
    // After Done: 0, or kHostNotFound / kNoData / kTryAgain / kNoRecovery.
    virtual int Error() const = 0;
    // After Done: the addresses in the order the resolver gave them.
    virtual const std::vector<SocketAddress>& Addresses() const = 0;
    // Becomes readable when the lookup is done; -1 when there is none.
    virtual int Fd() const = 0;
};

// A lookup that is finished from the start (a literal address, a failure
// to start, or a scripted answer).
std::unique_ptr<NameLookup> MakeFinishedLookup(int error, std::vector<SocketAddress> addresses);

class Network {
public:
    virtual ~Network() = default;
    // family 4 or 6; nullptr with *error set on failure.
    virtual std::unique_ptr<StreamSocket> CreateStreamSocket(int family, int* error) = 0;
    // Starts looking up host (a name, or a literal IPv4 or IPv6 address).
    virtual std::unique_ptr<NameLookup> StartLookup(const std::string& host, uint16_t port) = 0;
    // A literal IPv4 or IPv6 address, without any lookup.
    virtual bool ParseNumeric(const std::string& text, SocketAddress* out) = 0;
    // The name of an address ("N/A" style failures return empty).
    virtual std::string NameOf(const SocketAddress& address) = 0;
};

// The operating system's network. Name lookups run getaddrinfo on one
// short-lived thread each; the result comes back through a pipe whose read
// end is NameLookup::Fd(), so a pump wakes when it is ready. Nothing else
// leaves the UI thread.
Network& SystemNetwork();

}  // namespace qw::platform
