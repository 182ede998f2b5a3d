// ZMODEM against lrzsz's sz and rz: on a pseudo-terminal as a local
// program, and through the SSH connection to OpenSSH's sshd.
#include <gtest/gtest.h>
#include <thread>
#include <chrono>
#include <atomic>

#include <signal.h>

#include <filesystem>
#include <fstream>

#include "ssh/ssh_connection.h"
#include "ssh_support.h"
#include "telnet_server.h"
#include "transfer_session.h"

namespace qw::e2e {
namespace {

using transfer::TransferOutcome;

#define NEED_LRZSZ() \
    if (FindProgram("sz").empty() || FindProgram("rz").empty()) GTEST_SKIP() << "lrzsz is not installed (Debian package lrzsz)"

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(ZmodemLrzsz, ReceivesFromSzWithItsOptions) {
    NEED_LRZSZ();
    for (const char* sz : {"sz -q", "sz -q -8", "sz -q -e", "sz -q -o", "sz -q -w 4096", "sz -q -e -o -8"}) {
        TransferSession t;
        MakeFile(t.peerDir + "/one.bin", 1 << 20, 11);
        MakeFile(t.peerDir + "/two.bin", 1001, 12);
        Shell("touch -d '2001-02-03 04:05:06 UTC' '" + t.peerDir + "/one.bin'");
        ASSERT_TRUE(t.StartPeer(std::string(sz) + " one.bin two.bin")) << t.s.c.traceText;
        const TransferOutcome r = t.Run(false, transfer::kZmodem, "");
        t.Finish();
        EXPECT_EQ(r.result, "00") << sz;
        for (const char* name : {"one.bin", "two.bin"})
            EXPECT_TRUE(SameFiles(t.peerDir + "/" + name, t.downloads + "/" + name)) << name << " " << sz;
        EXPECT_EQ(TransferSession::MTime(t.downloads + "/one.bin"), 981173106L) << sz;
        EXPECT_EQ(r.lastFile, t.downloads + "/two.bin");
    }
}

TEST(ZmodemLrzsz, SendsToRzWithOptionsAndForcedErrors) {
    NEED_LRZSZ();
    struct Case {
        const char* ours;
        const char* rz;
    };
    for (const Case& c : {Case{"", "rz -q"}, Case{"-8", "rz -q"}, Case{"-W 8192", "rz -q"}, Case{"", "rz -q -e"},
                          Case{"", "rz -q --errors 50000"}, Case{"-8", "rz -q --errors 100000"}}) {
        TransferSession t;
        Shell("mkdir -p '" + t.dir.File("out") + "'");
        MakeFile(t.dir.File("out/a.bin"), 1 << 20, 5);
        MakeFile(t.dir.File("out/b.bin"), 3000, 6);
        Shell("touch -d '2010-06-07 08:09:10 UTC' '" + t.dir.File("out/b.bin") + "'");
        ASSERT_TRUE(t.StartPeer(c.rz));
        const TransferOutcome r = t.Run(true, transfer::kZmodem, std::string(c.ours) + " -V " + t.dir.File("out/*.bin"));
        t.Finish();
        EXPECT_EQ(r.result, "00") << c.ours << " / " << c.rz << ReadAll(t.downloads + "/xfer.log");
        EXPECT_TRUE(SameFiles(t.dir.File("out/a.bin"), t.peerDir + "/a.bin")) << c.ours << " / " << c.rz;
        EXPECT_TRUE(SameFiles(t.dir.File("out/b.bin"), t.peerDir + "/b.bin")) << c.ours << " / " << c.rz;
        EXPECT_EQ(TransferSession::MTime(t.peerDir + "/b.bin"), 1275898150L);
    }
}

TEST(ZmodemLrzsz, AFileRzHasIsSkipped) {
    NEED_LRZSZ();
    TransferSession t;
    const std::string src = t.dir.File("have.txt");
    std::ofstream(src) << "new contents\n";
    std::ofstream(t.peerDir + "/have.txt") << "old\n";
    // Ours is the older file: "transfer if new or newer" leaves theirs.
    Shell("touch -d '2001-02-03 04:05:06 UTC' '" + src + "'");
    ASSERT_TRUE(t.StartPeer("rz -q"));
    const TransferOutcome r = t.Run(true, transfer::kZmodem, "-V " + src);
    t.Finish();
    EXPECT_EQ(r.result, "04");
    EXPECT_EQ(ReadAll(t.peerDir + "/have.txt"), "old\n");
    EXPECT_NE(ReadAll(t.downloads + "/xfer.log").find("File skipped: "), std::string::npos);
}

TEST(ZmodemLrzsz, HostileNamesAndCommandsFromSz) {
    NEED_LRZSZ();
    {
        TransferSession t;
        Shell("mkdir -p '" + t.peerDir + "/a/b'");
        std::ofstream(t.peerDir + "/evil.txt") << "evil\n";
        ASSERT_TRUE(t.StartPeer("sz -q -f ../../evil.txt", t.peerDir + "/a/b"));
        const TransferOutcome r = t.Run(false, transfer::kZmodem, "");
        t.Finish();
        EXPECT_EQ(r.result, "00");
        EXPECT_EQ(ReadAll(t.downloads + "/evil.txt"), "evil\n");
        EXPECT_FALSE(std::filesystem::exists(t.dir.File("evil.txt")));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.downloads), {}), 1);
    }
    {
        TransferSession t;
        const std::string marker = t.dir.File("ran");
        ASSERT_TRUE(t.StartPeer("sz -q -c 'touch " + marker + "'"));
        const TransferOutcome r = t.Run(false, transfer::kZmodem, "");
        t.Finish();
        EXPECT_EQ(r.result, "04");
        EXPECT_FALSE(std::filesystem::exists(marker));
    }
}

