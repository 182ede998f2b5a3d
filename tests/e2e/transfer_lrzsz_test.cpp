// XMODEM and YMODEM against lrzsz's sx, rx, sb and rb on a pseudo-terminal.
#include <gtest/gtest.h>

#include <fstream>

#include "transfer_session.h"

namespace qw::e2e {
namespace {

using transfer::TransferOutcome;

#define NEED_LRZSZ()                                                       \
    if (FindProgram("sx").empty() || FindProgram("rb").empty())            \
    GTEST_SKIP() << "lrzsz is not installed (Debian package lrzsz)"

// A receiver on a terminal line obeys XON/XOFF, which XMODEM and YMODEM do
// not escape: a block holding an XOFF would stop its answers. Between the
// line (made raw) and the receiver, socat passes every byte.
std::string RawLine(const std::string& command) {
    return "socat STDIO,raw,echo=0 EXEC:'" + command + "'";
}

TEST(XmodemLrzsz, ReceivesFromSxPaddedToWholeBlocks) {
    NEED_LRZSZ();
    struct Case {
        const char* args;  // our XRECEIVE switches
        const char* sx;    // the sender's
        std::size_t size;
        std::size_t expect;
    };
    for (const Case& c : {Case{"", "sx", 130, 256}, Case{"-C", "sx", 1000, 1024}, Case{"-K", "sx -k", 5000, 5120}}) {
        TransferSession t;
        MakeFile(t.peerDir + "/data.bin", c.size);
        ASSERT_TRUE(t.StartPeer(std::string(c.sx) + " -q data.bin")) << t.s.c.traceText;
        const std::string out = t.downloads + "/got.bin";
        const TransferOutcome r = t.Run(false, transfer::kXmodem, std::string(c.args) + " " + out);
        t.Finish();
        EXPECT_EQ(r.result, "00") << c.args;
        std::ifstream in(out, std::ios::binary);
        std::string got((std::istreambuf_iterator<char>(in)), {});
        ASSERT_EQ(got.size(), c.expect) << c.args;
        std::ifstream src(t.peerDir + "/data.bin", std::ios::binary);
        std::string want((std::istreambuf_iterator<char>(src)), {});
        EXPECT_EQ(got.substr(0, c.size), want);
        EXPECT_EQ(got.substr(c.size), std::string(c.expect - c.size, '\x1a'));
    }
}

TEST(XmodemLrzsz, SendsToRx) {
    NEED_LRZSZ();
    for (const char* args : {"", "-C", "-K"}) {
        TransferSession t;
        const std::string src = t.dir.File("send.bin");
        MakeFile(src, 4096, 7);
        // rx asks with "C" unless told to use checksums.
        ASSERT_TRUE(t.StartPeer(RawLine(std::string(args[0] ? "rx -q -c" : "rx -q") + " got.bin")));
        const TransferOutcome r = t.Run(true, transfer::kXmodem, std::string(args) + " " + src);
        t.Finish();
        EXPECT_EQ(r.result, "00") << args;
        EXPECT_TRUE(SameFiles(src, t.peerDir + "/got.bin")) << args;
    }
}

TEST(YmodemLrzsz, ReceivesBatchFromSbWithSizesAndTimes) {
    NEED_LRZSZ();
    for (const char* args : {"", "-G"}) {
        TransferSession t;
        MakeFile(t.peerDir + "/one.bin", 130, 3);
        MakeFile(t.peerDir + "/two.bin", 70001, 4);
        Shell("touch -d '2001-02-03 04:05:06 UTC' '" + t.peerDir + "/one.bin'");
        ASSERT_TRUE(t.StartPeer("sb -q one.bin two.bin"));
        const TransferOutcome r = t.Run(false, transfer::kYmodem, args);
        t.Finish();
        EXPECT_EQ(r.result, "00") << args;
        for (const char* name : {"one.bin", "two.bin"})
            EXPECT_TRUE(SameFiles(t.peerDir + "/" + name, t.downloads + "/" + name)) << name << " " << args;
        EXPECT_EQ(TransferSession::MTime(t.downloads + "/one.bin"), 981173106L);
        EXPECT_EQ(r.lastFile, t.downloads + "/two.bin");
    }
}

TEST(YmodemLrzsz, SendsBatchToRb) {
    NEED_LRZSZ();
    TransferSession t;
    Shell("mkdir -p '" + t.dir.File("out") + "'");
    MakeFile(t.dir.File("out/a.bin"), 130, 5);
    MakeFile(t.dir.File("out/b.bin"), 3000, 6);
    Shell("touch -d '2010-06-07 08:09:10 UTC' '" + t.dir.File("out/b.bin") + "'");
    ASSERT_TRUE(t.StartPeer(RawLine("rb -q")));
    const TransferOutcome r = t.Run(true, transfer::kYmodem, t.dir.File("out/*.bin"));
    t.Finish();
    EXPECT_EQ(r.result, "00");
    EXPECT_TRUE(SameFiles(t.dir.File("out/a.bin"), t.peerDir + "/a.bin"));
    EXPECT_TRUE(SameFiles(t.dir.File("out/b.bin"), t.peerDir + "/b.bin"));
    EXPECT_EQ(TransferSession::MTime(t.peerDir + "/b.bin"), 1275898150L);
}

TEST(YmodemLrzsz, HostileNamesStayInTheDownloadFolder) {
    NEED_LRZSZ();
    TransferSession t;
    MakeFile(t.peerDir + "/x", 100, 9);
    // sb sends the name as given: "../x" would land beside the folder.
    ASSERT_TRUE(t.StartPeer("sb -q ../peer/x"));
    const TransferOutcome r = t.Run(false, transfer::kYmodem, "");
    t.Finish();
    EXPECT_EQ(r.result, "00");
    EXPECT_TRUE(SameFiles(t.peerDir + "/x", t.downloads + "/x"));
    EXPECT_NE(Shell("test -e '" + t.dir.File("x") + "'"), 0);
}

}  // namespace
}  // namespace qw::e2e
