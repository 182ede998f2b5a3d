#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "platform/fd_watch.h"
#include "platform/posix/poll_pump.h"

namespace qw::platform {
namespace {

struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(pipe(fds), 0); }
    ~Pipe() {
        for (int fd : fds)
            if (fd >= 0) close(fd);
    }
    void Write() { ASSERT_EQ(write(fds[1], "x", 1), 1); }
};

TEST(PollPump, ReadinessWakesTheWaitAndRunsInPumpPending) {
    PollPump pump;
    Pipe p;
    int calls = 0;
    unsigned seen = 0;
    pump.Watches()->Watch(p.fds[0], kFdRead, [&](unsigned ready) {
        ++calls;
        seen = ready;
        char b;
        ASSERT_EQ(read(p.fds[0], &b, 1), 1);
    });
    EXPECT_FALSE(pump.PumpPending());
    p.Write();
    auto t0 = std::chrono::steady_clock::now();
    pump.WaitForEvents(5000);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    EXPECT_EQ(calls, 0) << "waiting delivers nothing";
    EXPECT_TRUE(pump.PumpPending());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, unsigned(kFdRead));
    EXPECT_FALSE(pump.PumpPending());
}

TEST(PollPump, PausedWatchesAndRemovalInsideCallbacks) {
    PollPump pump;
    Pipe a, b;
    FdWatchRegistry& reg = *pump.Watches();
    int bCalls = 0;
    int bId = 0;
    int aId = reg.Watch(a.fds[0], kFdRead, [&](unsigned) { reg.Unwatch(bId); });
    bId = reg.Watch(b.fds[0], kFdRead, [&](unsigned) { ++bCalls; });
    a.Write();
    b.Write();
    pump.WaitForEvents(1000);
    EXPECT_TRUE(pump.PumpPending());
    EXPECT_EQ(bCalls, 0) << "a watch removed before its turn is not called";
    EXPECT_FALSE(reg.Watching(bId));

    // Paused (no events): even a hang-up is not reported.
    reg.SetEvents(aId, 0);
    close(a.fds[1]);
    a.fds[1] = -1;
    auto t0 = std::chrono::steady_clock::now();
    pump.WaitForEvents(100);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(90));
    EXPECT_FALSE(pump.PumpPending());
}

}  // namespace
}  // namespace qw::platform
