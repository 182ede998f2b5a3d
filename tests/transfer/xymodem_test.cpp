#include "transfer/xymodem.h"

#include <gtest/gtest.h>

#include "scripted_port.h"
#include "transfer/driver.h"
#include "transfer/transfer_commands.h"

namespace qw::transfer {
namespace {

using testing::Folder;
using testing::ScriptedPort;

constexpr char SOH = 1, STX = 2, EOT = 4, ACK = 6, NAK = 0x15, CAN = 0x18;

std::string Block(uint8_t number, std::string data, std::size_t size, bool crc = true, char pad = 0x1A) {
    data.resize(size, pad);
    std::string b;
    b += size == 1024 ? STX : SOH;
    b += char(number);
    b += char(255 - number);
    b += data;
    const auto* d = reinterpret_cast<const uint8_t*>(data.data());
    if (crc) {
        const uint16_t c = Crc16(d, size);
        b += char(c >> 8);
        b += char(c & 0xFF);
    } else {
        b += char(Checksum8(d, size));
    }
    return b;
}

// One transfer through the driver against the script.
struct Rig {
    Folder dir;
    std::unique_ptr<ScriptedPort> port;
    std::string peerInput;
    std::deque<std::string> answers;
    TransferDriver d;
    Rig() {
        InstallEngines(d);
        d.openPort = [this](std::function<bool()> aborted) {
            port = std::make_unique<ScriptedPort>();
            port->Feed(peerInput);
            port->answers = answers;
            port->abort = std::move(aborted);
            return std::unique_ptr<TransferPort>(std::make_unique<testing::PortRef>(*port));
        };
        d.folders = [this] { return command::HostFolders{dir.File("in"), "", ""}; };
        d.destinationDir = [this] { return dir.path.string(); };
        d.nowMillis = [] { return uint64_t(0); };
        std::filesystem::create_directory(dir.File("in"));
    }
    TransferOutcome Run(bool send, uint8_t protocol, const std::string& args, TransferSettings o = {}) {
        return RunTransfer(d, send, ParseTransferArguments(protocol, args, o), args);
    }
};

TEST(Crc16, CheckValue) {
    const std::string s = "123456789";
    EXPECT_EQ(Crc16(reinterpret_cast<const uint8_t*>(s.data()), s.size()), 0x31C3);
}

TEST(XmodemSend, AnswerCGetsCrcBlocksOf128AndALogOfTheRun) {
    Rig r;
    r.dir.Write("f.bin", std::string(130, 'x'));
    // A receiver that answers "C" to a plain XSEND: CRC-16, 128-byte blocks.
    r.peerInput = "C";
    r.answers = {{ACK}, {ACK}, {NAK}, {ACK}};
    TransferSettings o;
    o.log = true;
    const TransferOutcome out = r.Run(true, kXmodem, r.dir.File("f.bin"), o);
    EXPECT_EQ(out.result, "00");
    const std::string want = Block(1, std::string(128, 'x'), 128) + Block(2, "xx", 128) + EOT + EOT;
    EXPECT_EQ(r.port->output, want);
    const std::string f = r.dir.File("f.bin");
    EXPECT_EQ(r.dir.Read("xfer.log"),
              "Quill File Transfer\r\n"
              "  Protocol: XModem Send  CmdLine: " + f + "\r\n"
              "  Initializing 0\r\n"
              "Starting transmit, File Name: " + f + "  File Size: 130\r\n"
              "  Handshaking 0\r\n"
              "  Waiting EOF 0\r\n"
              "  Finishing (cleanup) 0\r\n"
              "Transfer complete, Bytes Transferred: 130\r\n");
}

TEST(XmodemSend, SixErrorsOnALongBlockFallBackToShortOnes) {
    Rig r;
    r.dir.Write("f.bin", std::string(2048, 'y'));
    r.peerInput = "C";
    r.answers = {{NAK}, {NAK}, {NAK}, {NAK}, {NAK}, {NAK}};
    r.answers.insert(r.answers.end(), 20, {ACK});
    EXPECT_EQ(r.Run(true, kXmodem, "-K " + r.dir.File("f.bin")).result, "00");
    const std::string& o = r.port->output;
    // Six tries of the long block 1, then 128-byte blocks from number 1 on.
    const std::string longBlock = Block(1, std::string(1024, 'y'), 1024);
    EXPECT_EQ(o.substr(0, 6 * longBlock.size()), [&] { std::string s; for (int i = 0; i < 6; ++i) s += longBlock; return s; }());
    EXPECT_EQ(o.substr(6 * longBlock.size(), 133), Block(1, std::string(128, 'y'), 128));
}

TEST(XmodemSend, TheReceiversCancelEndsTheTransfer) {
    Rig r;
    r.dir.Write("f.bin", "abc");
    r.peerInput = "C";
    r.answers = {{CAN, CAN}};
    EXPECT_EQ(r.Run(true, kXmodem, r.dir.File("f.bin")).result, "07");
    // A file that does not exist is "02" before anything is sent.
    EXPECT_EQ(r.Run(true, kXmodem, r.dir.File("none.bin")).result, "02");
}

TEST(YmodemReceive, SizesCutThePaddingAndAMissingSizeKeepsEverything) {
    struct Case {
        std::string header;
        std::size_t length;
    };
    for (const Case& c : {Case{std::string("a.txt\0", 6) + "5 0", 5}, Case{std::string("a.txt\0", 6), 128},
                          Case{std::string("a.txt\0", 6) + "200", 128}}) {
        Rig r;
        r.peerInput = Block(0, c.header, 128, true, 0) + Block(1, "hello", 128) + EOT + Block(0, "", 128, true, 0);
        const TransferOutcome out = r.Run(false, kYmodem, "");
        EXPECT_EQ(out.result, "00");
        EXPECT_EQ(out.lastFile, r.dir.File("in/a.txt"));
        EXPECT_EQ(r.dir.Read("in/a.txt").size(), c.length) << c.header;
        EXPECT_EQ(r.port->output, std::string("C") + ACK + "C" + ACK + ACK + "C" + ACK);
    }
}

TEST(YmodemReceive, ABadBlockIsAskedForAgainAndAWrongNumberCancels) {
    Rig r;
    std::string spoiled = Block(1, "data", 128);
    spoiled[10] ^= 1;
    // Each piece follows what the receiver sent: C, ACK, C, NAK, ACK, ACK, ACK, C.
    r.answers = {Block(0, std::string("b.txt\0", 6) + "4", 128, true, 0), "", spoiled, Block(1, "data", 128),
                 Block(1, "data", 128) /* a repeat: acknowledged, not written */, std::string(1, EOT), "",
                 Block(0, "", 128, true, 0)};
    EXPECT_EQ(r.Run(false, kYmodem, "").result, "00");
    EXPECT_EQ(r.dir.Read("in/b.txt"), "data");
    EXPECT_EQ(r.port->output, std::string("C") + ACK + "C" + NAK + ACK + ACK + ACK + "C" + ACK);

    Rig bad;
    bad.peerInput = Block(0, std::string("c.txt\0", 6) + "4", 128, true, 0) + Block(3, "data", 128);
    EXPECT_EQ(bad.Run(false, kYmodem, "").result, "07");
    EXPECT_FALSE(std::filesystem::exists(bad.dir.File("in/c.txt")));
    EXPECT_NE(bad.port->output.find(std::string(3, CAN)), std::string::npos);
}

TEST(YmodemReceive, HostileNamesLandInsideTheDownloadFolderOrAreRefused) {
    for (const char* name : {"../../x", "/etc/x", "..\\..\\x", "dir/x"}) {
        Rig r;
        r.peerInput = Block(0, std::string(name) + '\0' + "1", 128, true, 0) + Block(1, "z", 128) + EOT +
                      Block(0, "", 128, true, 0);
        EXPECT_EQ(r.Run(false, kYmodem, "").result, "00") << name;
        EXPECT_EQ(r.dir.Read("in/x"), "z") << name;
        EXPECT_FALSE(std::filesystem::exists(r.dir.File("x"))) << name;
    }
    for (const char* name : {"..", "a/..", "bad\x01name"}) {
        Rig r;
        r.peerInput = Block(0, std::string(name) + '\0' + "1", 128, true, 0) + Block(1, "z", 128) + EOT;
        EXPECT_EQ(r.Run(false, kYmodem, "").result, "07") << name;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(r.dir.File("in")), {}), 0) << name;
    }
}

