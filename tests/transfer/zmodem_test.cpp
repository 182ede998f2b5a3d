#include "transfer/zmodem.h"

#include <gtest/gtest.h>

#include <chrono>

#include "scripted_port.h"
#include "text/hex.h"
#include "transfer/driver.h"
#include "transfer/transfer_commands.h"
#include "transfer/xymodem.h"

namespace qw::transfer {
namespace {

using namespace zm;
using testing::Folder;
using testing::ScriptedPort;

const uint8_t* Bytes(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// A frame as the peer reads it off the line: a header and the subpackets
// that follow it (a ZFILE's one, a ZDATA's up to its ZCRCE or ZCRCW).
struct Frame {
    int type = 0;  // a frame type, or a ReadResult
    Header h;
    std::vector<std::pair<std::string, int>> subs;  // data and frame end (or ReadResult)
};

std::vector<Frame> Decode(std::string_view bytes) {
    ScriptedPort p;
    p.Feed(bytes);
    Reader r(p);
    std::vector<Frame> out;
    for (;;) {
        Frame f;
        f.type = r.ReadHeader(f.h, 1);
        if (f.type == kTimeout) break;
        const bool one = f.type == ZFILE || f.type == ZSINIT || f.type == ZCOMMAND;
        if (one || f.type == ZDATA) {
            for (;;) {
                std::string d;
                const int end = r.ReadData(d, 65536, r.lastCrc32, 1);
                f.subs.emplace_back(d, end);
                if (one || end < 0 || end == ZCRCE || end == ZCRCW) break;
            }
        }
        out.push_back(std::move(f));
    }
    return out;
}

// A port whose peer answers the frames the engine sent each time it waits.
struct PeerPort : ScriptedPort {
    std::size_t seen = 0;
    std::function<void(PeerPort&, const Frame&)> react;
    std::vector<Frame> frames;  // everything the engine sent

    PeerPort() {
        onWait = [this] {
            if (seen == output.size()) return;
            const std::vector<Frame> got = Decode(std::string_view(output).substr(seen));
            seen = output.size();
            for (const Frame& f : got) {
                frames.push_back(f);
                if (react) react(*this, f);
            }
        };
    }
    void Send(std::string_view b) { Feed(b); }
};

std::string Sub(std::string_view data, uint8_t end, bool crc32) {
    return DataSubpacket(Bytes(data), data.size(), end, crc32);
}

// One transfer through the driver against a peer.
struct Rig {
    Folder dir;
    PeerPort port;
    TransferDriver d;
    Rig() {
        InstallEngines(d);
        d.openPort = [this](std::function<bool()> aborted) {
            port.abort = std::move(aborted);
            return std::unique_ptr<TransferPort>(std::make_unique<testing::PortRef>(port));
        };
        d.folders = [this] { return command::HostFolders{dir.File("in"), "", ""}; };
        d.destinationDir = [this] { return dir.path.string(); };
        d.nowMillis = [] { return uint64_t(0); };
        std::filesystem::create_directory(dir.File("in"));
    }
    TransferOutcome Run(bool send, const std::string& args, TransferSettings o = {}) {
        return RunTransfer(d, send, ParseTransferArguments(kZmodem, args, o), args);
    }
    int Count(int type) const {
        return int(std::count_if(port.frames.begin(), port.frames.end(), [&](const Frame& f) { return f.type == type; }));
    }
};

std::string Pattern(std::size_t n) {
    std::string s(n, '\0');
    uint32_t x = 7;
    for (char& c : s) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 16);
    }
    return s;
}

void SetTime(const std::string& path, int64_t secs) {
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::from_sys(
                                               std::chrono::sys_seconds(std::chrono::seconds(secs))));
}

// ---- frame coding --------------------------------------------------------------

