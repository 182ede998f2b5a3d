#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <string>

#include "platform/pty_process.h"

namespace qw::platform {
namespace {

// Reads until the child's side closes (or 10 s pass).
std::string ReadAll(PtyProcess& p) {
    std::string out;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        pollfd fd{p.Fd(), POLLIN, 0};
        poll(&fd, 1, 200);
        uint8_t buf[256];
        int err = 0;
        long n = p.Read(buf, sizeof buf, &err);
        if (n == 0) break;
        if (n > 0) out.append(reinterpret_cast<char*>(buf), size_t(n));
    }
    return out;
}

TEST(PtyProcess, RunsTheCommandWithSizeAndTerm) {
    PtyRequest req;
    // The program's own TERM gives way to the terminal type; the rest of
    // its environment reaches the child.
    setenv("TERM", "dumb", 1);
    setenv("QW_PTY_MARK", "kept", 1);
    req.commandLine = "stty size; echo \"term=$TERM\"; echo \"terms=$(env | grep -c '^TERM=')\"; echo \"mark=$QW_PTY_MARK\"";
    req.rows = 30;
    req.columns = 100;
    req.term = "vt100";
    std::string error;
    auto p = StartPtyProcess(req, &error);
    ASSERT_NE(p, nullptr) << error;
    std::string out = ReadAll(*p);
    EXPECT_NE(out.find("30 100"), std::string::npos) << out;
    EXPECT_NE(out.find("term=vt100"), std::string::npos) << out;
    EXPECT_NE(out.find("terms=1"), std::string::npos) << out;
    EXPECT_NE(out.find("mark=kept"), std::string::npos) << out;
    int pid = p->Pid();
    p->Close();
    EXPECT_NE(kill(pid, 0), 0) << "the child was reaped";
}

TEST(PtyProcess, ResizeReachesTheChild) {
    PtyRequest req;
    req.commandLine = "trap 'stty size; exit 0' WINCH; echo ready; while :; do sleep 0.05; done";
    std::string error;
    auto p = StartPtyProcess(req, &error);
    ASSERT_NE(p, nullptr) << error;
    std::string out;
    while (out.find("ready") == std::string::npos) {
        pollfd fd{p->Fd(), POLLIN, 0};
        ASSERT_EQ(poll(&fd, 1, 5000), 1);
        uint8_t buf[64];
        int err = 0;
        long n = p->Read(buf, sizeof buf, &err);
        ASSERT_GT(n, 0);
        out.append(reinterpret_cast<char*>(buf), size_t(n));
    }
    ASSERT_TRUE(p->Resize(40, 120));
    EXPECT_NE(ReadAll(*p).find("40 120"), std::string::npos);
}

TEST(PtyProcess, CloseEndsAChildThatIgnoresHangups) {
    PtyRequest req;
    req.commandLine = "trap '' HUP; while :; do sleep 1; done";
    std::string error;
    auto p = StartPtyProcess(req, &error);
    ASSERT_NE(p, nullptr) << error;
    int pid = p->Pid();
    p->Close();
    EXPECT_NE(kill(pid, 0), 0);
}

}  // namespace
}  // namespace qw::platform
