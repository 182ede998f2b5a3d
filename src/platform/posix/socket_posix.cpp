#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/posix/net_errors.h"
#include "platform/socket.h"

namespace qw::platform {

namespace posix {

int NetErrorFromErrno(int err) {
    switch (err) {
    case 0: return 0;
    case EINTR: return net_error::kInterrupted;
    case EACCES:
    case EPERM: return net_error::kAccess;
    case EINVAL: return net_error::kInvalid;
#if EAGAIN != EWOULDBLOCK
    case EAGAIN:
#endif
    case EWOULDBLOCK: return net_error::kWouldBlock;
    case EINPROGRESS:
    case EALREADY: return net_error::kWouldBlock;
    case EADDRINUSE: return net_error::kAddressInUse;
    case EADDRNOTAVAIL: return net_error::kAddressNotAvailable;
    case ENETDOWN: return net_error::kNetworkDown;
    case ENETUNREACH: return net_error::kNetworkUnreachable;
    case ECONNABORTED: return net_error::kConnectionAborted;
    case ECONNRESET: return net_error::kConnectionReset;
    case ENOTCONN: return net_error::kNotConnected;
    case EPIPE:
    case ESHUTDOWN: return net_error::kShutdown;
    case ETIMEDOUT: return net_error::kTimedOut;
    case ECONNREFUSED: return net_error::kConnectionRefused;
    case EHOSTUNREACH: return net_error::kHostUnreachable;
    default: return 10000 + err;
    }
}

int NetErrorFromLookup(int gai, int savedErrno) {
    switch (gai) {
    case 0: return 0;
    case EAI_NONAME: return net_error::kHostNotFound;
#ifdef EAI_NODATA
    case EAI_NODATA: return net_error::kNoData;
#endif
    case EAI_ADDRFAMILY: return net_error::kNoData;
    case EAI_AGAIN: return net_error::kTryAgain;
    case EAI_SYSTEM: return savedErrno ? NetErrorFromErrno(savedErrno) : net_error::kNoRecovery;
    default: return net_error::kNoRecovery;
    }
}

}  // namespace posix

namespace {

using posix::NetErrorFromErrno;

bool ToSockaddr(const SocketAddress& a, sockaddr_storage* ss, socklen_t* len) {
    std::memset(ss, 0, sizeof *ss);
    if (a.family == 4) {
        auto* in = reinterpret_cast<sockaddr_in*>(ss);
        in->sin_family = AF_INET;
        in->sin_port = htons(a.port);
        std::memcpy(&in->sin_addr, a.bytes, 4);
        *len = sizeof *in;
        return true;
    }
    if (a.family == 6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(ss);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(a.port);
        std::memcpy(&in6->sin6_addr, a.bytes, 16);
        *len = sizeof *in6;
        return true;
    }
    return false;
}

bool FromSockaddr(const sockaddr* sa, SocketAddress* out) {
    *out = SocketAddress{};
    if (sa->sa_family == AF_INET) {
        auto* in = reinterpret_cast<const sockaddr_in*>(sa);
        out->family = 4;
        std::memcpy(out->bytes, &in->sin_addr, 4);
        out->port = ntohs(in->sin_port);
        return true;
    }
    if (sa->sa_family == AF_INET6) {
        auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa);
        out->family = 6;
        std::memcpy(out->bytes, &in6->sin6_addr, 16);
        out->port = ntohs(in6->sin6_port);
        return true;
    }
    return false;
}

class PosixSocket final : public StreamSocket {
public:
    PosixSocket(int fd, int family) : fd_(fd), family_(family) {}
    ~PosixSocket() override { Close(); }

    int Fd() const override { return fd_; }

    int Bind(int localPort) override {
        SocketAddress any;
        any.family = family_;
        any.port = uint16_t(localPort);
        sockaddr_storage ss;
        socklen_t len;
        ToSockaddr(any, &ss, &len);
        return ::bind(fd_, reinterpret_cast<sockaddr*>(&ss), len) == 0 ? 0 : NetErrorFromErrno(errno);
    }