TEST(ZmodemFrames, HeadersInEveryForm) {
    EXPECT_EQ(HexHeader(Header::At(ZRQINIT, 0)), "**\x18" "B00000000000000\r\x8a\x11");
    // ZACK and ZFIN go without the XON; the digits are lower case.
    const std::string ack = HexHeader(Header::At(ZACK, 0xABCD));
    EXPECT_EQ(ack.substr(0, 14), "**\x18" "B03cdab0000");
    EXPECT_EQ(ack.back(), '\x8a');
    EXPECT_EQ(HexHeader(Header::At(ZFIN, 0)).back(), '\x8a');

    // Each form read back, with bytes that must be escaped in the header.
    for (const std::string& wire : {HexHeader(Header::At(ZRPOS, 0x11181310)),
                                    BinaryHeader(Header::At(ZRPOS, 0x11181310), false),
                                    BinaryHeader(Header::At(ZRPOS, 0x11181310), true),
                                    BinaryHeader(Header::At(ZRPOS, 0x11181310), true, true)}) {
        const std::vector<Frame> f = Decode("garbage*" + wire);
        ASSERT_EQ(f.size(), 1u) << text::HexGroups(wire);
        EXPECT_EQ(f[0].type, ZRPOS);
        EXPECT_EQ(f[0].h.Pos(), 0x11181310u);
    }
    EXPECT_EQ(BinaryHeader(Header::At(ZDATA, 0), true).substr(0, 3), "*\x18" "C");
    EXPECT_EQ(BinaryHeader(Header::At(ZDATA, 0), false).substr(0, 3), "*\x18" "A");

    // A spoiled header is no header.
    std::string bad = BinaryHeader(Header::At(ZRPOS, 5), true);
    bad[4] ^= 1;
    EXPECT_EQ(Decode(bad).at(0).type, kBadFrame);
}

TEST(ZmodemFrames, EscapesAndChecks) {
    struct Case {
        std::string in;
        bool all;
        std::string wire;
    };
    const Case cases[] = {
        {"\x18\x10\x11\x13", false, "\x18\x58\x18\x50\x18\x51\x18\x53"},
        {"\x90\x91\x93", false, "\x18\xd0\x18\xd1\x18\xd3"},
        {"@\r", false, "@\x18\x4d"},
        {"\xc0\x8d", false, "\xc0\x18\xcd"},
        {"a\r\x01\x7f", false, "a\r\x01\x7f"},
        {"a\r\x01\x7f", true, "a\x18\x4d\x18\x41\x7f"},
    };
    for (const Case& c : cases) {
        std::string out;
        uint8_t last = 0;
        Escape(Bytes(c.in), c.in.size(), c.all, last, out);
        EXPECT_EQ(text::HexGroups(out), text::HexGroups(c.wire)) << text::HexGroups(c.in);
    }
    EXPECT_EQ(Crc32(Bytes("123456789"), 9), 0xCBF43926u);
    EXPECT_EQ(Crc32(Bytes("6789"), 4, Crc32(Bytes("12345"), 5)), 0xCBF43926u);

    // A subpacket of every byte value comes back whole in both checks; the
    // receiver passes XON and XOFF by and maps ZRUB0 and ZRUB1.
    std::string all;
    for (int i = 0; i < 256; ++i) all += char(i);
    for (bool crc32 : {false, true}) {
        const std::vector<Frame> f = Decode(BinaryHeader(Header::At(ZDATA, 0), crc32) + Sub(all, ZCRCE, crc32));
        ASSERT_EQ(f.size(), 1u);
        EXPECT_EQ(f[0].subs.at(0), std::make_pair(all, int(ZCRCE)));
    }
    ScriptedPort p;
    Reader r(p);
    std::string d;
    const std::string ends = "\x18l\x11\x18m\x13\x18i";
    const uint16_t crc = Crc16(Bytes("\x7f\xffi"), 3);
    p.Feed(ends + char(crc >> 8) + char(crc));
    EXPECT_EQ(r.ReadData(d, 100, false, 1), ZCRCG);
    EXPECT_EQ(d, "\x7f\xff");
    // Five CANs are the peer's cancel; a long subpacket is refused.
    p.Feed(std::string(5, '\x18'));
    EXPECT_EQ(r.ReadData(d, 100, false, 1), kPeerCancelled);
    p.DiscardInput();
    p.Feed(Sub(std::string(200, 'x'), ZCRCW, true));
    EXPECT_EQ(r.ReadData(d, 100, true, 1), kTooLong);
}

// ---- sender ------------------------------------------------------------------

