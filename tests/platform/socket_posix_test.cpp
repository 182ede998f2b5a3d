#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/socket.h"

namespace qw::platform {
namespace {

namespace ne = net_error;

struct Listener {
    int fd = -1;
    uint16_t port = 0;
    Listener() {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        listen(fd, 4);
    }
    ~Listener() { close(fd); }
};

SocketAddress Loopback(uint16_t port) {
    SocketAddress a;
    EXPECT_TRUE(SystemNetwork().ParseNumeric("127.0.0.1", &a));
    a.port = port;
    return a;
}

std::unique_ptr<StreamSocket> Connected(Listener& l, int* peer) {
    int err = 0;
    auto s = SystemNetwork().CreateStreamSocket(4, &err);
    EXPECT_NE(s, nullptr);
    int r = s->StartConnect(Loopback(l.port));
    EXPECT_TRUE(r == 0 || r == ne::kWouldBlock) << r;
    pollfd p{s->Fd(), POLLOUT, 0};
    poll(&p, 1, 2000);
    EXPECT_EQ(s->ConnectStatus(), 0);
    *peer = accept(l.fd, nullptr, nullptr);
    return s;
}

TEST(PosixSocket, ConnectSendReceiveAndEnd) {
    Listener l;
    int peer;
    auto s = Connected(l, &peer);
    ASSERT_GE(peer, 0);
    int err = 0;
    uint8_t buf[16];
    EXPECT_EQ(s->Receive(buf, sizeof buf, &err), -1);
    EXPECT_EQ(err, ne::kWouldBlock);
    const uint8_t hi[] = {'h', 'i'};
    EXPECT_EQ(s->Send(hi, 2, &err), 2);
    ASSERT_EQ(read(peer, buf, 2), 2);
    ASSERT_EQ(write(peer, "ok", 2), 2);
    pollfd p{s->Fd(), POLLIN, 0};
    poll(&p, 1, 2000);
    long avail = 0;
    EXPECT_EQ(s->Available(&avail), 0);
    EXPECT_EQ(avail, 2);
    EXPECT_EQ(s->Receive(buf, sizeof buf, &err), 2);
    SocketAddress local;
    EXPECT_EQ(s->LocalAddress(&local), 0);
    EXPECT_EQ(local.Text(), "127.0.0.1");
    close(peer);
    poll(&p, 1, 2000);
    EXPECT_EQ(s->Receive(buf, sizeof buf, &err), 0);
}

TEST(PosixSocket, UrgentByteAndTheMark) {
    Listener l;
    int peer;
    auto s = Connected(l, &peer);
    ASSERT_EQ(write(peer, "ab", 2), 2);
    const char urgent = char(0x80);
    ASSERT_EQ(send(peer, &urgent, 1, MSG_OOB), 1);
    ASSERT_EQ(write(peer, "cd", 2), 2);
    pollfd p{s->Fd(), POLLPRI, 0};
    ASSERT_EQ(poll(&p, 1, 2000), 1);
    usleep(50000);
    int err = 0;
    uint8_t buf[16];
    EXPECT_EQ(s->ReceiveUrgent(buf, sizeof buf, &err), 1);
    EXPECT_EQ(buf[0], 0x80);
    bool atMark = true;
    EXPECT_EQ(s->AtUrgentMark(&atMark), 0);
    EXPECT_FALSE(atMark) << "\"ab\" still comes before the mark";
    EXPECT_EQ(s->Receive(buf, sizeof buf, &err), 2) << "a read stops at the mark";
    EXPECT_EQ(s->AtUrgentMark(&atMark), 0);
    EXPECT_TRUE(atMark);
    EXPECT_EQ(s->Receive(buf, sizeof buf, &err), 2);
    EXPECT_EQ(std::string(buf, buf + 2), "cd");
    close(peer);
}

TEST(PosixSocket, RefusedConnect) {
    int port;
    {
        Listener l;
        port = l.port;
    }
    int err = 0;
    auto s = SystemNetwork().CreateStreamSocket(4, &err);
    int r = s->StartConnect(Loopback(uint16_t(port)));
    if (r == ne::kWouldBlock) {
        pollfd p{s->Fd(), POLLOUT, 0};
        poll(&p, 1, 2000);
        r = s->ConnectStatus();
    }
    EXPECT_EQ(r, ne::kConnectionRefused);
}

TEST(PosixSocket, ConnectsOverIpv6) {
    int lfd = socket(AF_INET6, SOCK_STREAM, 0);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    if (lfd < 0 || bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (lfd >= 0) close(lfd);
        GTEST_SKIP() << "IPv6 loopback is not available here";
    }
    socklen_t len = sizeof a;
    getsockname(lfd, reinterpret_cast<sockaddr*>(&a), &len);
    listen(lfd, 1);
    SocketAddress to;
    ASSERT_TRUE(SystemNetwork().ParseNumeric("::1", &to));
    to.port = ntohs(a.sin6_port);
    int err = 0;
    auto s = SystemNetwork().CreateStreamSocket(6, &err);
    ASSERT_NE(s, nullptr);
    int r = s->StartConnect(to);
    if (r == ne::kWouldBlock) {
        pollfd p{s->Fd(), POLLOUT, 0};
        poll(&p, 1, 2000);
        r = s->ConnectStatus();
    }
    EXPECT_EQ(r, 0);
    SocketAddress local;
    EXPECT_EQ(s->LocalAddress(&local), 0);
    EXPECT_EQ(local.family, 6);
    EXPECT_EQ(local.Text(), "::1");
    close(lfd);
}

TEST(PosixNetwork, LookupsRunOffThisThreadAndSignalTheirFd) {
    auto literal = SystemNetwork().StartLookup("::1", 23);
    ASSERT_TRUE(literal->Done());
    ASSERT_EQ(literal->Addresses().size(), 1u);
    EXPECT_EQ(literal->Addresses()[0].family, 6);
    EXPECT_EQ(literal->Addresses()[0].port, 23);

    auto lookup = SystemNetwork().StartLookup("localhost", 2323);
    ASSERT_GE(lookup->Fd(), 0);
    pollfd p{lookup->Fd(), POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 10000), 1);
    ASSERT_TRUE(lookup->Done());
    EXPECT_EQ(lookup->Error(), 0);
    ASSERT_FALSE(lookup->Addresses().empty());
    EXPECT_EQ(lookup->Addresses()[0].port, 2323);

    // Dropping a lookup before it finishes is safe.
    SystemNetwork().StartLookup("localhost", 1);
}

}  // namespace
}  // namespace qw::platform