    int StartConnect(const SocketAddress& to) override {
        sockaddr_storage ss;
        socklen_t len;
        if (!ToSockaddr(to, &ss, &len)) return net_error::kInvalid;
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&ss), len) == 0) return 0;
        return NetErrorFromErrno(errno);
    }

    int ConnectStatus() override {
        pollfd p{fd_, POLLOUT, 0};
        int r = ::poll(&p, 1, 0);
        if (r < 0) return NetErrorFromErrno(errno);
        if (r == 0) return net_error::kWouldBlock;
        int err = 0;
        socklen_t len = sizeof err;
        if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return NetErrorFromErrno(errno);
        return NetErrorFromErrno(err);
    }

    long Send(const uint8_t* data, size_t n, int* error) override {
        ssize_t r = ::send(fd_, data, n, MSG_NOSIGNAL);
        if (r < 0) *error = NetErrorFromErrno(errno);
        return long(r);
    }

    long Receive(uint8_t* buf, size_t n, int* error) override {
        ssize_t r = ::recv(fd_, buf, n, 0);
        if (r < 0) *error = NetErrorFromErrno(errno);
        return long(r);
    }

    long ReceiveUrgent(uint8_t* buf, size_t n, int* error) override {
        ssize_t r = ::recv(fd_, buf, n, MSG_OOB);
        if (r < 0) {
            // EINVAL: no urgent byte is pending (or it was already read).
            *error = errno == EINVAL ? net_error::kWouldBlock : NetErrorFromErrno(errno);
        }
        return long(r);
    }

    int AtUrgentMark(bool* atMark) override {
        // sockatmark is 1 when the next byte read is the one the urgent
        // pointer marks, that is, when nothing sent before the urgent byte
        // is left unread.
        int r = sockatmark(fd_);
        if (r < 0) return NetErrorFromErrno(errno);
        *atMark = r == 1;
        return 0;
    }

    int Available(long* count) override {
        int n = 0;
        if (ioctl(fd_, FIONREAD, &n) != 0) return NetErrorFromErrno(errno);
        *count = n;
        return 0;
    }

    int SetOption(SocketOption option, int value) override {
        int level, name;
        if (!OptionName(option, &level, &name)) return net_error::kInvalid;
        return setsockopt(fd_, level, name, &value, sizeof value) == 0 ? 0 : NetErrorFromErrno(errno);
    }

    int GetOption(SocketOption option, int* value) override {
        int level, name;
        if (!OptionName(option, &level, &name)) return net_error::kInvalid;
        socklen_t len = sizeof *value;
        return getsockopt(fd_, level, name, value, &len) == 0 ? 0 : NetErrorFromErrno(errno);
    }

    int LocalAddress(SocketAddress* out) override {
        sockaddr_storage ss{};
        socklen_t len = sizeof ss;
        if (getsockname(fd_, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return NetErrorFromErrno(errno);
        return FromSockaddr(reinterpret_cast<sockaddr*>(&ss), out) ? 0 : net_error::kInvalid;
    }

    void Close() override {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    static bool OptionName(SocketOption option, int* level, int* name) {
        switch (option) {
        case SocketOption::ReceiveBuffer: *level = SOL_SOCKET; *name = SO_RCVBUF; return true;
        case SocketOption::SendBuffer: *level = SOL_SOCKET; *name = SO_SNDBUF; return true;
        case SocketOption::NoDelay: *level = IPPROTO_TCP; *name = TCP_NODELAY; return true;
        case SocketOption::OobInline: *level = SOL_SOCKET; *name = SO_OOBINLINE; return true;
        case SocketOption::KeepAlive: *level = SOL_SOCKET; *name = SO_KEEPALIVE; return true;
        }
        return false;
    }
    int fd_;
    int family_;
};

// The state a lookup thread shares with its NameLookup; whichever lets go
// last closes the pipe.
struct LookupShared {
    std::string host;
    uint16_t port = 0;
    std::atomic<bool> done{false};
    int error = 0;
    std::vector<SocketAddress> addresses;
    int pipeRead = -1;
    int pipeWrite = -1;
    ~LookupShared() {
        if (pipeRead >= 0) ::close(pipeRead);
        if (pipeWrite >= 0) ::close(pipeWrite);
    }
};

void RunLookup(const std::shared_ptr<LookupShared>& s) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    int gai = getaddrinfo(s->host.c_str(), nullptr, &hints, &res);
    int saved = errno;
    std::vector<SocketAddress> found;
    if (gai == 0) {
        for (addrinfo* p = res; p; p = p->ai_next) {
            SocketAddress a;
            if (!FromSockaddr(p->ai_addr, &a)) continue;
            a.port = s->port;
            bool dup = false;
            for (auto& f : found) dup |= f.family == a.family && std::memcmp(f.bytes, a.bytes, 16) == 0;
            if (!dup) found.push_back(a);
        }
        freeaddrinfo(res);
    }
    s->error = gai == 0 ? (found.empty() ? net_error::kNoData : 0) : posix::NetErrorFromLookup(gai, saved);
    s->addresses = std::move(found);
    s->done.store(true, std::memory_order_release);
    char one = 1;
    ssize_t w = ::write(s->pipeWrite, &one, 1);
    (void)w;
}

class ThreadLookup final : public NameLookup {
public:
    explicit ThreadLookup(std::shared_ptr<LookupShared> s) : s_(std::move(s)) {}
    bool Done() const override { return s_->done.load(std::memory_order_acquire); }
    int Error() const override { return Done() ? s_->error : 0; }
    const std::vector<SocketAddress>& Addresses() const override {
        static const std::vector<SocketAddress> none;
        return Done() ? s_->addresses : none;
    }
    int Fd() const override { return s_->pipeRead; }

private:
    std::shared_ptr<LookupShared> s_;
};

class PosixNetwork final : public Network {
public:
    std::unique_ptr<StreamSocket> CreateStreamSocket(int family, int* error) override {
        int af = family == 6 ? AF_INET6 : AF_INET;
        int fd = ::socket(af, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            *error = NetErrorFromErrno(errno);
            return nullptr;
        }
        return std::make_unique<PosixSocket>(fd, family == 6 ? 6 : 4);
    }

    std::unique_ptr<NameLookup> StartLookup(const std::string& host, uint16_t port) override {
        SocketAddress literal;
        if (ParseNumeric(host, &literal)) {
            literal.port = port;
            return MakeFinishedLookup(0, std::vector<SocketAddress>{literal});
        }
        auto s = std::make_shared<LookupShared>();
        s->host = host;
        s->port = port;
        int fds[2];
        if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
            return MakeFinishedLookup(NetErrorFromErrno(errno), std::vector<SocketAddress>{});
        s->pipeRead = fds[0];
        s->pipeWrite = fds[1];
        try {
            std::thread([s] { RunLookup(s); }).detach();
        } catch (...) {
            return MakeFinishedLookup(net_error::kNoRecovery, std::vector<SocketAddress>{});
        }
        return std::make_unique<ThreadLookup>(s);
    }

    bool ParseNumeric(const std::string& text, SocketAddress* out) override {
        SocketAddress a;
        if (inet_pton(AF_INET, text.c_str(), a.bytes) == 1) {
            a.family = 4;
        } else if (inet_pton(AF_INET6, text.c_str(), a.bytes) == 1) {
            a.family = 6;
        } else {
            return false;
        }
        *out = a;
        return true;
    }

    std::string NameOf(const SocketAddress& address) override {
        sockaddr_storage ss;
        socklen_t len;
        if (!ToSockaddr(address, &ss, &len)) return {};
        char host[NI_MAXHOST];
        if (getnameinfo(reinterpret_cast<sockaddr*>(&ss), len, host, sizeof host, nullptr, 0, NI_NAMEREQD) != 0)
            return {};
        return host;
    }
};

}  // namespace

std::string SocketAddress::Text() const {
    char buf[INET6_ADDRSTRLEN] = "";
    if (family == 4) inet_ntop(AF_INET, bytes, buf, sizeof buf);
    else if (family == 6) inet_ntop(AF_INET6, bytes, buf, sizeof buf);
    return buf;
}

Network& SystemNetwork() {
    static PosixNetwork network;
    return network;
}

}  // namespace qw::platform