// A receiver: ZRINIT with `caps`, ZRPOS for the file, ZACK after ZCRCW, and
// ZRINIT after ZEOF. It keeps what arrived.
struct ScriptedReceiver {
    uint8_t caps = CANFDX | CANOVIO | CANFC32;
    uint32_t start = 0;        // the ZRPOS for the file
    bool skip = false;         // answer the ZFILE with ZSKIP
    int64_t spoilAt = -1;      // claim one bad subpacket at this position
    std::string info;
    Header file;
    std::string got;
    uint32_t pos = 0;
    bool lost = false;         // waiting for a ZDATA after a ZRPOS

    void operator()(PeerPort& p, const Frame& f) {
        switch (f.type) {
            case ZRQINIT: p.Send(HexHeader(Header::Flags(ZRINIT, caps))); break;
            case ZFILE:
                info = f.subs.at(0).first;
                file = f.h;
                pos = start;
                p.Send(HexHeader(skip ? Header::At(ZSKIP, 0) : Header::At(ZRPOS, start)));
                break;
            case ZDATA:
                if (f.h.Pos() != pos) break;
                lost = false;
                for (const auto& [data, end] : f.subs) {
                    if (end < 0 || int64_t(pos) == spoilAt) {
                        spoilAt = -1;
                        lost = true;
                        p.Send(HexHeader(Header::At(ZRPOS, pos)));
                        break;
                    }
                    got += data;
                    pos += uint32_t(data.size());
                    if (end == ZCRCW) p.Send(HexHeader(Header::At(ZACK, pos)));
                }
                break;
            case ZEOF:
                if (!lost && f.h.Pos() == pos) p.Send(HexHeader(Header::Flags(ZRINIT, caps)));
                break;
            case ZFIN: p.Send(HexHeader(Header::At(ZFIN, 0))); break;
            default: break;
        }
    }
};

TEST(ZmodemSend, AFileWithItsInformationInEitherCheck) {
    for (const uint8_t caps : {uint8_t(CANFDX | CANOVIO | CANFC32), uint8_t(CANFDX | CANOVIO),
                               uint8_t(CANFDX | CANOVIO | CANFC32 | ESCCTL)}) {
        Rig r;
        const std::string data = Pattern(5000);
        r.dir.Write("f.bin", data);
        SetTime(r.dir.File("f.bin"), 981173106);
        ScriptedReceiver rx;
        rx.caps = caps;
        r.port.react = std::ref(rx);
        TransferSettings o;
        o.log = true;
        const TransferOutcome out = r.Run(true, r.dir.File("f.bin"), o);
        EXPECT_EQ(out.result, "00") << int(caps);
        EXPECT_EQ(rx.got, data);
        EXPECT_EQ(rx.info, std::string("f.bin\0" "5000 007236701562\0", 24));
        EXPECT_EQ(rx.file.F0(), ZCBIN);
        EXPECT_EQ(rx.file.F1(), 5);  // "Transfer if new or newer"
        // "rz", ZRQINIT first; ZFIN answered by "OO" last.
        EXPECT_EQ(r.port.output.substr(0, 3), "rz\r");
        EXPECT_EQ(r.port.output.substr(r.port.output.size() - 2), "OO");
        EXPECT_NE(r.dir.Read("xfer.log").find("Transfer complete, Bytes Transferred: 5000"), std::string::npos);
        // With ESCCTL no bare control character goes out after the opening
        // (the hex headers' CR, LF and XON aside).
        if (caps & ESCCTL) {
            const std::string& w = r.port.output;
            for (std::size_t i = 3; i < w.size(); ++i) {
                const uint8_t c = uint8_t(w[i]);
                if ((c & 0x60) == 0 && c != 0x18 && c != '\r' && c != 0x8a && c != 0x11) {
                    ADD_FAILURE() << "bare control " << int(c) << " at " << i;
                    break;
                }
            }
        }
    }
}

