#include "transfer/text_transfer.h"

#include <gtest/gtest.h>

#include "../engine/host_fixture.h"
#include "scripted_port.h"
#include "settings/settings_record.h"
#include "transfer/ascii_send.h"

namespace qw::transfer {
namespace {

using testing::Folder;

TransmitOptions On(bool crc = false, bool longLines = false, bool single = false, std::string trailer = {}) {
    TransmitOptions o;
    o.on = true;
    o.crc = crc;
    o.longLines = longLines;
    o.single = single;
    o.trailer = std::move(trailer);
    return o;
}

std::vector<std::string> Lines(TextTransmitter& t) {
    std::vector<std::string> out;
    while (auto n = t.NextLine()) {
        if (n->ended) break;
        out.push_back(n->line);
    }
    return out;
}

TEST(TextTransmit, CrcLongAndBlankLines) {
    Folder f;
    f.Write("crc.txt", "AB\n");
    TextTransmitter t;
    t.hostSystem = settings::kHostImos;
    ASSERT_TRUE(t.Open(f.File("crc.txt"), false));
    t.options = On(true);
    EXPECT_EQ(Lines(t), std::vector<std::string>{"AB\x17GM\r"});
    // UNIX hosts end the line with a blank instead of ETB.
    t.hostSystem = settings::kHostUnix;
    t.Open(f.File("crc.txt"), false);
    t.options = On(true);
    EXPECT_EQ(Lines(t), std::vector<std::string>{"AB GM\r"});

    f.Write("long.txt", std::string(100, 'x') + "\nhello\n");
    t.Open(f.File("long.txt"), false);
    t.options = On(false, true);
    EXPECT_EQ(Lines(t), (std::vector<std::string>{"77N" + std::string(77, 'x') + "\r", "23Y" + std::string(23, 'x') + "\r",
                                                  " 5Yhello\r"}));

    f.Write("blank.txt", "a\n\nb");
    for (auto [host, blank] : {std::pair{settings::kHostImos, " \r"}, std::pair{settings::kHostUnix, "\r"}}) {
        t.hostSystem = host;
        t.Open(f.File("blank.txt"), false);
        t.options = On();
        EXPECT_EQ(Lines(t), (std::vector<std::string>{"a\r", blank, "b\r"}));
    }
}

TEST(TextTransmit, SingleTrailerAndTheLastLineSent) {
    Folder f;
    f.Write("t.txt", "one\ntwo\n");
    TextTransmitter t;
    ASSERT_TRUE(t.Open(f.File("t.txt"), false));
    t.options = On(false, false, true, "END");
    EXPECT_EQ(t.NextLine()->line, "one\r");
    EXPECT_FALSE(t.NextLine());  // SINGLE: one line, then off
    t.options.on = true;
    EXPECT_EQ(t.NextLine()->line, "two\r");
    EXPECT_EQ(t.lastLineSent, "two");
    t.options.on = true;
    const auto end = t.NextLine();
    EXPECT_TRUE(end->ended);
    EXPECT_EQ(end->trailer, "END");
    EXPECT_FALSE(t.IsOpen());
}

TEST(TextTransmit, ATrailerOfOneKeySendsThatKeysSequence) {
    std::vector<uint16_t> asked;
    const auto keys = [&asked](uint16_t key) {
        asked.push_back(key);
        return key == 256 + 0x48 ? std::string("\x1b[A") : "<" + std::to_string(key) + ">";
    };
    const struct {
        std::string trailer, sent;
    } cases[] = {
        {"\x04", "<4>"},                     // Ctrl-D as its key
        {std::string("\0H", 2), "\x1b[A"},  // NUL and a scan code: the extended key (Up)
        {"\xff", "<255>"},                   // a high byte is a key code, not a negative one
        {"END", "END"},                      // longer trailers are text
        {std::string("\0HX", 3), std::string("\0HX", 3)},
    };
    for (const auto& c : cases) EXPECT_EQ(TrailerToSend(c.trailer, keys), c.sent) << c.trailer;
    EXPECT_EQ(asked, (std::vector<uint16_t>{4, 256 + 0x48, 255}));
}

TEST(TextTransmit, BinaryFilesAreCodedWithRepeatsAndSequenceDigits) {
    CodedState s;
    std::string out;
    EXPECT_EQ(CodeBytes(s, std::string(10, '\0') + "B", 60, false, out), 11u);
    EXPECT_EQ(out, "~ZB");  // ten repeats of the initial last byte 0, then B
    s = {};
    out.clear();
    CodeBytes(s, std::string(10, 'A') + "\x01", 60, false, out);
    EXPECT_EQ(out, "A~Y~@A");
    s = {};
    out.clear();
    CodeBytes(s, std::string(40, 'C'), 60, true, out);
    EXPECT_EQ(out, "C~b~W~|");  // 39 repeats: 2 x 16 and 7

    Folder f;
    f.Write("b.bin", std::string("\x00\x01\xff", 3) + std::string(5, 'z'));
    TextTransmitter t;
    ASSERT_TRUE(t.Open(f.File("b.bin"), true));
    t.options = On();
    const std::vector<std::string> lines = Lines(t);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "~Q~@A~OOz~T~|~1\r");
    // The receiver's decoding gives the bytes back.
    CodedState r;
    std::string reply = "OK", notice;
    const Decoded d = DecodePiece(r, lines[0].substr(0, lines[0].size() - 1), reply, notice);
    EXPECT_EQ(d.bytes, std::string("\x00\x01\xff", 3) + std::string(5, 'z'));
    EXPECT_TRUE(d.endOfData);
    EXPECT_EQ(reply, "OK");
    // The same frame again is ignored; a wrong digit is a sequence error.
    EXPECT_TRUE(DecodePiece(r, "abc~1", reply, notice).bytes.empty());
    DecodePiece(r, "abc~5", reply, notice);
    EXPECT_EQ(reply, "XXX");
    EXPECT_EQ(notice, "Out of sequence:a2");
}

TEST(FrameReceive, ChecksumsDecideTheReplyAndWhatIsWritten) {
    struct Case {
        std::string frame;
        std::string reply;
        std::string written;
        bool writeFails = false;
        bool longRecords = false;
    };
    const Case cases[] = {
        {"AB\x17GM", "OK\r", "AB"},
        {"AB\x17GN", "RRR\r", ""},                 // a bad checksum writes nothing
        {"plain", "", "plain"},                      // no checksum, no reply
        {"AB\x17GM", "XXX\r", "", true},              // a failed write is no "OK"
        // CAPTURE LONG: the length field goes, the data is cut to it, and
        // only a record that ended gets its line end.
        {"05Yhello+junk", "", "hello\r\n", false, true},
        {" 3Nabcdef", "", "abc", false, true},   // the sender's blank below 10
        {"xxYdata", "", "xxYdata", false, true},  // no length: kept as it came
        {"9", "", "9", false, true},
    };
    for (const Case& c : cases) {
        FrameReceiver r;
        r.longRecords = c.longRecords;
        r.Begin();
        for (char ch : c.frame) r.Feed(uint8_t(ch));
        EXPECT_FALSE(r.Feed(kDc4));
        std::string written, last;
        const std::string reply = r.Deliver(
            [&](std::string_view s) {
                if (c.writeFails) return false;
                written += s;
                return true;
            },
            false, &last, nullptr);
        EXPECT_EQ(reply, c.reply) << c.frame;
        EXPECT_EQ(written, c.written) << c.frame;
    }
    FrameReceiver aborted;
    aborted.Begin();
    aborted.Feed('x');
    EXPECT_EQ(aborted.Deliver([](std::string_view) { return true; }, true, nullptr, nullptr), "XXX\r");
}

// ---- the host's framed text, from the terminal engine into the output file ----

std::string Block(std::string_view data, int sumAdjust = 0) {
    unsigned sum = 0;
    for (unsigned char c : data) sum += c;
    // ^W x y makes the block sum zero.
    const unsigned need = (256 - (sum + unsigned(sumAdjust)) % 256) % 256;
    return std::string(data) + "\x17" + char('0' + need / 16) + char('0' + need % 16);
}

// The engine's fixture and the program's receiver on its files.
struct FramedHost {
    // The fixture takes its port first; the receiver comes after it.
    struct Later final : engine::FramedTextPort {
        engine::FramedTextPort* to = nullptr;
        void Begin() override { to->Begin(); }
        bool Feed(uint8_t b) override { return to->Feed(b); }
        std::string Take(bool end, bool aborted) override { return to->Take(end, aborted); }
    } later;
    FrameReceiver receiver;
    bool tilde = false;
    engine::testing::HostFixture host{"N7900", &later};
    FramedTextReceiver port{receiver, host.files, host.messages, [this] { return tilde; }};
    FramedHost() {
        later.to = &port;
        host.files.outputOpen = true;
    }
};

TEST(FramedText, BlocksWithGoodAndBadSumsAndPlainData) {
    FramedHost h;
    h.host.Feed("\x12" + Block("first") + Block("bad", 3) + Block("again") + "tail\x14" "z");
    EXPECT_EQ(h.host.files.contents, "firstagaintail");
    EXPECT_EQ(h.host.replies.all, "OK\rRRR\rOK\r");
    EXPECT_TRUE(h.host.host.BlockMode());
    EXPECT_EQ(h.host.Row(1), "firstbadagaintailz");

    FramedHost quiet;
    quiet.host.host.config.receiveQuiet = true;
    quiet.host.Feed("\x12" "plain data\x14");
    EXPECT_EQ(quiet.host.files.contents, "plain data");
    EXPECT_EQ(quiet.host.replies.all, "");
    EXPECT_EQ(quiet.host.Row(1), "");
}

TEST(FramedText, AFailedWriteIsNotAnsweredOk) {
    FramedHost h;
    h.host.files.failWrites = true;
    h.host.Feed("\x12" + Block("data") + "more\x14");
    EXPECT_EQ(h.host.replies.all, "XXX\r");
    EXPECT_EQ(h.host.messages.messages, std::vector<std::string>{"DISK FULL"});
    EXPECT_FALSE(h.host.files.outputOpen);
}

TEST(FramedText, TheC332TildeSettingDecodesBlocks) {
    FramedHost h;
    h.tilde = true;
    // The second block's sequence digit is wrong: refused, not written.
    h.host.Feed("\x12" + Block("~A1x~S~0") + Block("no~2") + Block("a~!") + "\x14");
    EXPECT_EQ(h.host.files.contents, "\x11xxxx");
    EXPECT_EQ(h.host.replies.all, "OK\rXXX\rX\r");
}

TEST(AsciiSend, LineEndsAndCtrlZ) {
    struct Case {
        uint8_t cr, lf;
        bool stopZ;
        std::string in, out;
    };
    const Case cases[] = {
        {0, 2, false, "a\nb", "a\r\nb"},  // LF: send CR before
        {2, 0, false, "a\rb", "a\r\nb"},  // CR: send LF after
        {1, 1, false, "a\r\nb", "ab"},    // both stripped
        {0, 0, false, "a\x1a" "b", "a\x1a" "b"},  // Ctrl-Z is data unless it stops the file
        {0, 0, true, "a\x1a" "b", "a"},
    };
    for (const Case& c : cases) {
        TransferSettings o;
        o.crHandling = c.cr;
        o.lfHandling = c.lf;
        o.stopOnCtrlZ = c.stopZ;
        std::string out;
        for (char ch : c.in)
            if (!TranslateAscii(o, uint8_t(ch), out)) break;
        EXPECT_EQ(out, c.out) << c.in;
    }
}

}  // namespace
}  // namespace qw::transfer
