#include "transfer/kermit.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <map>

#include "scripted_port.h"
#include "transfer/driver.h"
#include "transfer/kermit_commands.h"
#include "transfer/kermit_packet.h"
#include "transfer/transfer_commands.h"

namespace qw::transfer {
namespace {

using namespace kermit;
using testing::Folder;

// ---- the packet layer ---------------------------------------------------------

TEST(KermitPacket, CrcCheckValue) { EXPECT_EQ(Crc("123456789"), 0x2189); }

TEST(KermitPacket, BuiltPacketsReadBackWithEveryCheckInBothHeaderForms) {
    // LEN = data + check + 2 must fit in 94: one more character and the
    // header is extended.
    for (int check = 1; check <= 3; ++check) {
        for (const int extra : {0, 1}) {
            const std::size_t n = std::size_t(92 - check + extra);
            std::string data(n, 'a');
            data[5] = '#';
            const std::string p = BuildPacket('D', 17, data, check, 13);
            EXPECT_EQ(p[1] == ' ', extra == 1) << check << " " << n;
            if (extra) {
                // LENX1, LENX2 count data and check; HCHECK the five before it.
                EXPECT_EQ(UnChar(uint8_t(p[4])) * 95 + UnChar(uint8_t(p[5])), int(n) + check);
                EXPECT_EQ(p[6], kermit::BlockCheck(1, p.substr(1, 5))[0]);
            } else {
                EXPECT_EQ(UnChar(uint8_t(p[1])), int(n) + 2 + check);
            }
            EXPECT_EQ(p.back(), '\r');
            PacketReader r;
            PacketReader::Result res = PacketReader::kMore;
            for (char c : "junk" + p) res = r.Feed(uint8_t(c), [&](char) { return check; });
            ASSERT_EQ(res, PacketReader::kMore);  // the EOL after the packet is outside it
            r.Reset();
            std::size_t i = 0;
            for (; i < p.size() && res != PacketReader::kPacket; ++i)
                res = r.Feed(uint8_t(p[i]), [&](char) { return check; });
            ASSERT_EQ(res, PacketReader::kPacket);
            EXPECT_EQ(r.Got().seq, 17);
            EXPECT_EQ(r.Got().type, 'D');
            EXPECT_EQ(r.Got().data, data);
        }
    }
}

TEST(KermitPacket, SpoiledPacketsAreBadAndAMarkStartsOver) {
    const std::string good = BuildPacket('Y', 3, "abc", 3, 13);
    auto feed = [](const std::string& bytes) {
        PacketReader r;
        PacketReader::Result last = PacketReader::kMore;
        for (char c : bytes) {
            const PacketReader::Result res = r.Feed(uint8_t(c), [](char) { return 3; });
            if (res != PacketReader::kMore) last = res;
            if (res == PacketReader::kPacket) break;
        }
        return last;
    };
    std::string flipped = good;
    flipped[5] = 'x';
    std::string longHeader = BuildPacket('D', 1, std::string(200, 'z'), 3, 13);
    longHeader[6] ^= 1;  // HCHECK
    EXPECT_EQ(feed(flipped), PacketReader::kBad);
    EXPECT_EQ(feed(longHeader), PacketReader::kBad);
    EXPECT_EQ(feed(good.substr(0, 6) + good), PacketReader::kPacket);
}

TEST(KermitPacket, RepeatCountsAndPrefixes) {
    const Encoding windowed{'#', 0, '~', 5, 94};
    const Encoding classic{'#', 0, '~', 3, 93};
    const Encoding eighth{'#', '&', '~', 5, 94};
    struct Case {
        const Encoding& e;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {windowed, "aa", "aa"},
        {windowed, "aaaa", "aaaa"},
        {windowed, "aaaaa", "~%a"},
        {windowed, std::string(200, 'a'), "~~a~~a~,a"},
        {classic, "aa", "aa"},
        {classic, "aaa", "~#a"},
        {classic, std::string(100, 'a'), "~}a~'a"},
        {windowed, "\x8D", "\x8D"},
        {eighth, "\x8D", "&#M"},
        {eighth, "\x01#&~\x7F\xFF", "#A###&#~#?&#?"},
        {windowed, std::string(6, '\0'), "~&#@"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeAll(c.e, c.in), c.out) << c.out;
        EXPECT_EQ(Decode(c.e, c.out), c.in) << c.out;
    }
    // Every byte value survives every encoding.
    std::string all;
    for (int i = 0; i < 256; ++i) all += std::string(std::size_t(i % 7 + 1), char(i));
    for (const Encoding& e : {windowed, classic, eighth, Encoding{'#', 0, 0, 5, 94}})
        EXPECT_EQ(Decode(e, EncodeAll(e, all)), all);
}

TEST(KermitPacket, EncodingStopsAtTheRoomLeft) {
    const Encoding e{'#', '&', '~', 5, 94};
    std::string out;
    // Each 0x81 takes three characters: four of them fit in 13, not five.
    EXPECT_EQ(Encode(e, std::string(10, '\x81').substr(0, 4) + "\x82\x83", 13, out), 4u);
    EXPECT_EQ(out.size(), 12u);
}

TEST(KermitPacket, DefaultSendInit) {
    const KermitOwn own = KermitOwnParameters(TransferRequest{});
    const std::string init = BuildInit(own.init, true);
    EXPECT_EQ(init, std::string("p% `-#Y1~(") + "   ");
    EXPECT_EQ(BuildPacket('S', 0, init, 1, 13)[1], char(ToChar(16)));
    // The stop-and-wait form: MAXL 94, TIME 60, long packets of 2048.
    TransferRequest classic;
    classic.kermitClassic = true;
    EXPECT_EQ(BuildInit(KermitOwnParameters(classic).init, false), std::string("~\\  -#Y1~\" 5U"));
}

TEST(KermitPacket, PeerInitFields) {
    // A C-Kermit Send-Init: CAPAS with windows and long packets, WINDO 30,
    // MAXLX 3999.
    const InitFields f = ParseInit("~* @-#Y3~^>J)0___F\"U1@", InitFields{});
    EXPECT_EQ(f.maxl, 94);
    EXPECT_EQ(f.time, 10);
    EXPECT_EQ(f.chkt, '3');
    EXPECT_EQ(f.capas & (kCapasLong | kCapasWindows | kCapasAttributes), 14);
    EXPECT_EQ(f.window, 30);
    EXPECT_EQ(f.longLength, 42 * 95 + 9);
    // CAPAS over two characters: the first's low bit says another follows.
    const InitFields g = ParseInit(std::string("~* @-#Y1~") + char(ToChar(kCapasLong | 1)) + " %\"\"", {});
    EXPECT_EQ(g.window, 5);
    EXPECT_EQ(g.longLength, 2 * 95 + 2);
}

TEST(KermitWords, ServerCommands) {
    struct Case {
        const char* line;
        char type;
        std::string data;
    };
    const Case cases[] = {
        {"CWD /tmp", 'G', "C$/tmp"},
        {"cwd a;bc", 'G', "C!a\"bc"},
        {"DIR", 'G', "D"},
        {"TYPE x.txt", 'G', "T%x.txt"},
        {"DELETE x", 'G', "E!x"},
        {"FIN", 'G', "F"},
        {"BYE", 'G', "L"},
        {"VARIABLE", 'G', "V%QUERY"},
        {"QUERY a", 'G', "Q"},
        {"KERMIT set x", 'K', "set x"},
        {"HOST ls", 0, ""},
    };
    for (const Case& c : cases) {
        const std::optional<ServerCommand> got = ParseServerCommand(c.line);
        ASSERT_TRUE(got) << c.line;
        EXPECT_EQ(got->type, c.type) << c.line;
        EXPECT_EQ(got->data, c.data) << c.line;
    }
    EXPECT_FALSE(ParseServerCommand("BOGUS x"));
    EXPECT_FALSE(ParseServerCommand(""));
}

TEST(KermitWords, AsPatternsAndCommandLines) {
    EXPECT_EQ(ApplyAsPattern("*.txt", "abc.txt", "*.bak"), "abc.bak");
    EXPECT_EQ(ApplyAsPattern("a?c*", "abcdef", "x?y*"), "xbydef");
    EXPECT_EQ(ApplyAsPattern("*.txt", "abc.doc", "*.bak"), "temp.dat");
    EXPECT_EQ(ApplyAsPattern("*", "abc", "new.txt"), "new.txt");

    const TransferRequest r = KermitWordsRequest(false, "remote.txt AS local.txt REP", {});
    EXPECT_EQ(r.file, "remote.txt");
    EXPECT_EQ(r.asName, "local.txt");
    EXPECT_TRUE(r.replace);
    EXPECT_TRUE(r.kermitClassic);
    const TransferRequest s = KermitWordsRequest(true, "*.c AS *.bak", {});
    EXPECT_EQ(s.file, "*.c");
    EXPECT_EQ(s.asName, "*.bak");
    EXPECT_FALSE(KermitWordsRequest(false, "", {}).replace);
}

TEST(KermitWords, AmpersandNames) {
    Folder dir;
    dir.Write("DATA.TXT", "x");
    EXPECT_EQ(UniqueAmpersandName(dir.File("DATA.TXT")), dir.File("DATA&.TXT"));
    dir.Write("DATA&.TXT", "x");
    EXPECT_EQ(UniqueAmpersandName(dir.File("DATA.TXT")), dir.File("DATA&&.TXT"));
    EXPECT_EQ(UniqueAmpersandName(dir.File("NEW")), dir.File("NEW"));
}

TEST(KermitWords, SettingsLimits) {
    TransferRequest r;
    r.options.kermit.maxLength = 1025;
    EXPECT_EQ(KermitOwnParameters(r).error, kErrKermitSettings);
    r.options.kermit.maxLength = 1000;
    r.windows = 28;
    EXPECT_EQ(KermitOwnParameters(r).error, kErrKermitSettings);
    r.windows = 8;
    const KermitOwn o = KermitOwnParameters(r);
    EXPECT_EQ(o.error, 0);
    EXPECT_EQ(o.init.maxl, 80);
    EXPECT_EQ(o.longLength, 1000);
    EXPECT_EQ(o.init.capas, kCapasAttributes | kCapasLong | kCapasWindows);
    EXPECT_EQ(o.init.window, 8);
}

// ---- the engine against a scripted peer ---------------------------------------

// A port whose far end is a Kermit peer written as a reaction to each packet
// the engine sends. Time moves only while the engine waits.
class PeerPort final : public TransferPort {
public:
    std::deque<uint8_t> input;
    std::vector<Packet> sent;  // what the engine sent, in order
    std::function<void(const Packet&)> react;
    int check = 1;  // what the engine's packets carry after the Send-Init
    bool negotiated = false;
    uint64_t now = 0;
    std::function<bool()> abort;