TEST(ZmodemSend, RepositionsAfterARejectedBlockAndResumesWhereAsked) {
    Rig r;
    const std::string data = Pattern(10000);
    r.dir.Write("f.bin", data);
    ScriptedReceiver rx;
    rx.spoilAt = 2048;
    r.port.react = std::ref(rx);
    EXPECT_EQ(r.Run(true, r.dir.File("f.bin")).result, "00");
    EXPECT_EQ(rx.got, data);
    // The data began again at 2048 in a frame of its own, with shorter blocks.
    int restarts = 0;
    for (const Frame& f : r.port.frames)
        if (f.type == ZDATA && f.h.Pos() == 2048) {
            ++restarts;
            EXPECT_EQ(f.subs.at(0).first.size(), 512u);
        }
    EXPECT_EQ(restarts, 1);

    // Recover on: the file goes as a resume, from where the receiver asks.
    Rig resume;
    resume.dir.Write("f.bin", data);
    ScriptedReceiver part;
    part.start = 6000;
    resume.port.react = std::ref(part);
    TransferSettings o;
    o.zmodem.recover = true;
    EXPECT_EQ(resume.Run(true, resume.dir.File("f.bin"), o).result, "00");
    EXPECT_EQ(part.file.F0(), ZCRESUM);
    EXPECT_EQ(part.got, data.substr(6000));
}

TEST(ZmodemSend, AWindowEndsEachStretchWithZcrcwAndWaits) {
    Rig r;
    r.dir.Write("f.bin", Pattern(10000));
    ScriptedReceiver rx;
    r.port.react = std::ref(rx);
    EXPECT_EQ(r.Run(true, "-W 4096 " + r.dir.File("f.bin")).result, "00");
    std::vector<std::pair<uint32_t, std::vector<int>>> frames;
    for (const Frame& f : r.port.frames) {
        if (f.type != ZDATA) continue;
        std::vector<int> ends;
        for (const auto& s : f.subs) ends.push_back(s.second);
        frames.emplace_back(f.h.Pos(), ends);
    }
    const std::vector<std::pair<uint32_t, std::vector<int>>> want = {
        {0, {ZCRCG, ZCRCG, ZCRCG, ZCRCW}}, {4096, {ZCRCG, ZCRCG, ZCRCG, ZCRCW}}, {8192, {ZCRCG, ZCRCE}}};
    EXPECT_EQ(frames, want);
    EXPECT_EQ(rx.got, Pattern(10000));

    // The 8K option: subpackets of 8192 bytes.
    Rig big;
    big.dir.Write("f.bin", Pattern(10000));
    ScriptedReceiver rx8;
    big.port.react = std::ref(rx8);
    EXPECT_EQ(big.Run(true, "-8 " + big.dir.File("f.bin")).result, "00");
    ASSERT_EQ(big.Count(ZDATA), 1);
    for (const Frame& f : big.port.frames)
        if (f.type == ZDATA) {
            EXPECT_EQ(f.subs.at(0).first.size(), 8192u);
        }
    EXPECT_EQ(rx8.got, Pattern(10000));
}

TEST(ZmodemSend, CancelSendsTheAbortSequence) {
    Rig r;
    r.dir.Write("f.bin", Pattern(100000));
    ScriptedReceiver rx;
    r.port.react = std::ref(rx);
    // Cancel once the data are under way (the window is asked after each block).
    struct Cancelling final : ProgressView {
        int asked = 0;
        void Open(const ProgressFields&) override {}
        void Show(const ProgressFields&) override {}
        void Close() override {}
        bool CancelPressed() override { return ++asked > 20; }
    } cancel;
    r.d.progress = &cancel;
    EXPECT_EQ(r.Run(true, r.dir.File("f.bin")).result, "05");
    EXPECT_NE(r.port.output.find(std::string(8, '\x18') + std::string(8, '\b')), std::string::npos);
    EXPECT_LT(rx.got.size(), 100000u);
}

TEST(ZmodemSend, SkipsNoAnswerAndOptions) {
    Rig r;
    r.dir.Write("f.bin", "abc");
    ScriptedReceiver rx;
    rx.skip = true;
    r.port.react = std::ref(rx);
    TransferSettings o;
    o.log = true;
    o.zmodem.skipIfExists = true;
    o.binary = false;
    EXPECT_EQ(r.Run(true, "-O " + r.dir.File("f.bin"), o).result, "04");
    EXPECT_NE(r.dir.Read("xfer.log").find("File skipped: "), std::string::npos);
    EXPECT_EQ(rx.file.F0(), ZCNL);
    EXPECT_EQ(rx.file.F1(), 4 | ZMSKNOLOC);
    EXPECT_EQ(r.Count(ZDATA), 0);

    // A peer that never answers: ZRQINIT once and once per retry, then 9934.
    Rig silent;
    silent.dir.Write("f.bin", "abc");
    TransferSettings log;
    log.log = true;
    EXPECT_EQ(silent.Run(true, silent.dir.File("f.bin"), log).result, "07");
    EXPECT_EQ(silent.Count(ZRQINIT), 11);
    EXPECT_NE(silent.dir.Read("xfer.log").find("Transfer failed: Handshake error 19934"), std::string::npos);
    EXPECT_NE(silent.port.output.find(std::string(8, '\x18') + std::string(8, '\b')), std::string::npos);
}

