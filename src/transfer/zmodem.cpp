#include "transfer/zmodem.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>

#include "platform/files.h"
#include "text/case.h"
#include "transfer/xymodem.h"

namespace qw::transfer {
namespace fs = std::filesystem;

namespace {

// Four tables, so that four bytes go in one step.
using Crc32Tables = std::array<std::array<uint32_t, 256>, 4>;
constexpr Crc32Tables MakeCrc32Tables() {
    Crc32Tables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    for (std::size_t k = 1; k < 4; ++k)
        for (std::size_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}
constexpr Crc32Tables kCrc32 = MakeCrc32Tables();

}  // namespace

uint32_t Crc32(const uint8_t* data, std::size_t n, uint32_t crc) {
    crc = ~crc;
    for (; n >= 4; data += 4, n -= 4) {
        crc ^= uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
        crc = kCrc32[3][crc & 0xFF] ^ kCrc32[2][(crc >> 8) & 0xFF] ^ kCrc32[1][(crc >> 16) & 0xFF] ^ kCrc32[0][crc >> 24];
    }
    for (; n > 0; ++data, --n) crc = kCrc32[0][(crc ^ *data) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::string ZmodemFileInfo(std::string_view name, uint64_t size, uint64_t mtime) {
    std::string s(name);
    s += '\0';
    char tail[48];
    std::snprintf(tail, sizeof tail, "%llu %012llo", static_cast<unsigned long long>(size),
                  static_cast<unsigned long long>(mtime));
    s += tail;
    s += '\0';
    return s;
}

namespace zm {
namespace {

constexpr uint8_t DLE = 0x10, XON = 0x11, XOFF = 0x13, CAN = 0x18, CR = 0x0D;

// How a byte goes on the line: 0 as it is, 1 always escaped, 2 escaped after
// "@" (a CR), 3 escaped only when every control character is.
constexpr std::array<uint8_t, 256> MakeEscapeTable() {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        if ((c & 0x60) == 0) t[std::size_t(c)] = 3;
    }
    for (int c : {int(ZDLE), int(DLE), int(XON), int(XOFF), 0x90, 0x91, 0x93, 0x98}) t[std::size_t(c)] = 1;
    t[CR] = t[0x8D] = 2;
    return t;
}
constexpr std::array<uint8_t, 256> kEscape = MakeEscapeTable();

bool IsFlowControl(int c) { return c == XON || c == XOFF || c == (XON | 0x80) || c == (XOFF | 0x80); }

// The bytes a reader must look at one by one: ZDLE and flow control.
constexpr std::array<bool, 256> MakeSpecialTable() {
    std::array<bool, 256> t{};
    for (int c : {int(ZDLE), int(XON), int(XOFF), XON | 0x80, XOFF | 0x80}) t[std::size_t(c)] = true;
    return t;
}
constexpr std::array<bool, 256> kSpecial = MakeSpecialTable();

void AppendHex(std::string& s, uint8_t v) {
    static constexpr char kDigits[] = "0123456789abcdef";
    s += kDigits[v >> 4];
    s += kDigits[v & 15];
}

void AppendCheck(const uint8_t* raw, std::size_t n, uint8_t end, bool withEnd, bool crc32, bool escapeAll,
                 uint8_t& last, std::string& out) {
    uint8_t c[4];
    std::size_t len;
    if (crc32) {
        uint32_t crc = Crc32(raw, n);
        if (withEnd) crc = Crc32(&end, 1, crc);
        for (int i = 0; i < 4; ++i) c[i] = uint8_t(crc >> (8 * i));
        len = 4;
    } else {
        uint16_t crc = Crc16(raw, n);
        if (withEnd) crc = Crc16(&end, 1, crc);
        c[0] = uint8_t(crc >> 8);
        c[1] = uint8_t(crc);
        len = 2;
    }
    Escape(c, len, escapeAll, last, out);
}

}  // namespace

void Escape(const uint8_t* data, std::size_t n, bool escapeAll, uint8_t& last, std::string& out) {
    for (std::size_t i = 0; i < n; ++i) {
        // A run of bytes that go as they are, in one piece.
        std::size_t j = i;
        while (j < n && (kEscape[data[j]] == 0 || (kEscape[data[j]] == 3 && !escapeAll))) ++j;
        if (j > i) {
            out.append(reinterpret_cast<const char*>(data + i), j - i);
            last = data[j - 1];
            i = j;
            if (i == n) break;
        }
        uint8_t c = data[i];
        const uint8_t kind = kEscape[c];
        if (kind == 1 || (kind == 2 && (escapeAll || (last & 0x7F) == '@')) || (kind == 3 && escapeAll)) {
            out += char(ZDLE);
            c ^= 0x40;
        }
        out += char(c);
        last = c;
    }
}

std::string HexHeader(const Header& h) {
    std::string s = "**\x18" "B";
    const uint8_t raw[5] = {h.type, h.b[0], h.b[1], h.b[2], h.b[3]};
    for (uint8_t v : raw) AppendHex(s, v);
    const uint16_t crc = Crc16(raw, 5);
    AppendHex(s, uint8_t(crc >> 8));
    AppendHex(s, uint8_t(crc));
    s += '\r';
    s += char(0x8A);
    // The XON restarts a sender held by a stray XOFF; a ZACK and a ZFIN are
    // answered at once, and an XON after them would be taken for data.
    if (h.type != ZACK && h.type != ZFIN) s += char(XON);
    return s;
}

std::string BinaryHeader(const Header& h, bool crc32, bool escapeAll) {
    std::string s;
    s += char(ZPAD);
    s += char(ZDLE);
    s += char(crc32 ? ZBIN32 : ZBIN);
    const uint8_t raw[5] = {h.type, h.b[0], h.b[1], h.b[2], h.b[3]};
    uint8_t last = 0;
    Escape(raw, 5, escapeAll, last, s);
    AppendCheck(raw, 5, 0, false, crc32, escapeAll, last, s);
    return s;
}

std::string DataSubpacket(const uint8_t* data, std::size_t n, uint8_t frameEnd, bool crc32, bool escapeAll) {
    std::string s;
    s.reserve(n + n / 8 + 16);
    uint8_t last = 0;
    Escape(data, n, escapeAll, last, s);
    s += char(ZDLE);
    s += char(frameEnd);
    last = frameEnd;
    AppendCheck(data, n, frameEnd, true, crc32, escapeAll, last, s);
    return s;
}

int Reader::Raw(int waitMs) {
    const int c = port_.WaitChar(waitMs);
    if (c == kAbortedWait) return kAborted;
    if (c < 0) return kTimeout;
    cans_ = c == CAN ? cans_ + 1 : 0;
    return cans_ >= 5 ? kPeerCancelled : c;
}

// One byte of a binary header or a subpacket, its escape undone.
int Reader::Decoded(int waitMs) {
    int c;
    for (;;) {
        c = Raw(waitMs);
        if (c < 0) return c;
        if (c & 0x60) return c;
        if (c == ZDLE) break;
        if (!IsFlowControl(c)) return c;
    }
    for (;;) {
        c = Raw(waitMs);
        if (c < 0) return c;
        if (c == CAN || IsFlowControl(c)) continue;
        switch (c) {
            case ZCRCE: case ZCRCG: case ZCRCQ: case ZCRCW: return kFrameEnd | c;
            case 'l': return 0x7F;  // ZRUB0
            case 'm': return 0xFF;  // ZRUB1
            default: break;
        }
        return (c & 0x60) == 0x40 ? c ^ 0x40 : kBadFrame;
    }
}

int Reader::DecodedBytes(uint8_t* out, int n, int waitMs) {
    for (int i = 0; i < n; ++i) {
        const int v = Decoded(waitMs);
        if (v < 0) return v;
        if (v & kFrameEnd) return kBadFrame;
        out[i] = uint8_t(v);
    }
    return 0;
}

// The check after `n` bytes and, for a subpacket, its frame end (`end`, -1
// for a header): 0 when it matches.
int Reader::ReadCheck(const uint8_t* d, std::size_t n, int end, bool crc32, int waitMs) {
    uint8_t c[4];
    if (const int e = DecodedBytes(c, crc32 ? 4 : 2, waitMs)) return e;
    const uint8_t e8 = uint8_t(end);
    if (crc32) {
        uint32_t crc = Crc32(d, n);
        if (end >= 0) crc = Crc32(&e8, 1, crc);
        return crc == (uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 24) ? 0
                                                                                                         : kBadFrame;
    }
    uint16_t crc = Crc16(d, n);
    if (end >= 0) crc = Crc16(&e8, 1, crc);
    return crc == uint16_t(c[0] << 8 | c[1]) ? 0 : kBadFrame;
}

int Reader::HexByte(int waitMs) {
    int v = 0;
    for (int i = 0; i < 2; ++i) {
        const int c = Raw(waitMs);
        if (c < 0) return c;
        const int d = c & 0x7F;
        int x;
        if (d >= '0' && d <= '9') x = d - '0';
        else if (d >= 'a' && d <= 'f') x = d - 'a' + 10;
        else if (d >= 'A' && d <= 'F') x = d - 'A' + 10;
        else return kBadFrame;
        v = v << 4 | x;
    }
    return v;
}

int Reader::ReadHeader(Header& h, int waitMs, bool padSeen) {
    std::size_t garbage = 0;
    bool afterPad = padSeen;
    for (;;) {
        int c = Raw(waitMs);
        if (c < 0) return c;
        const int d = c & 0x7F;
        if (d == ZPAD) {
            afterPad = true;
            continue;
        }
        if (!afterPad || c != ZDLE) {
            afterPad = false;
            if (++garbage > garbageLimit) return kGarbage;
            continue;
        }
        afterPad = false;
        const int kind = Raw(waitMs);
        if (kind < 0) return kind;
        uint8_t raw[5];
        if (kind == ZHEX) {
            for (uint8_t& b : raw) {
                const int v = HexByte(waitMs);
                if (v < 0) return v;
                b = uint8_t(v);
            }
            const int hi = HexByte(waitMs);
            if (hi < 0) return hi;
            const int lo = HexByte(waitMs);
            if (lo < 0) return lo;
            // The CR and LF after the digits; a missing one is no error.
            if ((Raw(std::min(waitMs, 1000)) & 0x7F) == '\r') Raw(std::min(waitMs, 1000));
            if (Crc16(raw, 5) != uint16_t(hi << 8 | lo)) return kBadFrame;
        } else if (kind == ZBIN || kind == ZBIN32) {
            const bool crc32 = kind == ZBIN32;
            if (const int e = DecodedBytes(raw, 5, waitMs)) return e;
            if (const int e = ReadCheck(raw, 5, -1, crc32, waitMs)) return e;
            lastCrc32 = crc32;
        } else {
            if (++garbage > garbageLimit) return kGarbage;
            continue;
        }
        h.type = raw[0];
        std::copy_n(raw + 1, 4, h.b);
        return h.type;
    }
}

int Reader::ReadData(std::string& data, std::size_t max, bool crc32, int waitMs) {
    data.clear();
    int end;
    for (;;) {
        // Plain bytes are taken in runs straight from the port.
        const auto [run, n] = port_.PeekRun();
        std::size_t i = 0;
        const std::size_t room = max - std::min(max, data.size());
        while (i < n && i < room && !kSpecial[run[i]]) ++i;
        if (i > 0) {
            data.append(reinterpret_cast<const char*>(run), i);
            port_.Consume(i);
            cans_ = 0;
            continue;
        }
        const int c = Decoded(waitMs);
        if (c < 0) return c;
        if (c & kFrameEnd) {
            end = c & 0xFF;
            break;
        }
        if (data.size() >= max) return kTooLong;
        data += char(c);
    }
    if (const int e = ReadCheck(reinterpret_cast<const uint8_t*>(data.data()), data.size(), end, crc32, waitMs))
        return e;
    return end;
}

}  // namespace zm

namespace {

using namespace zm;

constexpr int kMsPerTick = 55;
constexpr int kHandshakeMs = 1092 * kMsPerTick;
// Inside a transfer a peer answers at once; silence this long means a loss.
constexpr int kReplyMs = 10000;
constexpr int kErrorLimit = 20;
constexpr std::size_t kMaxSubpacket = 8192;
constexpr std::size_t kMinBlock = 32;
// What a streaming sender may have in flight when a receiver asks it to go
// back: all of it is passed over while the receiver looks for the header.
constexpr std::size_t kDataGarbage = 64u << 20;

// Engine codes.
enum : int {
    kErrNothingSent = 9906,
    kErrFileSkipped = 9930,
    kErrSkipped = 9932,
    kErrNoOverwrite = 9933,
    kErrHandshake = 9934,
};

enum class Outcome : uint8_t { kDone, kSkipped, kFatal };

// The receiving side of one file: straight into a new or resumed file, so
// that a cut transfer leaves what arrived for a later resume; through a file
// beside it when an existing file is replaced, which then stays whole until
// the new one is complete.
class FileSink {
public:
    enum class Mode : uint8_t { kCreate, kAppend, kReplace };
    ~FileSink() { Abandon(); }
    int Open(const std::string& path, Mode mode) {
        path_ = path;
        if (mode == Mode::kReplace) return staged_.Open(path) ? 0 : kErrNotOpen;
        int err = 0;
        file_ = platform::OpenRegularFileForWriting(path, mode == Mode::kAppend ? platform::OutputMode::kAppend
                                                                                 : platform::OutputMode::kCreate,
                                                    err);
        return file_ ? 0 : (err ? err : kErrNotOpen);
    }
    int Write(const uint8_t* d, std::size_t n) {
        if (file_) return std::fwrite(d, 1, n, file_) == n ? 0 : kErrShortWrite;
        return staged_.Write(d, n);
    }
    int Finish(uint64_t mtime) {
        if (!file_) return staged_.Finish(mtime);
        const bool ok = std::fclose(file_) == 0;
        file_ = nullptr;
        if (!ok) return kErrShortWrite;
        if (mtime) {
            std::error_code ec;
            fs::last_write_time(path_, fs::file_time_type::clock::from_sys(std::chrono::system_clock::time_point(
                                           std::chrono::seconds(mtime))),
                                ec);
        }
        return 0;
    }
    void Abandon() {
        if (file_) std::fclose(file_);
        file_ = nullptr;
        if (staged_.IsOpen()) staged_.Discard();
    }

private:
    std::string path_;
    std::FILE* file_ = nullptr;
    ReceiveSink staged_;
};

struct FileFacts {
    bool exists = false;
    uint64_t size = 0;
    uint64_t mtime = 0;
};

FileFacts FactsOf(const std::string& path) {
    FileFacts f;
    if (!platform::FileExists(path)) return f;
    f.exists = true;
    std::error_code ec;
    f.size = fs::file_size(path, ec);
    const auto t = fs::last_write_time(path, ec);
    if (!ec) {
        const auto secs = std::chrono::duration_cast<std::chrono::seconds>(
                              fs::file_time_type::clock::to_sys(t).time_since_epoch())
                              .count();
        f.mtime = secs > 0 ? uint64_t(secs) : 0;
    }
    return f;
}

struct IncomingFile {
    std::string name;
    uint64_t size = 0;
    bool sizeKnown = false;
    uint64_t mtime = 0;
};

IncomingFile ParseFileInfo(const std::string& info, uint64_t now) {
    IncomingFile f;
    std::size_t i = 0;
    while (i < info.size() && info[i]) f.name += info[i++];
    ++i;
    std::size_t digits = 0;
    while (i < info.size() && info[i] >= '0' && info[i] <= '9' && digits < 20) {
        f.size = f.size * 10 + uint64_t(info[i++] - '0');
        ++digits;
    }
    f.sizeKnown = digits > 0;
    if (i < info.size() && info[i] == ' ') ++i;
    digits = 0;
    while (i < info.size() && info[i] >= '0' && info[i] <= '7' && digits < 21) {
        f.mtime = f.mtime * 8 + uint64_t(info[i++] - '0');
        ++digits;
    }
    if (digits == 0 || f.mtime == 0) f.mtime = now;
    return f;
}

class Zmodem final : public EngineBase {
public:
    explicit Zmodem(EngineContext& c) : EngineBase(c), rd_(c.port) {
        const TransferRequest& r = c.request;
        const ZmodemSettings& z = r.options.zmodem;
        maxBlock_ = (r.recoverFlag2 || z.blocks8K) ? 8192 : 1024;
        window_ = r.windows > 0 ? r.windows : (z.windowed ? z.windowSize : 0);
        const int finish = r.options.finishWaitTicks > 0 ? r.options.finishWaitTicks : 364;
        finishWaitMs_ = finish * kMsPerTick;
        finishRetry_ = z.finishRetry > 0 ? z.finishRetry : 3;
        rec_.blockSize = int(maxBlock_);
        rec_.blockCheck = kCheckCrc32;
    }

    // Either ends with a failure logged when the transfer failed.
    void Send(const std::string& mask) override {
        SendFiles(mask);
        if (failed_ && !failureLogged_) Log(LogEvent::kFailure);
    }
    void Receive(const std::string& file) override {
        ReceiveFiles(file);
        if (failed_ && !failureLogged_) Log(LogEvent::kFailure);
    }

private:
    void SendFiles(const std::string& mask);
    void ReceiveFiles(const std::string& file);
    // ---- shared
    // Remembers that a failure went to the log, so the end adds none of its own.
    void Log(LogEvent e) {
        failureLogged_ = failureLogged_ || e == LogEvent::kFailure;
        EngineBase::Log(e);
    }
    void CountError(int code, const char* status) {
        rec_.lastError = code;
        ++rec_.blockErrors;
        ++rec_.totalErrors;
        SetStatus(status);
    }
    void Fail(int code, const std::string& status) {
        rec_.lastError = code;
        rec_.status = status;
        Status();
        failed_ = true;
    }
    int Retries() const { return rec_.handshakeRetry > 0 ? rec_.handshakeRetry : 10; }
    void ResetRecord() {
        const int retry = rec_.handshakeRetry;
        rec_ = EngineRecord{};
        rec_.handshakeRetry = retry;
        rec_.blockSize = int(blockSize_ ? blockSize_ : maxBlock_);
        rec_.blockCheck = crc32_ ? kCheckCrc32 : kCheckCrc16;
    }
    bool Put(const std::string& s) {
        const int e = port_.Put(reinterpret_cast<const uint8_t*>(s.data()), s.size());
        if (e) Fail(e, "Protocol error");
        return !e;
    }
    bool Flush() {
        const int e = port_.FlushOutput();
        if (e) Fail(e, "Protocol error");
        return !e;
    }
    bool SendHex(const Header& h) { return Put(HexHeader(h)) && Flush(); }
    bool SendBinary(const Header& h) { return Put(BinaryHeader(h, crc32_, escapeAll_)); }
    void SendCancel();
    // A read's failure that ends the transfer: true when it was one.
    bool Fatal(int r) {
        if (r == kAborted) {
            Fail(kErrCancelled, "Cancel requested, aborting");
            SendCancel();
            return true;
        }
        if (r == kPeerCancelled) {
            Fail(kErrCancelled, "Cancelled by remote");
            return true;
        }
        return failed_;
    }

    // ---- sender
    bool Handshake();
    Outcome SendFile(const std::string& path);
    Outcome SendData(SendSource& src, uint64_t pos);
    void SayGoodbye();

    // ---- receiver
    Outcome ReceiveFile(const std::string& info, uint8_t conv, uint8_t manage);
    bool ReceiveData(FileSink& sink, uint64_t& pos, bool text);
    void EndSession();

    Reader rd_;
    bool crc32_ = true;
    bool escapeAll_ = false;
    bool failed_ = false;
    bool failureLogged_ = false;
    std::size_t maxBlock_ = 1024;
    std::size_t blockSize_ = 0;
    int window_ = 0;       // own window, bytes (0: none)
    uint32_t rxWindow_ = 0;  // the receiver's buffer (0: it takes a stream)
    int finishWaitMs_ = 0;
    int finishRetry_ = 3;
    std::string userFile_;
    std::string attention_;
};

void Zmodem::SendCancel() {
    static constexpr char kCancel[] = "\x18\x18\x18\x18\x18\x18\x18\x18\b\b\b\b\b\b\b\b";
    port_.DiscardOutput();
    port_.Put(reinterpret_cast<const uint8_t*>(kCancel), sizeof kCancel - 1);
    port_.FlushOutput();
    // What the peer still sends is no answer.
    port_.DrainInput(500, 3000);
}

// ---- sender ------------------------------------------------------------------

bool Zmodem::Handshake() {
    SetStatus("Initializing");
    if (!Put("rz\r") || !SendHex(Header::At(ZRQINIT, 0))) return false;
    SetStatus("Handshaking");
    for (int tries = 0;;) {
        Header h;
        const int t = rd_.ReadHeader(h, kHandshakeMs);
        if (Fatal(t)) return false;
        if (t == kTimeout || t == kGarbage) {
            rec_.lastError = kErrTimeout;
            SetStatus("Timeout");
            if (++tries > Retries()) {
                Fail(kErrHandshake, "Handshake error");
                return false;
            }
            if (!SendHex(Header::At(ZRQINIT, 0))) return false;
            continue;
        }
        if (t == ZRINIT) {
            rxWindow_ = uint32_t(h.b[0]) | uint32_t(h.b[1]) << 8;
            crc32_ = (h.F0() & CANFC32) != 0;
            escapeAll_ = (h.F0() & ESCCTL) != 0;
            rec_.blockCheck = crc32_ ? kCheckCrc32 : kCheckCrc16;
            Status();
            return true;
        }
        if (t == ZCHALLENGE) {
            Header ack = h;
            ack.type = ZACK;
            if (!SendHex(ack)) return false;
        } else if (t != ZRQINIT) {
            // Our own ZRQINIT echoed by the line is left alone.
            if (!SendHex(Header::At(ZNAK, 0))) return false;
        }
    }
}

Outcome Zmodem::SendFile(const std::string& path) {
    ResetRecord();
    rec_.fileName = ShownFileName(c_.request, path);
    SetStatus("Getting file info");
    SendSource src;
    if (!src.Open(path)) {
        Fail(kErrNotFound, "File error");
        Log(LogEvent::kFailure);
        SendCancel();
        return Outcome::kFatal;
    }
    rec_.fileSize = src.Size();
    Log(LogEvent::kTransmitStart);
    const TransferRequest& r = c_.request;
    const ZmodemSettings& z = r.options.zmodem;
    const uint8_t conv = z.recover ? ZCRESUM : r.options.binary ? ZCBIN : ZCNL;
    const uint8_t manage = uint8_t((r.zmodemRegardless ? 4 : z.fileOption) | (z.skipIfExists ? ZMSKNOLOC : 0));
    const std::string info = ZmodemFileInfo(AnnouncedName(c_.request, path), src.Size(), src.ModifiedSeconds());
    SetStatus("Sending file info");
    for (int tries = 0;; ++tries) {
        if (tries > Retries()) {
            Fail(kErrTooMany, "Too many errors");
            break;
        }
        if (!SendBinary(Header::Flags(ZFILE, conv, manage)) ||
            !Put(DataSubpacket(reinterpret_cast<const uint8_t*>(info.data()), info.size(), ZCRCW, crc32_,
                               escapeAll_)) ||
            !Flush())
            break;
        bool resend = false;
        while (!resend) {
            Header h;
            int t = rd_.ReadHeader(h, kReplyMs);
            if (t == ZRINIT) {
                // Receivers repeat their ZRINIT: one may cross the ZFILE. A
                // reply to the ZFILE follows at once; none means it was lost.
                t = rd_.ReadHeader(h, 2000);
                if (t == kTimeout || t == ZRINIT) {
                    resend = true;
                    continue;
                }
            }
            if (Fatal(t)) break;
            switch (t) {
                case ZRPOS: {
                    const Outcome o = SendData(src, h.Pos());
                    if (o == Outcome::kFatal) break;
                    if (o == Outcome::kSkipped) {
                        rec_.lastError = kErrFileSkipped;
                        SetStatus("File skipped");
                        Log(LogEvent::kSkip);
                    } else {
                        rec_.lastError = kErrEndOfFile;
                        Log(LogEvent::kSuccess);
                    }
                    return o;
                }
                case ZSKIP:
                    rec_.lastError = kErrFileSkipped;
                    SetStatus("File skipped");
                    Log(LogEvent::kSkip);
                    return Outcome::kSkipped;
                case ZCRC: {
                    // The receiver compares what it has with the file.
                    SendSource whole;
                    uint32_t crc = 0;
                    uint64_t left = h.Pos() ? h.Pos() : src.Size();
                    if (whole.Open(path)) {
                        uint8_t b[8192];
                        while (left > 0) {
                            const std::size_t n = whole.Read(b, std::size_t(std::min<uint64_t>(left, sizeof b)));
                            if (n == 0) break;
                            crc = Crc32(b, n, crc);
                            left -= n;
                        }
                    }
                    if (!SendHex(Header::At(ZCRC, crc))) break;
                    continue;
                }
                case ZFIN: case ZABORT: case ZFERR:
                    Fail(kErrCancelled, "Protocol error");
                    break;
                default:  // ZNAK, a spoiled header, silence: the ZFILE again
                    resend = true;
                    continue;
            }
            break;
        }
        if (!resend) break;
    }
    if (!failed_) Fail(kErrTooMany, "Too many errors");
    Log(LogEvent::kFailure);
    if (rec_.lastError != kErrCancelled) SendCancel();
    return Outcome::kFatal;
}

Outcome Zmodem::SendData(SendSource& src, uint64_t pos) {
    const uint64_t size = src.Size();
    blockSize_ = maxBlock_;
    rec_.blockSize = int(blockSize_);
    int goodBlocks = 0;
    // Errors in a row: one that asks for data beyond the last one's place
    // follows progress, and counts afresh.
    int errors = 0;
    uint64_t errorAt = pos;
    std::vector<uint8_t> block(maxBlock_);
    // A (re)start of the data at `pos`.
restart:
    if (errors > kErrorLimit) {
        Fail(kErrTooMany, "Block error");
        return Outcome::kFatal;
    }
    if (pos > size || !src.Seek(pos)) {
        Fail(kErrBlockNumber, "Sequence error");
        return Outcome::kFatal;
    }
    rec_.bytesTransferred = pos;
    port_.DiscardInput();
    if (!SendBinary(Header::At(ZDATA, uint32_t(pos)))) return Outcome::kFatal;
    SetStatus("Sending data");
    uint64_t synced = pos;  // what the receiver has acknowledged
    for (;;) {
        const std::size_t n = src.Read(block.data(), blockSize_);
        if (src.Failed()) {
            Fail(kErrShortWrite, "File error");
            return Outcome::kFatal;
        }
        const bool atEnd = n < blockSize_ || pos + n >= size;
        const uint64_t limit = window_ > 0 ? uint64_t(window_) : rxWindow_;
        const bool full = limit && pos + n - synced >= limit;
        const uint8_t end = atEnd ? ZCRCE : full ? ZCRCW : ZCRCG;
        if (!Put(DataSubpacket(block.data(), n, end, crc32_, escapeAll_))) return Outcome::kFatal;
        pos += n;
        rec_.bytesTransferred = pos;
        if (++goodBlocks > 4 && blockSize_ != maxBlock_) {
            blockSize_ = maxBlock_;
            rec_.blockSize = int(blockSize_);
        }
        Status();
        if (port_.Aborted()) return Fatal(kAborted), Outcome::kFatal;
        // A header from the receiver while the data stream.
        Header h;
        int t = -100;
        while (t == -100 && port_.InputUsed() > 0) {
            const int c = port_.GetChar();
            if (c == ZPAD || c == (ZPAD | 0x80)) t = rd_.ReadHeader(h, kReplyMs, true);
            else if (c == CAN) t = rd_.ReadHeader(h, kReplyMs);
        }
        if (t == ZACK) {
            synced = std::max<uint64_t>(synced, h.Pos());
            t = -100;
        }
        if (t == -100 && end == ZCRCW) {
            if (!Flush()) return Outcome::kFatal;
            SetStatus("Waiting reply");
            do t = rd_.ReadHeader(h, kReplyMs);
            while (t == ZACK && h.Pos() != pos);
            if (t == ZACK) {
                synced = pos;
                goto restart;
            }
        }
        if (t == -100 && end == ZCRCE) {
            if (!Flush()) return Outcome::kFatal;
            SetStatus("Waiting EOF");
            for (int tries = 0; t != ZRPOS && t != ZSKIP; ++tries) {
                if (tries > Retries()) {
                    Fail(kErrTooMany, "Too many errors");
                    return Outcome::kFatal;
                }
                if (!SendBinary(Header::At(ZEOF, uint32_t(pos))) || !Flush()) return Outcome::kFatal;
                do t = rd_.ReadHeader(h, kReplyMs);
                while (t == ZACK);
                if (t == ZRINIT) return Outcome::kDone;
                if (Fatal(t)) return Outcome::kFatal;
            }
        }
        if (t == -100) continue;
        if (Fatal(t)) return Outcome::kFatal;
        switch (t) {
            case ZRPOS:
                CountError(kErrCheck, "Repositioning");
                errors = h.Pos() > errorAt ? 1 : errors + 1;
                errorAt = h.Pos();
                // A line that spoils blocks gets shorter ones for a while.
                blockSize_ = std::max(kMinBlock, blockSize_ / 2);
                rec_.blockSize = int(blockSize_);
                goodBlocks = 0;
                pos = h.Pos();
                port_.DiscardOutput();
                goto restart;
            case ZSKIP:
            case ZRINIT: return Outcome::kSkipped;
            case ZFIN: case ZABORT: case ZFERR:
                Fail(kErrCancelled, "Protocol error");
                return Outcome::kFatal;
            default:
                // Silence after ZCRCW, or a spoiled header: the data again from
                // what the receiver has.
                CountError(t == kTimeout ? kErrTimeout : kErrCheck, t == kTimeout ? "Timeout" : "Header error");
                errors = synced > errorAt ? 1 : errors + 1;
                errorAt = synced;
                pos = synced;
                goto restart;
        }
    }
}

void Zmodem::SayGoodbye() {
    SetStatus("Finishing (cleanup)");
    for (int i = 0; i < finishRetry_; ++i) {
        if (!SendHex(Header::At(ZFIN, 0))) return;
        Header h;
        const int t = rd_.ReadHeader(h, finishWaitMs_);
        if (t == ZFIN) {
            Put("OO");
            Flush();
            return;
        }
        if (t == kAborted || t == kPeerCancelled) return;
    }
}

void Zmodem::SendFiles(const std::string& mask) {
    const std::optional<MaskFiles> found = FilesToSend(mask);
    if (!found) return;
    const MaskFiles& files = *found;
    if (!Handshake()) {
        rec_.lastError = rec_.lastError == kErrHandshake ? kErrHandshake + 10000 : rec_.lastError;
        Log(LogEvent::kFailure);
        if (rec_.lastError != kErrCancelled) SendCancel();
        return;
    }
    int sent = 0;
    for (const std::string& path : files.paths) {
        const Outcome o = SendFile(path);
        if (o == Outcome::kFatal) return;
        if (o == Outcome::kDone) ++sent;
    }
    SayGoodbye();
    if (sent == 0 && !failed_) rec_.lastError = kErrNothingSent;
}

// ---- receiver ----------------------------------------------------------------

void Zmodem::EndSession() {
    SetStatus("Finishing (cleanup)");
    SendHex(Header::At(ZFIN, 0));
    // The sender's "OO": a sender that leaves without it has lost nothing,
    // and what the host says next is left for the screen.
    const uint64_t until = port_.NowMillis() + 1000;
    for (int got = 0; got < 2 && port_.NowMillis() < until && !port_.Aborted();) {
        const int c = port_.PeekChar();
        if (c == 'O') {
            port_.GetChar();
            ++got;
        } else if (c >= 0 || !port_.LinkUp()) {
            break;
        } else {
            port_.Yield(20);
        }
    }
}

void Zmodem::ReceiveFiles(const std::string& file) {
    userFile_ = file;
    crc32_ = false;  // the receiver's own headers go in hex
    rd_.garbageLimit = kDataGarbage;
    // A sender that has just started may still be sending its opening: the
    // first ZRINIT waits until that has stopped (at most 9 ticks).
    const uint64_t settle = port_.NowMillis() + 9 * kMsPerTick;
    for (std::size_t before = SIZE_MAX; port_.NowMillis() < settle && port_.InputUsed() != before;) {
        before = port_.InputUsed();
        port_.Yield(30);
    }
    constexpr uint8_t kCaps = CANFDX | CANOVIO | CANBRK | CANFC32;
    bool ask = true;
    for (int tries = 0;;) {
        if (ask) {
            ResetRecord();
            rec_.blockCheck = kCheckCrc32;
            SetStatus("Getting file info");
            if (!SendHex(Header::Flags(ZRINIT, kCaps))) return;
            SetStatus("Waiting reply");
        }
        ask = true;
        Header h;
        const int t = rd_.ReadHeader(h, kHandshakeMs);
        if (Fatal(t)) {
            Log(LogEvent::kFailure);
            return;
        }
        switch (t) {
            case kTimeout:
            case kGarbage:
                if (++tries > Retries()) {
                    Fail(kErrHandshake + 10000, "Handshake error");
                    Log(LogEvent::kFailure);
                    SendCancel();
                    return;
                }
                continue;
            case kBadFrame: SendHex(Header::At(ZNAK, 0)); ask = false; continue;
            case ZRQINIT: continue;
            case ZSINIT: {
                std::string attn;
                if (rd_.ReadData(attn, kMaxSubpacket, rd_.lastCrc32, kReplyMs) < 0) {
                    SendHex(Header::At(ZNAK, 0));
                } else {
                    attention_ = attn.substr(0, 32);
                    SendHex(Header::At(ZACK, 1));
                }
                ask = false;
                continue;
            }
            case ZFILE: {
                std::string info;
                const int r = rd_.ReadData(info, kMaxSubpacket, rd_.lastCrc32, kReplyMs);
                if (Fatal(r)) {
                    Log(LogEvent::kFailure);
                    return;
                }
                if (r == kTimeout) {
                    SendHex(Header::At(ZNAK, 0));
                    ask = false;
                    continue;
                }
                if (r < 0) continue;
                tries = 0;
                if (ReceiveFile(info, h.F0(), h.F1()) == Outcome::kFatal) return;
                continue;
            }
            case ZFIN:
            case ZCOMPL: EndSession(); return;
            case ZCOMMAND:
            case ZFERR: {
                // A peer's command is never run here: it is read, refused and
                // answered as done with a failing status.
                std::string command;
                if (t == ZCOMMAND) rd_.ReadData(command, kMaxSubpacket, rd_.lastCrc32, kReplyMs);
                rec_.fileName = command.substr(0, kMaxFileName);
                rec_.lastError = kErrSkipped;
                SetStatus(t == ZCOMMAND ? "Command refused" : "File error");
                Log(LogEvent::kSkip);
                SendHex(Header::At(ZCOMPL, 1));
                ask = false;
                continue;
            }
            case ZFREECNT: {
                std::error_code ec;
                const auto space = fs::space(c_.files.Folders().download, ec);
                const uint64_t free = ec ? 0 : space.available;
                SendHex(Header::At(ZACK, uint32_t(std::min<uint64_t>(free, 0xFFFFFFFFu))));
                ask = false;
                continue;
            }
            default:
                // The tail of a file already skipped or ended, or a header
                // without a meaning here: the sender hears ZRINIT again.
                continue;
        }
    }
}

Outcome Zmodem::ReceiveFile(const std::string& info, uint8_t conv, uint8_t manage) {
    const TransferRequest& req = c_.request;
    const ZmodemSettings& z = req.options.zmodem;
    const uint64_t now = uint64_t(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    IncomingFile in = ParseFileInfo(info, now);
    ResetRecord();
    SetStatus("Getting file info");
    std::string name = in.name;
    if (req.options.upperCaseNames) name = text::AsciiUpper(name);
    rec_.fileName = name.substr(0, kMaxFileName);
    rec_.fileSize = in.size;
    Log(LogEvent::kReceiveStart);

    auto skip = [&](int code, const std::string& why) {
        rec_.lastError = code;
        SetStatus(why);
        Log(LogEvent::kSkip);
        SendHex(Header::At(ZSKIP, 0));
        return Outcome::kSkipped;
    };

    // Where it goes: the one rule for a peer's names (its last component,
    // inside the download folder), or the user's own name with override.
    const bool userName = z.override && !userFile_.empty();
    const ReceivedFiles asGiven(c_.files.Folders(), kOverwrite);
    FileChoice where = userName ? asGiven.ForUserPath(userFile_) : asGiven.ForPeerName(name);
    if (where.path.empty()) return skip(where.error, "Refused name: " + where.problem);
    const FileFacts have = FactsOf(where.path);
    FileSink::Mode mode = FileSink::Mode::kCreate;
    uint64_t pos = 0;
    if (!have.exists) {
        if (manage & ZMSKNOLOC) return skip(kErrSkipped, "File skipped");
    } else {
        bool decided = false;
        if (z.override) {
            switch (req.options.writeFailAction) {
                case kFailIfExists: return skip(kErrNoOverwrite, "File skipped");
                case kRenameIncoming:
                    where = userName ? c_.files.ForUserPath(userFile_) : c_.files.ForPeerName(name);
                    if (where.path.empty()) return skip(where.error, "File skipped");
                    rec_.lastError = where.error;
                    decided = true;
                    break;
                case kResume:
                    // What is there is kept, and the sender goes on from its end.
                    mode = FileSink::Mode::kAppend;
                    pos = have.size;
                    decided = true;
                    break;
                default: break;
            }
        }
        if (!decided && conv == ZCRESUM && in.sizeKnown && have.size < in.size) {
            mode = FileSink::Mode::kAppend;
            pos = have.size;
            decided = true;
        }
        if (!decided) {
            int option = z.override ? (req.zmodemRegardless ? 4 : z.fileOption) : (manage & 0x1F);
            if (!z.override && option == 0) option = 7;
            const bool newer = in.mtime > have.mtime;
            bool take;
            switch (option) {
                case 1: take = newer || in.size > have.size; break;
                case 2: case 5: take = newer; break;
                case 3: take = true; break;
                case 0: case 4: take = true; break;
                case 6: take = in.mtime != have.mtime || in.size != have.size; break;
                default: take = false; break;
            }
            if (!take) return skip(kErrNoOverwrite, "File skipped");
            // Appending adds the whole incoming file after what is there.
            mode = option == 3 ? FileSink::Mode::kAppend : FileSink::Mode::kReplace;
        }
    }
    FileSink sink;
    if (const int e = sink.Open(where.path, mode)) {
        Fail(e, "File error");
        Log(LogEvent::kFailure);
        SendCancel();
        return Outcome::kFatal;
    }
    rec_.fileName = where.path.substr(0, kMaxFileName);
    if (!ReceiveData(sink, pos, conv == ZCNL)) {
        sink.Abandon();
        Log(LogEvent::kFailure);
        return Outcome::kFatal;
    }
    SetStatus("Finishing (cleanup)");
    if (const int e = sink.Finish(in.mtime)) {
        Fail(e, "File error");
        Log(LogEvent::kFailure);
        SendCancel();
        return Outcome::kFatal;
    }
    rec_.lastError = kErrEndOfFile;
    Log(LogEvent::kSuccess);
    if (c_.hooks.received) c_.hooks.received(where.path);
    return Outcome::kDone;
}

bool Zmodem::ReceiveData(FileSink& sink, uint64_t& pos, bool text) {
    rec_.bytesTransferred = pos;
    int errors = 0;
    LineEnds lineEnds;  // text: lines end here with LF alone
    std::string data;
    data.reserve(kMaxSubpacket);
    std::string out;
    auto write = [&](const std::string& d) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(d.data());
        std::size_t n = d.size();
        if (text) {
            out = lineEnds.ToFile(d);
            p = reinterpret_cast<const uint8_t*>(out.data());
            n = out.size();
        }
        return n ? sink.Write(p, n) : 0;
    };
    auto reposition = [&](int code, const char* why) {
        CountError(code, why);
        if (++errors > kErrorLimit) {
            Fail(kErrTooMany, "Block error");
            SendCancel();
            return false;
        }
        SetStatus("Synchronizing");
        port_.DiscardInput();
        return SendHex(Header::At(ZRPOS, uint32_t(pos)));
    };
    SetStatus("Synchronizing");
    port_.DiscardInput();
    if (!SendHex(Header::At(ZRPOS, uint32_t(pos)))) return false;
    for (;;) {
        Header h;
        const int t = rd_.ReadHeader(h, kReplyMs);
        if (Fatal(t)) return false;
        switch (t) {
            case kTimeout: if (!reposition(kErrTimeout, "Timeout")) return false; continue;
            case kBadFrame:
            case kGarbage: if (!reposition(kErrCheck, "Header error")) return false; continue;
            case ZFILE:
                // Our ZRPOS was lost: the file information came again.
                rd_.ReadData(data, kMaxSubpacket, rd_.lastCrc32, kReplyMs);
                if (!SendHex(Header::At(ZRPOS, uint32_t(pos)))) return false;
                continue;
            case ZEOF:
                // A ZEOF at another length is stale: the data go on.
                if (h.Pos() != uint32_t(pos)) continue;
                if (const std::string rest = lineEnds.Rest(); !rest.empty()) {
                    if (sink.Write(reinterpret_cast<const uint8_t*>(rest.data()), rest.size())) {
                        Fail(kErrShortWrite, "File error");
                        SendCancel();
                        return false;
                    }
                }
                return true;
            case ZFIN: case ZABORT: case ZCAN:
                Fail(kErrCancelled, "Cancelled by remote");
                return false;
            case ZDATA: break;
            default: continue;
        }
        if (h.Pos() != uint32_t(pos)) {
            if (!reposition(kErrBlockNumber, "Sequence error")) return false;
            continue;
        }
        SetStatus("Receiving data");
        for (;;) {
            const int end = rd_.ReadData(data, kMaxSubpacket, rd_.lastCrc32, kReplyMs);
            if (Fatal(end)) return false;
            if (end < 0) {
                if (!reposition(end == kTimeout ? kErrTimeout : kErrCheck,
                                end == kTimeout ? "Timeout" : "Block check error"))
                    return false;
                break;
            }
            if (const int e = write(data)) {
                Fail(e, "File error");
                SendCancel();
                return false;
            }
            pos += data.size();
            rec_.bytesTransferred = pos;
            rec_.blockSize = int(data.size());
            errors = 0;
            rec_.blockErrors = 0;
            Status();
            // Data that never pause would never reach a wait that looks:
            // Cancel and the abort keys are looked at after every block.
            if (port_.Aborted() && Fatal(kAborted)) return false;
            if (end == ZCRCW || end == ZCRCQ) {
                if (!SendHex(Header::At(ZACK, uint32_t(pos)))) return false;
            }
            if (end == ZCRCW || end == ZCRCE) break;
        }
    }
}

}  // namespace

std::unique_ptr<Engine> MakeZmodemEngine(EngineContext& ctx) { return std::make_unique<Zmodem>(ctx); }

}  // namespace qw::transfer