    // An echoing line: what the engine writes comes back at once.
    bool echo = false;
    std::vector<std::size_t> writes;  // the length of each write

    // The peer's packets reach the engine after what the engine wrote.
    void Send(char type, int seq, std::string_view data, int chk = 0) {
        const int c = chk ? chk : (type == 'S' || !negotiated ? 1 : check);
        const std::string p = BuildPacket(type, seq, data, c, 13);
        later_.insert(later_.end(), p.begin(), p.end());
    }
    int GetChar() override {
        input.insert(input.end(), later_.begin(), later_.end());
        later_.clear();
        if (input.empty()) return -1;
        const uint8_t b = input.front();
        input.pop_front();
        return b;
    }
    int PeekChar() override {
        input.insert(input.end(), later_.begin(), later_.end());
        later_.clear();
        return input.empty() ? -1 : input.front();
    }
    std::size_t InputUsed() override { return input.size(); }
    int Put(const uint8_t* d, std::size_t n) override {
        writes.push_back(n);
        if (echo) input.insert(input.end(), d, d + n);
        for (std::size_t i = 0; i < n; ++i) {
            const auto res = reader_.Feed(d[i], [this](char t) {
                return t == 'S' || t == 'I' || t == 'R' || !negotiated ? 1 : check;
            });
            if (res == PacketReader::kPacket) {
                sent.push_back(reader_.Got());
                if (react) react(reader_.Got());
            }
            EXPECT_NE(res, PacketReader::kBad) << "the engine sent a spoiled packet";
        }
        return 0;
    }
    int FlushOutput() override { return 0; }
    void DiscardOutput() override {}
    void DiscardInput() override { input.clear(); }
    bool Aborted() override { return abort && abort(); }
    void Yield(int ms) override { now += uint64_t(ms > 0 ? ms : 1); }
    uint64_t NowMillis() override { return now; }
    void SleepMillis(int ms) override { now += uint64_t(ms); }

