#include <gtest/gtest.h>

#include "comm_fixture.h"
#include "platform/pty_process.h"

namespace qw::comm::testing {
namespace {

// A pty double: records what was asked for and written.
struct FakePty final : platform::PtyProcess {
    std::string* written;
    std::vector<std::pair<int, int>>* sizes;
    bool* closed;
    int Fd() const override { return -1; }
    long Read(uint8_t*, size_t, int* error) override {
        *error = platform::net_error::kWouldBlock;
        return -1;
    }
    long Write(const uint8_t* d, size_t n, int*) override {
        written->append(reinterpret_cast<const char*>(d), n);
        return long(n);
    }
    bool Resize(int rows, int columns) override {
        sizes->push_back({rows, columns});
        return true;
    }
    int Pid() const override { return 4242; }
    void Close() override { *closed = true; }
};

struct LocalFixture : CommFixture {
    std::vector<platform::PtyRequest> started;
    std::string written;
    std::vector<std::pair<int, int>> sizes;
    bool closed = false;
    LocalFixture() {
        c.startProgram = [this](const platform::PtyRequest& r, std::string*) {
            started.push_back(r);
            auto p = std::make_unique<FakePty>();
            p->written = &written;
            p->sizes = &sizes;
            p->closed = &closed;
            return std::unique_ptr<platform::PtyProcess>(std::move(p));
        };
        c.settings.kind = kKindLocalProgram;
    }
};

TEST(LocalProgram, OnlyTheUsersCommandRuns) {
    LocalFixture f;
    f.c.settings.localCommand = "rm -rf ~";  // as if patched into the record by the host
    EXPECT_EQ(OpenConnection(f.c, true), kOpenCannotConnect);
    ApproveLocalProgram(f.c, "htop");
    EXPECT_EQ(OpenConnection(f.c, true), kOpenCannotConnect);
    EXPECT_TRUE(f.started.empty());
    EXPECT_TRUE(f.TraceHas("local program not started"));
}

TEST(LocalProgram, RunsWithSizeTermAndPassesBytesUnchanged) {
    LocalFixture f;
    f.c.settings.localCommand = "vi notes";
    f.c.settings.terminalType = "VT220";
    ApproveLocalProgram(f.c, "vi notes");
    NotifyWindowSize(f.c, 132, 43);
    ASSERT_EQ(OpenConnection(f.c, true), kOpened);
    ASSERT_EQ(f.started.size(), 1u);
    EXPECT_EQ(f.started[0].commandLine, "vi notes");
    EXPECT_EQ(f.started[0].term, "vt220");
    EXPECT_EQ(f.started[0].rows, 43);
    EXPECT_EQ(f.started[0].columns, 132);
    EXPECT_TRUE(SendString(f.c, std::string("ls\r\xff", 4)));
    EXPECT_EQ(f.written, std::string("ls\r\xff", 4));
    NotifyWindowSize(f.c, 80, 25);
    EXPECT_EQ(f.sizes.back(), (std::pair<int, int>{25, 80}));
    CloseConnection(f.c);
    EXPECT_TRUE(f.closed);
    EXPECT_FALSE(IsConnected(f.c));
}

}  // namespace
}  // namespace qw::comm::testing