// ---- receiver ------------------------------------------------------------------

// A sender: one ZFILE per file, the data from each ZRPOS, then ZFIN.
struct ScriptedSender {
    struct File {
        std::string info;
        std::string data;
        uint8_t conv = ZCBIN, manage = 0;
    };
    std::vector<File> files;
    std::size_t next = 0;
    bool sending = false;  // the data of files[next] went out
    bool crc32 = true;
    int64_t spoilAt = -1;      // one subpacket starting here goes out spoiled
    bool staleEof = false;     // a ZEOF at a wrong length in the middle
    std::vector<uint32_t> asked;  // the ZRPOS positions
    bool sentFin = false;

    static File Named(std::string name, std::string data, uint8_t manage = 0, uint8_t conv = ZCBIN,
                      uint64_t mtime = 981173106) {
        return {ZmodemFileInfo(name, data.size(), mtime), std::move(data), conv, manage};
    }
    void Offer(PeerPort& p) {
        if (next >= files.size()) {
            sentFin = true;
            p.Send(HexHeader(Header::At(ZFIN, 0)));
            return;
        }
        const File& f = files[next];
        p.Send(BinaryHeader(Header::Flags(ZFILE, f.conv, f.manage), crc32) + Sub(f.info, ZCRCW, crc32));
    }
    void operator()(PeerPort& p, const Frame& fr) {
        switch (fr.type) {
            case ZRINIT:
                if (sending) ++next;
                sending = false;
                Offer(p);
                break;
            case ZSKIP: ++next; Offer(p); break;
            case ZRPOS: {
                const std::string& d = files.at(next).data;
                uint32_t pos = fr.h.Pos();
                asked.push_back(pos);
                std::string w = BinaryHeader(Header::At(ZDATA, pos), crc32);
                do {  // an empty file too has its one subpacket
                    const std::size_t n = std::min<std::size_t>(1024, d.size() - pos);
                    const bool last = pos + n >= d.size();
                    const bool half = staleEof && pos >= d.size() / 2;
                    std::string s = Sub(d.substr(pos, n), last || half ? ZCRCE : ZCRCG, crc32);
                    if (int64_t(pos) == spoilAt) {
                        spoilAt = -1;
                        s[s.size() / 2] ^= 0x01;
                    }
                    w += s;
                    pos += uint32_t(n);
                    if (half && !last) {
                        staleEof = false;
                        w += BinaryHeader(Header::At(ZEOF, uint32_t(d.size())), crc32);
                        w += BinaryHeader(Header::At(ZDATA, pos), crc32);
                    }
                } while (pos < d.size());
                p.Send(w + BinaryHeader(Header::At(ZEOF, uint32_t(d.size())), crc32));
                sending = true;
                break;
            }
            case ZFIN: p.Send("OO"); break;
            default: break;
        }
    }
};

TEST(ZmodemReceive, FilesInEitherCheckWithNamesAndTimes) {
    for (const bool crc32 : {true, false}) {
        Rig r;
        ScriptedSender tx;
        tx.crc32 = crc32;
        tx.files = {ScriptedSender::Named("one.bin", Pattern(3000)), ScriptedSender::Named("two.txt", "")};
        r.port.react = std::ref(tx);
        const TransferOutcome out = r.Run(false, "");
        EXPECT_EQ(out.result, "00");
        EXPECT_EQ(r.dir.Read("in/one.bin"), Pattern(3000));
        EXPECT_TRUE(std::filesystem::exists(r.dir.File("in/two.txt")));
        EXPECT_EQ(out.lastFile, r.dir.File("in/two.txt"));
        const auto t = std::filesystem::last_write_time(r.dir.File("in/one.bin"));
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(
                      std::filesystem::file_time_type::clock::to_sys(t).time_since_epoch())
                      .count(),
                  981173106);
        // The ZRINIT offers a full-duplex stream and CRC-32.
        ASSERT_FALSE(r.port.frames.empty());
        EXPECT_EQ(r.port.frames[0].type, ZRINIT);
        EXPECT_EQ(r.port.frames[0].h.F0(), 0x27);
        EXPECT_TRUE(tx.sentFin);
    }
}