    std::string Types() const {
        std::string t;
        for (const Packet& p : sent) t += p.type;
        return t;
    }

private:
    PacketReader reader_;
    std::deque<uint8_t> later_;
};

struct Rig {
    Folder dir;
    PeerPort port;
    TransferDriver d;
    std::string shown;
    Rig() {
        InstallEngines(d);
        d.openPort = [this](std::function<bool()> aborted) {
            port.abort = std::move(aborted);
            return std::unique_ptr<TransferPort>(std::make_unique<testing::PortRef>(port));
        };
        d.folders = [this] { return command::HostFolders{dir.File("in"), "", ""}; };
        d.destinationDir = [this] { return dir.path.string(); };
        d.nowMillis = [] { return uint64_t(0); };
        d.showText = [this](std::string_view t) { shown += t; };
        std::filesystem::create_directory(dir.File("in"));
    }
    TransferOutcome Run(bool send, TransferRequest req) {
        req.protocol = kKermit;
        return RunTransfer(d, send, std::move(req), "");
    }
};

std::string Bytes(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Runs now and then, so repeat counts are used too.
        s[i] = (i / 64) % 5 == 0 ? 'r' : char(seed >> 16);
    }
    return s;
}

// A receiving peer with windows and long packets: it loses a packet, and
// (with a window) acknowledges two at a time in reverse order, each twice,
// as a line with faults would.
struct ReceivingPeer {
    ReceivingPeer(PeerPort& p, std::string i, int max, int chk) : port(p), init(std::move(i)), maxLen(max), check(chk) {}
    PeerPort& port;
    std::string init;  // its Send-Init answer
    int maxLen;
    int check;
    bool shuffle = false;
    Encoding enc{'#', 0, '~', 1, 94};
    std::string data;  // decoded, in order
    std::map<int, std::string> held;
    int expect = 0;
    std::string name;
    int dropOnce = -1;  // the first copy of this D packet is lost
    bool dropped = false;
    int longest = 0;
    std::vector<int> heldAcks;
    std::string zData;