TEST(YmodemSend, BlockZeroCarriesNameSizeAndTimeAndALongNameTakesALongBlock) {
    Rig r;
    r.dir.Write("short.txt", "hi");
    std::filesystem::last_write_time(r.dir.File("short.txt"),
                                     std::filesystem::file_time_type::clock::from_sys(
                                         std::chrono::sys_seconds(std::chrono::seconds(981173106))));
    r.peerInput = "C";
    r.answers = {{ACK, 'C'}, {ACK}, {ACK, 'C'}, {ACK}};
    EXPECT_EQ(r.Run(true, kYmodem, r.dir.File("short.txt")).result, "00");
    EXPECT_EQ(r.port->output.substr(0, 133),
              Block(0, std::string("short.txt\0", 10) + "2 007236701562", 128, true, 0));
    EXPECT_EQ(r.port->output.substr(r.port->output.size() - 133), Block(0, "", 128, true, 0));

    Rig big;
    const std::string name(150, 'n');
    big.dir.Write(name, "x");
    big.peerInput = "C";
    big.answers = r.answers;
    EXPECT_EQ(big.Run(true, kYmodem, big.dir.File(name)).result, "00");
    EXPECT_EQ(big.port->output[0], STX);
}

TEST(YmodemHeader, ParsesWhatSendersWrite) {
    const std::string h = std::string("f.bin\0", 6) + "1234 7236701562 100644";
    const YmodemFileInfo i = ParseYmodemHeader(reinterpret_cast<const uint8_t*>(h.data()), h.size());
    EXPECT_EQ(i.name, "f.bin");
    EXPECT_TRUE(i.sizeKnown);
    EXPECT_EQ(i.size, 1234u);
    EXPECT_EQ(i.mtime, 981173106u);
}