TEST(ZmodemReceive, ASpoiledBlockIsAskedForAgainAndAStaleEofPassesBy) {
    Rig r;
    ScriptedSender tx;
    tx.files = {ScriptedSender::Named("f.bin", Pattern(6000))};
    tx.spoilAt = 2048;
    r.port.react = std::ref(tx);
    TransferSettings o;
    o.log = true;
    EXPECT_EQ(r.Run(false, "", o).result, "00");
    EXPECT_EQ(r.dir.Read("in/f.bin"), Pattern(6000));
    EXPECT_EQ(tx.asked, (std::vector<uint32_t>{0, 2048}));
    EXPECT_NE(r.dir.Read("xfer.log").find("  Block check error 9915"), std::string::npos);

    Rig stale;
    ScriptedSender late;
    late.files = {ScriptedSender::Named("g.bin", Pattern(6000))};
    late.staleEof = true;
    stale.port.react = std::ref(late);
    EXPECT_EQ(stale.Run(false, "").result, "00");
    EXPECT_EQ(stale.dir.Read("in/g.bin"), Pattern(6000));
    EXPECT_EQ(late.asked, (std::vector<uint32_t>{0}));
}

TEST(ZmodemReceive, WhatHappensToAnExistingFile) {
    const std::string old = "old contents";
    struct Case {
        const char* what;
        uint8_t manage, conv;
        bool exists;
        int64_t incomingTime;  // the old file is from 981173106
        std::string incoming;
        std::string expect;    // in/f.txt afterwards
        uint32_t from;         // the ZRPOS (or none when skipped)
        std::string result;
        TransferSettings opts = {};
    };
    TransferSettings override0;
    override0.zmodem.override = true;
    override0.writeFailAction = kFailIfExists;
    TransferSettings override3 = override0;
    override3.writeFailAction = kResume;
    const std::vector<Case> cases = {
        {"no option: only if new", 0, ZCBIN, true, 981173107, "new", old, 0, "04"},
        {"regardless", 4, ZCBIN, true, 1, "new", "new", 0, "00"},
        {"append", 3, ZCBIN, true, 1, "+more", old + "+more", 0, "00"},
        {"newer, and it is", 2, ZCBIN, true, 981173107, "new", "new", 0, "00"},
        {"newer, and it is not", 2, ZCBIN, true, 981173105, "new", old, 0, "04"},
        {"newer or longer", 1, ZCBIN, true, 5, old + "!", old + "!", 0, "00"},
        {"different date or length", 6, ZCBIN, true, 981173106, "same length!", old, 0, "04"},
        {"skip when absent", 4 | ZMSKNOLOC, ZCBIN, false, 1, "x", "", 0, "04"},
        {"resume a shorter file", 0, ZCRESUM, true, 1, old + " and the rest", old + " and the rest",
         uint32_t(old.size()), "00"},
        {"text: lines end with LF", 4, ZCNL, false, 1, "a\r\nb\rc\r\n", "a\nb\rc\n", 0, "00"},
        {"override: fail if it exists", 4, ZCBIN, true, 1, "new", old, 0, "04", override0},
        {"override: resume", 4, ZCBIN, true, 1, old + "+", old + "+", uint32_t(old.size()), "00", override3},
    };
    for (const Case& c : cases) {
        Rig r;
        if (c.exists) {
            r.dir.Write("in/f.txt", old);
            SetTime(r.dir.File("in/f.txt"), 981173106);
        }
        ScriptedSender tx;
        tx.files = {ScriptedSender::Named("f.txt", c.incoming, c.manage, c.conv, uint64_t(c.incomingTime))};
        r.port.react = std::ref(tx);
        EXPECT_EQ(r.Run(false, "", c.opts).result, c.result) << c.what;
        EXPECT_EQ(r.dir.Read("in/f.txt"), c.expect) << c.what;
        if (c.result == "04") EXPECT_TRUE(tx.asked.empty()) << c.what;
        else EXPECT_EQ(tx.asked, std::vector<uint32_t>{c.from}) << c.what;
    }

    // Override with the rename action: the incoming file takes a "$" name.
    Rig r;
    r.dir.Write("in/data.txt", old);
    ScriptedSender tx;
    tx.files = {ScriptedSender::Named("data.txt", "new", 4)};
    r.port.react = std::ref(tx);
    TransferSettings o;
    o.zmodem.override = true;
    EXPECT_EQ(r.Run(false, "", o).result, "00");
    EXPECT_EQ(r.dir.Read("in/data.txt"), old);
    EXPECT_EQ(r.dir.Read("in/$ata.txt"), "new");
}