TEST(ZmodemLrzsz, ResumesAfterTheSenderWasKilled) {
    NEED_LRZSZ();
    TransferSession t;
    const std::string data = t.peerDir + "/big.bin";
    // Big enough that the sender is still going when it is killed, however
    // fast this machine moves it.
    MakeFile(data, 64 << 20, 13);
    const std::string partial = t.downloads + "/big.bin";
    const std::string pidFile = t.dir.File("sz.pid");
    ASSERT_TRUE(t.StartPeer("sh -c 'echo $$ > " + pidFile + "; exec sz -q big.bin'"));
    // Half-way, the sender is killed: a watcher beside the transfer, which
    // may never stop to look while the data flow without a pause.
    std::atomic<bool> killed = false, done = false;
    std::thread watcher([&] {
        while (!done && !killed) {
            std::error_code ec;
            const auto size = std::filesystem::file_size(partial, ec);
            if (!ec && size > (2u << 20)) {
                killed = true;
                ::kill(std::stoi(ReadAll(pidFile)), SIGKILL);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    const TransferOutcome cut = t.Run(false, transfer::kZmodem, "-V");
    done = true;
    watcher.join();
    t.Finish();
    EXPECT_EQ(cut.result, "07") << ReadAll(t.downloads + "/xfer.log");
    ASSERT_TRUE(killed);
    std::error_code ec;
    const auto have = std::filesystem::file_size(partial, ec);
    EXPECT_GT(have, 0u);
    EXPECT_LT(have, 64u << 20);
    // What arrived is kept; "sz -r" goes on from its end (without resume an
    // existing file would be refused).
    ASSERT_TRUE(t.StartPeer("sz -q -r big.bin"));
    const TransferOutcome resumed = t.Run(false, transfer::kZmodem, "");
    t.Finish();
    EXPECT_EQ(resumed.result, "00");
    EXPECT_TRUE(SameFiles(data, partial));
}

// The abort request stops a receive whose data never pause.
TEST(ZmodemLrzsz, AbortStopsAReceiveInFullFlow) {
    NEED_LRZSZ();
    TransferSession t;
    MakeFile(t.peerDir + "/big.bin", 64 << 20, 17);
    const std::string partial = t.downloads + "/big.bin";
    ASSERT_TRUE(t.StartPeer("sz -q big.bin"));
    t.driver.grandAbort = [&] {
        std::error_code ec;
        const auto size = std::filesystem::file_size(partial, ec);
        return !ec && size > (2u << 20);
    };
    const TransferOutcome cut = t.Run(false, transfer::kZmodem, "");
    t.Finish();
    // The program-wide abort ends the file as failed (Cancel in the window gives "05").
    EXPECT_EQ(cut.result, "07") << ReadAll(t.downloads + "/xfer.log");
    std::error_code ec;
    EXPECT_LT(std::filesystem::file_size(partial, ec), 64u << 20);
}

// Through telnetd: the login script runs sz or rz on the server's terminal.
TEST(ZmodemTelnet, BothWays) {
    NEED_LRZSZ();
    {
        TransferSession t;
        MakeFile(t.peerDir + "/down.bin", 2 << 20, 19);
        TelnetServer server("cd '" + t.peerDir + "' && exec sz -q down.bin\n");
        if (!server.skip.empty()) GTEST_SKIP() << server.skip;
        UseTelnet(t.s, "127.0.0.1:" + std::to_string(server.port));
        ASSERT_EQ(comm::OpenConnection(t.s.c, true), comm::kOpened) << t.s.c.traceText;
        const TransferOutcome r = t.Run(false, transfer::kZmodem, "");
        EXPECT_EQ(r.result, "00");
        EXPECT_TRUE(SameFiles(t.peerDir + "/down.bin", t.downloads + "/down.bin"));
    }
    TransferSession t;
    const std::string up = t.dir.File("up.bin");
    MakeFile(up, 2 << 20, 20);
    TelnetServer server("cd '" + t.peerDir + "' && exec rz -q\n");
    UseTelnet(t.s, "127.0.0.1:" + std::to_string(server.port));
    ASSERT_EQ(comm::OpenConnection(t.s.c, true), comm::kOpened) << t.s.c.traceText;
    const TransferOutcome r = t.Run(true, transfer::kZmodem, "-V " + up);
    EXPECT_EQ(r.result, "00") << ReadAll(t.downloads + "/xfer.log");
    t.Finish();
    EXPECT_TRUE(SameFiles(up, t.peerDir + "/up.bin"));
}

// Over SSH: sz and rz run in the throwaway user's shell on sshd.
class ZmodemOverSsh : public ::testing::Test {
protected:
    void SetUp() override {
        if (FindProgram("sz").empty()) GTEST_SKIP() << "lrzsz is not installed";
        if (!IsRoot()) GTEST_SKIP() << "needs root (a throwaway login for sshd)";
        if (access("/usr/sbin/sshd", X_OK) != 0) GTEST_SKIP() << "needs openssh-server";
        ASSERT_TRUE(EnsureSshUser());
        ASSERT_TRUE(d.Start());
        Shell("chmod 777 '" + t.dir.path + "' '" + t.peerDir + "'");
        comm::Connection& c = t.s.c;
        c.settings.kind = comm::kKindSsh;
        c.settings.hostName = "127.0.0.1:" + std::to_string(d.port);
        c.settings.lineDropPolicy = comm::kDropStay;
        c.settings.loginUser = kSshUser;
        services.prompts = &prompts;
        services.hostKeyFile = ssh::HostKeyFileIn(config.path);
        services.acceptNewHostKey = true;
        prompts.passwords = {kSshPassword};
        ssh::RegisterSshProtocol(c, services);
        ASSERT_EQ(comm::OpenConnection(c, true), comm::kOpened) << c.traceText << d.Log();
    }
    // Runs `command` in the host's folder; it is started when its echo is seen.
    void Host(const std::string& command) {
        const std::size_t mark = t.s.transcript.size();
        comm::SendString(t.s.c, "cd '" + t.peerDir + "' && echo G''O && " + command + "\r");
        ASSERT_TRUE(t.s.WaitFor("GO", 10000, mark)) << t.s.transcript;
    }
    Sshd d;
    TempDir config;
    TransferSession t;
    QueuePrompts prompts;
    ssh::SshServices services;
};

TEST_F(ZmodemOverSsh, BothWays) {
    MakeFile(t.peerDir + "/down.bin", 4 << 20, 17);
    Shell("chmod 644 '" + t.peerDir + "/down.bin'");
    Host("sz -q down.bin");
    TransferOutcome r = t.Run(false, transfer::kZmodem, "");
    EXPECT_EQ(r.result, "00");
    EXPECT_TRUE(SameFiles(t.peerDir + "/down.bin", t.downloads + "/down.bin"));

    const std::string up = t.dir.File("up.bin");
    MakeFile(up, 4 << 20, 18);
    Host("rz -q");
    r = t.Run(true, transfer::kZmodem, up);
    EXPECT_EQ(r.result, "00");
    EXPECT_TRUE(SameFiles(up, t.peerDir + "/up.bin"));
}

}  // namespace
}  // namespace qw::e2e
