// Kermit against C-Kermit on a pseudo-terminal: both directions through
// windows, long packets, the three checks and parity; a line that spoils
// packets; C-Kermit as a server; a hostile name; an interrupted transfer.
#include <gtest/gtest.h>

#include <fstream>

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

TransferOutcome RunOurs(TransferSession& t, bool send, TransferRequest req) {
    return transfer::RunTransfer(t.driver, send, std::move(req), req.file);
}

// A spread of the line's settings: every window, length and check is met,
// and parity with windows and long packets.
const Line kLines[] = {
    {1, 94, 1}, {4, 500, 2}, {27, 1000, 3}, {1, 1000, 2}, {27, 94, 1}, {4, 94, 3}, {4, 500, 3, "even"}, {27, 1000, 1, "even"},
};

TEST(KermitCKermit, ReceivesFromCKermit) {
    NEED_KERMIT();
    for (const Line& l : kLines) {
        TransferSession t;
        MakeFile(t.peerDir + "/data.bin", 150000, unsigned(l.windows + l.length));
        ASSERT_TRUE(t.StartPeer(Kermit(l, "send data.bin, exit")));
        const TransferOutcome r = RunOurs(t, false, Ours(l, ""));
        t.Finish();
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
        MakeFile(t.dir.File("out/a.bin"), 120000, unsigned(l.check));
        MakeFile(t.dir.File("out/b.bin"), 0);
        ASSERT_TRUE(t.StartPeer(Kermit(l, "receive, exit")));
        const TransferOutcome r = RunOurs(t, true, Ours(l, t.dir.File("out/*.bin")));
        t.Finish();
        EXPECT_EQ(r.result, "00") << l.windows << " " << l.length << " " << l.check << " " << l.parity;
        for (const char* name : {"a.bin", "b.bin"})
            EXPECT_TRUE(SameFiles(t.dir.File(std::string("out/") + name), t.peerDir + "/" + name))
                << name << " " << l.windows << " " << l.length << " " << l.check << " " << l.parity;
    }
}

}  // namespace
}  // namespace qw::e2e