TEST(ZmodemReceive, HostileNamesStayInsideAndCommandsAreRefused) {
    for (const char* name : {"../../evil.txt", "/tmp/evil.txt", "..\\evil.txt", "sub/dir/evil.txt"}) {
        Rig r;
        ScriptedSender tx;
        tx.files = {ScriptedSender::Named(name, "x"), ScriptedSender::Named("..", "y")};
        r.port.react = std::ref(tx);
        TransferSettings o;
        o.includeDirectory = true;
        // ".." is refused with a ZSKIP and the rest go on.
        EXPECT_EQ(r.Run(false, "", o).result, "04") << name;
        EXPECT_EQ(r.dir.Read("in/evil.txt"), "x") << name;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(r.dir.File("in")), {}), 1) << name;
        EXPECT_EQ(r.Count(ZSKIP), 1) << name;
    }

    // ZCOMMAND: read, not run, answered with a failing ZCOMPL.
    Rig r;
    const std::string marker = r.dir.File("ran");
    r.port.react = [&](PeerPort& p, const Frame& f) {
        if (f.type == ZRINIT && r.Count(ZRINIT) == 1)
            p.Send(BinaryHeader(Header::Flags(ZCOMMAND, 0), true) + Sub("touch " + marker + std::string(1, '\0'), ZCRCW, true));
        if (f.type == ZCOMPL) p.Send(HexHeader(Header::At(ZFIN, 0)));
        if (f.type == ZFIN) p.Send("OO");
    };
    EXPECT_EQ(r.Run(false, "").result, "04");
    EXPECT_EQ(r.Count(ZCOMPL), 1);
    for (const Frame& f : r.port.frames)
        if (f.type == ZCOMPL) {
            EXPECT_NE(f.h.Pos(), 0u);
        }
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(ZmodemReceive, APeersCancelAndSilenceEndTheReceive) {
    Rig r;
    ScriptedSender tx;
    tx.files = {ScriptedSender::Named("f.bin", Pattern(100))};
    r.port.react = [&](PeerPort& p, const Frame& f) {
        if (f.type == ZRPOS) p.Send(std::string(8, '\x18') + std::string(8, '\b'));
        else tx(p, f);
    };
    EXPECT_EQ(r.Run(false, "").result, "07");

    Rig silent;
    TransferSettings o;
    o.log = true;
    EXPECT_EQ(silent.Run(false, "", o).result, "07");
    EXPECT_EQ(silent.Count(ZRINIT), 11);
    EXPECT_NE(silent.dir.Read("xfer.log").find("Handshake error 19934"), std::string::npos);
}

TEST(ZmodemSettings, ReadFromTheRecord) {
    settings::Record rec = settings::Defaults();
    ZmodemSettings z = ReadZmodemSettings(rec);
    EXPECT_EQ(z.fileOption, 5);
    EXPECT_FALSE(z.autoReceive || z.override || z.recover || z.windowed);
    SetZmodemAutoReceive(rec, true);
    EXPECT_TRUE(ReadTransferSettings(rec).zmodem.autoReceive);
    SetZmodemAutoReceive(rec, false);
    EXPECT_FALSE(ReadZmodemSettings(rec).autoReceive);
}

}  // namespace
}  // namespace qw::transfer
