// Kermit against C-Kermit on a pseudo-terminal: both directions through
// windows, long packets, the three checks and parity; a line that spoils
// packets; C-Kermit as a server; a hostile name; an interrupted transfer.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "transfer/kermit.h"
#include "transfer/kermit_commands.h"
#include "transfer_session.h"

namespace qw::e2e {
namespace {

using transfer::TransferOutcome;
using transfer::TransferRequest;

#define NEED_KERMIT() \
    if (FindProgram("kermit").empty()) GTEST_SKIP() << "C-Kermit is not installed (Debian package ckermit)"

struct Line {
    int windows;
    int length;
    int check;  // 1, 2 or 3
    const char* parity = "none";
};

// C-Kermit's settings for `line`, then `action`.
std::string Kermit(const Line& l, const std::string& action) {
    const std::string len = std::to_string(l.length);
    return "kermit -Y -q -C 'set carrier-watch off, set delay 0, set transfer mode manual, set file type binary, "
           "set window " + std::to_string(l.windows) + ", set receive packet-length " + len +
           ", set send packet-length " + len + ", set block-check " + std::to_string(l.check) + ", set parity " +
           l.parity + ", set file collision overwrite, set file names literal, " + action + "'";
}

TransferRequest Ours(const Line& l, const std::string& file) {
    TransferRequest r;
    r.protocol = transfer::kKermit;
    r.file = file;
    r.options.kermit.maxLength = l.length;
    r.options.kermit.blockCheck = uint8_t(l.check == 3 ? 5 : l.check);
    r.windows = l.windows;
    return r;
}

// What the progress window was shown: the packet size and check the two
// sides settled on; Cancel pressed once `cancelAt` bytes have gone.
struct Watch final : transfer::ProgressView {
    int blockSize = 0;
    uint8_t blockCheck = 0;
    uint64_t bytes = 0;
    uint64_t cancelAt = 0;
    bool cancel = false;
    void Open(const transfer::ProgressFields&) override {}
    void Show(const transfer::ProgressFields& f) override {
        blockSize = std::max(blockSize, f.record.blockSize);
        blockCheck = std::max(blockCheck, f.record.blockCheck);
        bytes = std::max(bytes, f.record.bytesTransferred);
        if (cancelAt && f.record.bytesTransferred >= cancelAt) cancel = true;
    }
    void Close() override {}
    bool CancelPressed() override { return cancel; }
};

TransferOutcome RunOurs(TransferSession& t, bool send, TransferRequest req, Watch* watch = nullptr) {
    t.driver.progress = watch;
    const std::string line = req.file;
    return transfer::RunTransfer(t.driver, send, std::move(req), line);
}

std::string Spoiling(const std::string& command) {
    return "python3 '" + std::string(QW_SOURCE_DIR) + "/tests/e2e/fixtures/spoiling_line.py' 7 sh -c \"" + command + "\"";
}

uint8_t CheckOf(const Line& l) { return l.check == 3 ? transfer::kCheckKermitCrc : l.check; }

// Every window by every length by every check; every other line adds even
// parity.
const std::vector<Line> kLines = [] {
    std::vector<Line> lines;
    for (int w : {1, 4, 27})
        for (int len : {94, 500, 1000})
            for (int check : {1, 2, 3}) lines.push_back({w, len, check, lines.size() % 2 ? "even" : "none"});
    return lines;
}();

TEST(KermitCKermit, ReceivesFromCKermit) {
    NEED_KERMIT();
    for (const Line& l : kLines) {
        TransferSession t;
        MakeFile(t.peerDir + "/data.bin", 80000, unsigned(l.windows + l.length));
        ASSERT_TRUE(t.StartPeer(Kermit(l, "send data.bin, exit")));
        Watch w;
        const TransferOutcome r = RunOurs(t, false, Ours(l, ""), &w);
        t.Finish();
        EXPECT_EQ(w.blockSize, l.length) << l.windows << " " << l.length;
        EXPECT_EQ(w.blockCheck, CheckOf(l)) << l.windows << " " << l.length;
        EXPECT_EQ(r.result, "00") << l.windows << " " << l.length << " " << l.check << " " << l.parity;
        EXPECT_TRUE(SameFiles(t.peerDir + "/data.bin", t.downloads + "/data.bin"))
            << l.windows << " " << l.length << " " << l.check << " " << l.parity;
    }
}

TEST(KermitCKermit, SendsToCKermit) {
    NEED_KERMIT();
    for (const Line& l : kLines) {
        TransferSession t;
        Shell("mkdir -p '" + t.dir.File("out") + "'");
        MakeFile(t.dir.File("out/a.bin"), 70000, unsigned(l.check));
        MakeFile(t.dir.File("out/b.bin"), 0);
        ASSERT_TRUE(t.StartPeer(Kermit(l, "receive, exit")));
        Watch w;
        const TransferOutcome r = RunOurs(t, true, Ours(l, t.dir.File("out/*.bin")), &w);
        t.Finish();
        EXPECT_EQ(w.blockSize, l.length) << l.windows << " " << l.length;
        EXPECT_EQ(w.blockCheck, CheckOf(l)) << l.windows << " " << l.length;
        EXPECT_EQ(r.result, "00") << l.windows << " " << l.length << " " << l.check << " " << l.parity;
        for (const char* name : {"a.bin", "b.bin"})
            EXPECT_TRUE(SameFiles(t.dir.File(std::string("out/") + name), t.peerDir + "/" + name))
                << name << " " << l.windows << " " << l.length << " " << l.check << " " << l.parity;
    }
}

TEST(KermitCKermit, ALineThatSpoilsPacketsLosesNothing) {
    NEED_KERMIT();
    for (const Line& l : {Line{1, 94, 1}, Line{4, 500, 3}, Line{27, 1000, 2}}) {
        {
            TransferSession t;
            MakeFile(t.peerDir + "/data.bin", 60000, 11);
            ASSERT_TRUE(t.StartPeer(Spoiling(Kermit(l, "send data.bin, exit"))));
            const TransferOutcome r = RunOurs(t, false, Ours(l, ""));
            t.Finish();
            EXPECT_EQ(r.result, "00") << l.windows;
            EXPECT_TRUE(SameFiles(t.peerDir + "/data.bin", t.downloads + "/data.bin")) << l.windows;
        }
        {
            TransferSession t;
            MakeFile(t.dir.File("up.bin"), 60000, 12);
            ASSERT_TRUE(t.StartPeer(Spoiling(Kermit(l, "receive, exit"))));
            // A Send-Init that reaches C-Kermit's line before C-Kermit has
            // set it up is lost, and costs a reply timer.
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const TransferOutcome r = RunOurs(t, true, Ours(l, t.dir.File("up.bin")));
            t.Finish();
            EXPECT_EQ(r.result, "00") << l.windows;
            EXPECT_TRUE(SameFiles(t.dir.File("up.bin"), t.peerDir + "/up.bin")) << l.windows;
        }
    }
}

TEST(KermitCKermit, AHostileNameLandsInTheDownloadFolder) {
    NEED_KERMIT();
    TransferSession t;
    MakeFile(t.peerDir + "/data.bin", 5000, 13);
    ASSERT_TRUE(t.StartPeer(Kermit(Line{4, 500, 3}, "send /as-name:../../evil.bin data.bin, exit")));
    const TransferOutcome r = RunOurs(t, false, Ours(Line{4, 500, 3}, ""));
    t.Finish();
    EXPECT_EQ(r.result, "00");
    EXPECT_TRUE(SameFiles(t.peerDir + "/data.bin", t.downloads + "/evil.bin"));
    EXPECT_NE(Shell("test -e '" + t.dir.File("evil.bin") + "'"), 0);
    EXPECT_NE(Shell("test -e '" + t.dir.path + "/../evil.bin'"), 0);
}

TEST(KermitCKermit, InterruptedTransfersAreReportedAsSuch) {
    NEED_KERMIT();
    {
        // Cancel in the progress window: "05", and C-Kermit is told. (Short
        // packets, one at a time: the file takes seconds, the window is
        // shown every quarter second.)
        TransferSession t;
        MakeFile(t.peerDir + "/data.bin", 10000000, 14);
        ASSERT_TRUE(t.StartPeer(Kermit(Line{1, 94, 3}, "send data.bin, exit")));
        Watch w;
        w.cancelAt = 100000;
        const TransferOutcome r = RunOurs(t, false, Ours(Line{1, 94, 3}, ""), &w);
        t.Finish();
        EXPECT_EQ(r.result, "05");
        EXPECT_FALSE(comm::IsConnected(t.s.c)) << "C-Kermit is still running";
        EXPECT_NE(Shell("test -e '" + t.downloads + "/data.bin'"), 0);
    }
    {
        // The sender dies halfway (its data stop coming after 200 KB): the
        // file failed, nothing is put in place.
        TransferSession t;
        ASSERT_TRUE(t.StartPeer("timeout -s KILL 3 " +
                                Kermit(Line{1, 94, 1}, "send /command /as-name:data.bin "
                                                       "{sh -c \"head -c 200000 /dev/urandom; sleep 30\"}, exit")));
        Watch w;
        const TransferOutcome r = RunOurs(t, false, Ours(Line{1, 94, 1}, ""), &w);
        t.Finish();
        EXPECT_EQ(r.result, "07");
        EXPECT_GT(w.bytes, 0u);
        EXPECT_NE(Shell("test -e '" + t.downloads + "/data.bin'"), 0);
    }
}

// C-Kermit as a server: the generic commands, GET by both Kermits, FINISH.
TEST(KermitCKermit, ServerCommands) {
    NEED_KERMIT();
    TransferSession t;
    Shell("mkdir -p '" + t.peerDir + "/sub' && printf 'hello from the server\\n' > '" + t.peerDir + "/sub/note.txt'");
    MakeFile(t.peerDir + "/sub/big.bin", 70000, 16);
    ASSERT_TRUE(t.StartPeer(Kermit(Line{27, 1000, 3}, "server, exit")));
    std::string shown;
    t.driver.showText = [&](std::string_view s) { shown += s; };
    auto command = [&](const std::string& line) {
        const std::optional<transfer::ServerCommand> cmd = transfer::ParseServerCommand(line);
        EXPECT_TRUE(cmd) << line;
        TransferRequest req = transfer::KermitWordsRequest(false, "", {});
        req.serverCommand = std::string(1, cmd->type) + cmd->data;
        shown.clear();
        return RunOurs(t, false, std::move(req)).result;
    };
    EXPECT_EQ(command("CWD sub"), "00");
    EXPECT_EQ(command("DIR"), "00");
    EXPECT_NE(shown.find("note.txt"), std::string::npos) << shown;
    EXPECT_EQ(command("TYPE note.txt"), "00");
    EXPECT_NE(shown.find("hello from the server"), std::string::npos) << shown;
    EXPECT_NE(command("TYPE missing.txt"), "00");
    // KRCV asks for a file; so does KRECEIVE with a name, through a window.
    EXPECT_EQ(RunOurs(t, false, transfer::KermitWordsRequest(false, "note.txt AS copy.txt", {})).result, "00");
    EXPECT_TRUE(SameFiles(t.peerDir + "/sub/note.txt", t.downloads + "/copy.txt"));
    EXPECT_EQ(RunOurs(t, false, Ours(Line{27, 1000, 3}, "big.bin")).result, "00");
    EXPECT_TRUE(SameFiles(t.peerDir + "/sub/big.bin", t.downloads + "/big.bin"));
    EXPECT_EQ(command("FINISH"), "00");
    t.Finish();
    EXPECT_FALSE(comm::IsConnected(t.s.c)) << "the server did not finish";
}

}  // namespace
}  // namespace qw::e2e