    void Ack(int seq) {
        port.Send('Y', seq, "");
        if (shuffle) port.Send('Y', seq, "");
    }
    void operator()(const Packet& p) {
        const int len = int(p.data.size()) + 2 + port.check;
        if (p.type == 'S') {
            port.Send('Y', p.seq, init, 1);
            port.negotiated = true;
            port.check = check;
            expect = 2;  // after the F
            return;
        }
        if (p.type == 'D') {
            longest = std::max(longest, len);
            EXPECT_LE(len, maxLen);
            if (p.seq == dropOnce && !dropped) {
                dropped = true;
                return;
            }
            const int ahead = (p.seq - expect + 64) & 63;
            if (ahead >= 32) return Ack(p.seq);  // one already taken
            held[p.seq] = Decode(enc, p.data);
            while (held.count(expect)) {
                data += held[expect];
                held.erase(expect);
                expect = (expect + 1) & 63;
            }
            heldAcks.push_back(p.seq);
            if (!shuffle || heldAcks.size() == 2) {
                for (auto it = heldAcks.rbegin(); it != heldAcks.rend(); ++it) Ack(*it);
                heldAcks.clear();
            }
            return;
        }
        for (int s : heldAcks) Ack(s);
        heldAcks.clear();
        if (p.type == 'F') name = Decode(enc, p.data);
        if (p.type == 'Z') zData = p.data;
        port.Send('Y', p.seq, "");
    }
};

TEST(KermitEngine, SendsThroughAWindowWithLostPacketsAndLateAcks) {
    struct Case {
        int windows, maxLength, check, peerLong;
    };
    for (const Case c : {Case{1, 94, 1, 0}, Case{4, 500, 2, 300}, Case{27, 1000, 3, 1000}}) {
        Rig rig;
        const std::string data = Bytes(20000, unsigned(c.windows));
        rig.dir.Write("out.bin", data);
        ReceivingPeer peer{rig.port, {}, c.peerLong ? c.peerLong : 94, c.check};
        InitFields f;
        f.maxl = 94;
        f.chkt = uint8_t('0' + c.check);
        f.rept = '~';
        f.qbin = 'Y';
        f.capas = kCapasLong | kCapasWindows;
        f.window = 31;
        f.longLength = c.peerLong;
        peer.init = BuildInit(f, true);
        peer.dropOnce = 5;
        peer.shuffle = c.windows > 1;
        rig.port.react = std::ref(peer);
        TransferRequest req;
        req.file = rig.dir.File("out.bin");
        req.options.kermit.maxLength = c.maxLength;
        req.options.kermit.blockCheck = c.check == 3 ? 5 : uint8_t(c.check);
        req.windows = c.windows;
        const TransferOutcome out = rig.Run(true, req);
        EXPECT_EQ(out.result, "00") << c.windows;
        EXPECT_EQ(peer.name, "out.bin");
        EXPECT_TRUE(peer.data == data) << c.windows;
        // The packets grow to what both sides allow, no further.
        EXPECT_GT(peer.longest, std::min(c.maxLength, peer.maxLen) - 12) << c.windows;
        EXPECT_EQ(rig.port.Types().back(), 'B');
        // With a window the next packets go out before the first ACK.
        if (c.windows > 1) {
            EXPECT_EQ(rig.port.Types().substr(0, 4), "SFDD");
        }
    }
}

TEST(KermitEngine, EmptyFileAndTheReceiversRefusal) {
    Rig rig;
    rig.dir.Write("empty", "");
    rig.dir.Write("big", std::string(5000, 'x'));
    ReceivingPeer peer{rig.port, BuildInit(InitFields{}, true), 94, 1};
    bool refused = false;
    rig.port.react = [&](const Packet& p) {
        // The first data packet of "big" is answered with "stop this file".
        if (p.type == 'D' && !refused) {
            refused = true;
            rig.port.Send('Y', p.seq, "X");
            return;
        }
        peer(p);
    };
    TransferRequest req;
    req.file = rig.dir.File("*");
    const TransferOutcome out = rig.Run(true, req);
    // "big" comes first: skipped, its Z says "discard"; "empty" goes as F then Z.
    EXPECT_EQ(rig.port.Types(), "SFDZFZB");
    EXPECT_EQ(peer.zData, "");
    EXPECT_EQ(rig.port.sent[3].data, "D");
    EXPECT_EQ(out.result, "04");
}

TEST(KermitEngine, AnEchoingHostSeesEachMarkAloneFirst) {
    Rig rig;
    const std::string data = Bytes(3000, 5);
    rig.dir.Write("out.bin", data);
    InitFields f;
    f.rept = '~';
    ReceivingPeer peer(rig.port, BuildInit(f, true), 94, 1);
    rig.port.react = std::ref(peer);
    rig.port.echo = true;
    TransferRequest req = KermitWordsRequest(true, rig.dir.File("out.bin"), {});
    req.echoMark = true;
    EXPECT_EQ(rig.Run(true, req).result, "00");
    EXPECT_TRUE(peer.data == data);
    // Every packet went as its MARK, then the rest.
    ASSERT_EQ(rig.port.writes.size(), 2 * rig.port.sent.size());
    for (std::size_t i = 0; i < rig.port.writes.size(); i += 2) EXPECT_EQ(rig.port.writes[i], 1u);
}

TEST(KermitEngine, ASilentPeerEndsTheTransfer) {
    Rig rig;
    rig.dir.Write("a", "abc");
    TransferRequest req;
    req.file = rig.dir.File("a");
    const TransferOutcome out = rig.Run(true, req);
    EXPECT_EQ(out.result, "07");
    // The first S and ten more.
    EXPECT_EQ(rig.port.Types(), std::string(11, 'S'));
}

// A sending peer: it sends what `script` holds, one piece per packet the
// engine sends.
TEST(KermitEngine, ReceivesAWindowOutOfOrderWithDuplicatesAndGaps) {
    Rig rig;
    const Encoding e{'#', 0, '~', 5, 94};
    InitFields f;
    f.maxl = 94;
    f.chkt = '3';
    f.rept = '~';
    f.capas = kCapasWindows | kCapasLong;
    f.window = 4;
    f.longLength = 1000;
    std::vector<std::string> parts;
    for (int i = 0; i < 6; ++i) parts.push_back(Bytes(std::size_t(300 + i), unsigned(i)));
    std::string all;
    for (auto& p : parts) all += p;
    PeerPort& port = rig.port;
    // The whole exchange, packet by packet from the sender's side.
    bool dataSent = false;
    port.react = [&](const Packet& p) {
        if (p.type == 'Y' && p.seq == 0 && !port.negotiated) {
            port.negotiated = true;
            port.check = 3;
            port.Send('F', 1, "../../evil.txt");
        } else if (p.type == 'Y' && p.seq == 1 && !dataSent) {
            dataSent = true;
            // 2 and 3 arrive, 4 is lost, 5 arrives (twice), then 3 again.
            port.Send('D', 2, EncodeAll(e, parts[0]));
            port.Send('D', 3, EncodeAll(e, parts[1]));
            port.Send('D', 5, EncodeAll(e, parts[3]));
            port.Send('D', 5, EncodeAll(e, parts[3]));
            port.Send('D', 3, EncodeAll(e, parts[1]));
        } else if (p.type == 'N' && p.seq == 4) {
            port.Send('D', 4, EncodeAll(e, parts[2]));
            port.Send('D', 6, EncodeAll(e, parts[4]));
            port.Send('D', 7, EncodeAll(e, parts[5]));
            port.Send('Z', 8, "");
        } else if (p.type == 'Y' && p.seq == 8) {
            port.Send('B', 9, "");
        }
    };
    port.Send('S', 0, BuildInit(f, true));
    TransferRequest req;
    req.options.kermit.maxLength = 1000;
    req.windows = 8;
    const TransferOutcome out = rig.Run(false, req);
    EXPECT_EQ(out.result, "00");
    // The name stays inside the download folder.
    EXPECT_EQ(out.lastFile, rig.dir.File("in/evil.txt"));
    EXPECT_TRUE(rig.dir.Read("in/evil.txt") == all);
    // The answer to the S: W 4 (the smaller), the check the sender asked for.
    // A receiver that waits says so with a NAK first.
    ASSERT_GE(port.sent.size(), 2u);
    EXPECT_EQ(port.Types().substr(0, 2), "NY");
    const InitFields answer = ParseInit(port.sent[1].data, {});
    EXPECT_EQ(answer.window, 4);
    EXPECT_EQ(answer.chkt, '3');
    EXPECT_EQ(answer.longLength, 1000);
}

TEST(KermitEngine, DiscardedAndInterruptedFilesAreReportedAsSuch) {
    struct Case {
        const char* end;  // what the sender does after its data
        const char* result;
        bool kept;
    };
    for (const Case c : {Case{"Z", "00", true}, Case{"ZD", "04", false}, Case{"E", "07", false}}) {
        Rig rig;
        PeerPort& port = rig.port;
        port.react = [&](const Packet& p) {
            if (p.type != 'Y') return;
            if (p.seq == 0) {
                port.negotiated = true;
                port.Send('F', 1, "f.txt");
            } else if (p.seq == 1) {
                port.Send('D', 2, "hello");
            } else if (p.seq == 2) {
                if (c.end[0] == 'E') port.Send('E', 3, "interrupted");
                else port.Send('Z', 3, c.end + 1);
            } else if (p.seq == 3) {
                port.Send('B', 4, "");
            }
        };
        port.Send('S', 0, BuildInit(InitFields{}, true));
        const TransferOutcome out = rig.Run(false, TransferRequest{});
        EXPECT_EQ(out.result, c.result) << c.end;
        EXPECT_EQ(std::filesystem::exists(rig.dir.File("in/f.txt")), c.kept) << c.end;
    }
}

TEST(KermitEngine, AMissingSlotAtTheEndOfAFileFailsIt) {
    Rig rig;
    PeerPort& port = rig.port;
    InitFields f;
    f.capas = kCapasWindows;
    f.window = 4;
    port.react = [&](const Packet& p) {
        if (p.type == 'Y' && p.seq == 0) {
            port.negotiated = true;
            port.Send('F', 1, "f.txt");
        } else if (p.type == 'Y' && p.seq == 1) {
            port.Send('D', 3, "later");  // 2 never comes
            port.Send('Z', 4, "");
        }
    };
    port.Send('S', 0, BuildInit(f, true));
    TransferRequest req;
    req.windows = 4;
    EXPECT_EQ(rig.Run(false, req).result, "07");
    EXPECT_FALSE(std::filesystem::exists(rig.dir.File("in/f.txt")));
    EXPECT_EQ(port.sent.back().type, 'E');
}

TEST(KermitEngine, ServerCommandAndGet) {
    Rig rig;
    PeerPort& port = rig.port;
    std::vector<std::string> asked;
    port.react = [&](const Packet& p) {
        if (p.type == 'I') {
            port.Send('Y', 0, BuildInit(InitFields{}, false));
            port.negotiated = true;
        } else if (p.type == 'G') {
            asked.push_back(p.data);
            port.Send('Y', 0, "/tmp");
        } else if (p.type == 'R') {
            asked.push_back(p.data);
            port.Send('S', 0, BuildInit(InitFields{}, true));
        } else if (p.type == 'Y' && p.seq == 0) {
            port.negotiated = true;
            port.Send('F', 1, "got.txt");
        } else if (p.type == 'Y' && p.seq == 1) {
            port.Send('D', 2, "data#M#J");
        } else if (p.type == 'Y' && p.seq == 2) {
            port.Send('Z', 3, "");
        } else if (p.type == 'Y' && p.seq == 3) {
            port.Send('B', 4, "");
        }
    };
    TransferRequest cmd;
    cmd.kermitClassic = true;
    cmd.serverCommand = "GC$/tmp";
    EXPECT_EQ(rig.Run(false, cmd).result, "00");
    EXPECT_EQ(rig.port.Types(), "IG");
    // The I packet offers long packets: all 13 fields go.
    EXPECT_EQ(ParseInit(rig.port.sent[0].data, {}).capas, kCapasLong);
    EXPECT_EQ(rig.port.sent[0].data.size(), 13u);
    EXPECT_EQ(rig.shown, "/tmp\r\n");

    rig.port.sent.clear();
    rig.port.negotiated = false;
    TransferRequest get;
    get.file = "remote.txt";
    get.kermitClassic = true;
    get.options.writeFailAction = kOverwrite;
    rig.dir.Write("in/got.txt", "old");
    EXPECT_EQ(rig.Run(false, get).result, "00");
    EXPECT_EQ(asked, (std::vector<std::string>{"C$/tmp", "remote.txt"}));
    // The old file is kept; the new one takes the "&" name.
    EXPECT_EQ(rig.dir.Read("in/got.txt"), "old");
    EXPECT_EQ(rig.dir.Read("in/got&.txt"), "data\r\n");
}


// ---- the stop-and-wait form's keys, texts and special names --------------------

// A key reaches the engine only while it waits: the peer holds back its next
// packet until the key has been read.
struct HeldKey {
    int key = -1;
    std::function<void()> release;  // the peer's held packet
    int operator()() {
        if (!release) return -1;
        const int k = key;
        key = -1;
        std::exchange(release, nullptr)();
        return k;
    }
};

TEST(KermitClassic, KeysDuringASend) {
    struct Case {
        int key;
        bool grandAbort;
        const char* types;  // what the engine sends
        const char* result;
    };
    for (const Case c : {Case{0x18, false, "SFDZFDDDZB", "04"},  // Ctrl-X: this file ends, the next goes
                         Case{0x1A, false, "SFDZB", "04"},      // Ctrl-Z: the batch ends
                         Case{-1, true, "SFDZB", "04"},         // F9 / Alt-A: the same
                         Case{0x03, false, "SFD", "07"},        // Ctrl-C: no further packet
                         Case{0x05, false, "SFDE", "07"},       // Ctrl-E: the peer is told
                         Case{'q', false, "SFDDDZFDDDZB", "00"}}) {
        Rig rig;
        rig.dir.Write("a.txt", std::string(150, 'a') + Bytes(50, 1));
        rig.dir.Write("b.txt", Bytes(150, 2));
        InitFields f;
        f.rept = ' ';
        ReceivingPeer peer(rig.port, BuildInit(f, false), 94, 1);
        HeldKey held;
        bool abort = false;
        int dataSeen = 0;
        rig.port.react = [&](const Packet& p) {
            if (p.type == 'D' && ++dataSeen == 1) {
                // The first data packet's ACK waits for the key.
                held.key = c.key;
                abort = c.grandAbort;
                held.release = [&peer, p] { peer(p); };
                return;
            }
            peer(p);
        };
        rig.d.takeKey = std::ref(held);
        rig.d.grandAbort = [&abort] { return abort; };
        TransferRequest req = KermitWordsRequest(true, rig.dir.File("*.txt"), {});
        req.kermitMessages = true;
        const TransferOutcome out = rig.Run(true, req);
        EXPECT_EQ(rig.port.Types(), c.types) << c.key;
        EXPECT_EQ(out.result, c.result) << c.key;
        EXPECT_EQ(out.interrupted, c.key != 'q') << c.key;
        if (c.key == 0x05) {
            EXPECT_EQ(rig.port.sent.back().data, "Send file abort");
        }
        if (c.key == 0x1A) {
            EXPECT_EQ(rig.port.sent[3].data, "");  // the Z of a file cut short carries nothing
            EXPECT_NE(rig.shown.find(" Partially sent as "), std::string::npos) << rig.shown;
        }
        if (c.key == 'q') {
            EXPECT_NE(rig.shown.find("a.txt has been sent as a.txt\r\n"), std::string::npos) << rig.shown;
        }
    }
}

// A sender of one file "f.txt" in three data packets; the second waits for
// the key the receiver's user types.
struct SendingPeer {
    PeerPort& port;
    HeldKey& held;
    int key;
    std::string lastAck;  // the data of the ACK to the second data packet
    std::string name = "f.txt";
    std::vector<std::string> data{"hello", "world", "again"};
    void operator()(const Packet& p) {
        if (p.type != 'Y') return;
        if (p.seq == 0) {
            port.negotiated = true;
            port.Send('F', 1, name);
        } else if (p.seq == 1) {
            port.Send('D', 2, data[0]);
        } else if (p.seq == 2 && key < 0) {
            port.Send('D', 3, data[1]);  // nobody types: nothing is held
        } else if (p.seq == 2) {
            held.key = key;
            held.release = [this] { port.Send('D', 3, data[1]); };
        } else if (p.seq == 3) {
            lastAck = p.data;
            if (p.data.empty()) port.Send('D', 4, data[2]);
            else port.Send('Z', 4, "D");
        } else if (p.seq == 4) {
            if (lastAck.empty()) port.Send('Z', 5, "");
            else port.Send('B', 5, "");
        } else if (p.seq == 5) {
            port.Send('B', 6, "");
        }
    }
};

TEST(KermitClassic, KeysDuringAReceive) {
    struct Case {
        int key;
        const char* ack;  // the answer to the data packet after the key
        const char* last;  // the engine's last packets
        const char* result;
    };
    for (const Case c : {Case{0x18, "X", "YY", "04"}, Case{0x1A, "Z", "YY", "04"}, Case{0x05, "", "NE", "07"},
                         Case{0x03, "", "YY", "07"}}) {
        Rig rig;
        HeldKey held;
        SendingPeer peer{rig.port, held, c.key, {}};
        rig.port.react = std::ref(peer);
        rig.d.takeKey = std::ref(held);
        rig.port.Send('S', 0, BuildInit(InitFields{}, true));
        TransferRequest req = KermitWordsRequest(false, "", {});
        req.kermitMessages = true;
        const TransferOutcome out = rig.Run(false, req);
        EXPECT_EQ(out.result, c.result) << c.key;
        EXPECT_EQ(peer.lastAck, c.ack) << c.key;
        const std::string types = rig.port.Types();
        EXPECT_EQ(types.substr(types.size() - 2), c.last) << c.key;
        // Nothing cut short is kept.
        EXPECT_FALSE(std::filesystem::exists(rig.dir.File("in/f.txt"))) << c.key;
        if (*c.ack) {
            EXPECT_NE(rig.shown.find("Receiving file f.txt as " + rig.dir.File("in/f.txt") + " Interrupted"),
                      std::string::npos)
                << rig.shown;
        }
    }
}

TEST(KermitClassic, AFileNamedLptIsPrintedAndTextLinesEndLocally) {
    for (const bool text : {false, true}) {
        Rig rig;
        HeldKey none;
        SendingPeer peer{rig.port, none, -1, {}};
        peer.name = "lpt:";
        peer.data = {"one#M#Jtwo#M", "#Jthree#M", ""};
        rig.port.react = std::ref(peer);
        std::string printed;
        rig.d.printText = [&printed](std::string_view b) {
            printed += b;
            return true;
        };
        rig.port.Send('S', 0, BuildInit(InitFields{}, true));
        TransferRequest req = KermitWordsRequest(false, "", {});
        req.options.binary = !text;
        req.kermitMessages = true;
        const TransferOutcome out = rig.Run(false, req);
        EXPECT_EQ(out.result, "00");
        // A CR LF split between packets, and a lone CR at the end.
        EXPECT_EQ(printed, text ? "one\ntwo\nthree\r" : "one\r\ntwo\r\nthree\r");
        EXPECT_TRUE(std::filesystem::is_empty(rig.dir.File("in")));
        EXPECT_NE(rig.shown.find("Received lpt: as LPT:"), std::string::npos) << rig.shown;
    }
}

TEST(KermitClassic, AReceivedGifIsShownWhenAskedFor) {
    for (const bool wanted : {false, true}) {
        Rig rig;
        HeldKey none;
        SendingPeer peer{rig.port, none, -1, {}};
        peer.name = "pic.Gif";
        rig.port.react = std::ref(peer);
        std::vector<std::string> shown;
        rig.d.showReceivedGif = [wanted] { return wanted; };
        rig.d.showPicture = [&shown](const std::string& path) { shown.push_back(path); };
        rig.port.Send('S', 0, BuildInit(InitFields{}, true));
        EXPECT_EQ(rig.Run(false, KermitWordsRequest(false, "", {})).result, "00");
        EXPECT_EQ(shown, wanted ? std::vector<std::string>{rig.dir.File("in/pic.Gif")} : std::vector<std::string>{});
    }
}

TEST(KermitClassic, TextFilesGoWithCrLf) {
    Rig rig;
    rig.dir.Write("t.txt", "a\nb\r\nc\n");
    InitFields f;
    f.rept = ' ';
    ReceivingPeer peer(rig.port, BuildInit(f, false), 94, 1);
    rig.port.react = std::ref(peer);
    TransferRequest req = KermitWordsRequest(true, rig.dir.File("t.txt"), {});
    req.options.binary = false;
    EXPECT_EQ(rig.Run(true, req).result, "00");
    EXPECT_EQ(peer.data, "a\r\nb\r\nc\r\n");
}

TEST(KermitClassic, AWriteErrorAsksIgnoreRetryAbort) {
    // The file may grow only so far; room is made as the last answer goes.
    struct Case {
        std::vector<char> answers;
        const char* result;
        bool whole;  // the received file is kept whole (else: its start is missing)
        bool kept;
    };
    const std::string data = Bytes(30000, 7);
    for (const Case& c : {Case{{'R', 'R'}, "00", true, true}, Case{{'I'}, "00", false, true},
                          Case{{'A'}, "07", false, false}}) {
        Rig rig;
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, SIG_IGN);
        std::size_t asked = 0;
        rig.d.askWriteError = [&](std::string_view text) {
            EXPECT_EQ(text, "Output error; Ignore, Retry, Abort");
            if (++asked == c.answers.size()) setrlimit(RLIMIT_FSIZE, &old);
            return asked <= c.answers.size() ? c.answers[asked - 1] : 'A';
        };
        const Encoding e{'#', 0, 0, 3, 93};
        std::vector<std::string> packets;
        for (std::size_t i = 0; i < data.size(); i += 40) packets.push_back(EncodeAll(e, data.substr(i, 40)));
        std::size_t next = 0;
        rig.port.react = [&](const Packet& p) {
            if (p.type != 'Y') return;
            const int seq = int(next + 2) & 63;
            if (p.seq == 0 && next == 0 && !rig.port.negotiated) {
                rig.port.negotiated = true;
                rig.port.Send('F', 1, "big.bin");
            } else if (next < packets.size()) {
                rig.port.Send('D', seq, packets[next++]);
            } else if (next++ == packets.size()) {
                rig.port.Send('Z', seq, "");
            } else {
                rig.port.Send('B', seq, "");
            }
        };
        InitFields f;
        f.qbin = 'N';
        f.rept = ' ';
        rig.port.Send('S', 0, BuildInit(f, false));
        rlimit small = old;
        small.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &small);
        const TransferOutcome out = rig.Run(false, KermitWordsRequest(false, "", {}));
        setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_EQ(asked, c.answers.size());
        EXPECT_EQ(out.result, c.result);
        const std::string got = rig.dir.Read("in/big.bin");
        EXPECT_EQ(std::filesystem::exists(rig.dir.File("in/big.bin")), c.kept);
        if (c.whole) {
            EXPECT_TRUE(got == data);
        } else if (c.kept) {
            // The piece that could not be written (at least 8 KB) is gone, the rest is there.
            EXPECT_LE(got.size(), data.size() - 8192);
            EXPECT_TRUE(got == data.substr(data.size() - got.size()));
        } else {
            EXPECT_EQ(rig.port.Types().substr(rig.port.Types().size() - 2), "NE");
        }
    }
}

}  // namespace
}  // namespace qw::transfer