TEST(XmodemReceive, ChecksumBlocksIntoTheChosenFile) {
    Rig r;
    r.peerInput = Block(1, "abc", 128, false) + EOT;
    const std::string path = r.dir.File("in/got.bin");
    EXPECT_EQ(r.Run(false, kXmodem, path).result, "00");
    EXPECT_EQ(r.dir.Read("in/got.bin"), "abc" + std::string(125, 0x1A));
    EXPECT_EQ(r.port->output, std::string(1, NAK) + ACK + ACK);
    EXPECT_EQ(r.d.lastReceived, path);
}

TEST(TransferDriver, CancelAndMissingEngines) {
    Rig r;
    r.peerInput = "";
    struct Cancelling final : ProgressView {
        void Open(const ProgressFields&) override {}
        void Show(const ProgressFields&) override {}
        void Close() override {}
        bool CancelPressed() override { return true; }
    } cancel;
    r.d.progress = &cancel;
    r.dir.Write("f.bin", "abc");
    EXPECT_EQ(r.Run(true, kXmodem, r.dir.File("f.bin")).result, "05");
    r.d.progress = nullptr;
    EXPECT_EQ(r.Run(false, kNoProtocol, "").result, "08");  // no engine for the code
}

TEST(TransferDriver, BinaryProtocolsHaveAnEightBitLineWhileTheyRun) {
    Rig r;
    r.dir.Write("f.bin", "abc");
    std::string events;
    r.d.binaryLine = [&events]() -> std::function<void()> {
        events += "8";
        return [&events] { events += "back"; };
    };
    struct Case {
        uint8_t protocol;
        const char* events;
    };
    for (const Case c : {Case{kXmodem, "8back"}, Case{kZmodem, "8back"}, Case{kKermit, ""}, Case{kAscii, ""}}) {
        events.clear();
        r.Run(true, c.protocol, r.dir.File("f.bin"));
        EXPECT_EQ(events, c.events) << int(c.protocol);
    }
}

}  // namespace
}  // namespace qw::transfer
