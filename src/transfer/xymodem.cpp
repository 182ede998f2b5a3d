#include "transfer/xymodem.h"

#include <deque>
#include <vector>

#include "platform/files.h"
#include "text/case.h"

namespace qw::transfer {
namespace {

constexpr uint8_t SOH = 0x01, STX = 0x02, EOT = 0x04, ACK = 0x06, BS = 0x08, NAK = 0x15, CAN = 0x18, SUB = 0x1A;
constexpr int kMaxBlockErrors = 5;
constexpr int kMaxReceiveErrors = 10;
constexpr int kCharWaitMs = 1000;  // between the bytes of one block
constexpr int kMsPerTick = 55;
// How often a receiver asks with its start character: a sender that starts
// by clearing its input loses the first one, and should not cost a block wait.
constexpr int kStartRepeatMs = 2000;

class XyModem final : public EngineBase {
public:
    explicit XyModem(EngineContext& c) : EngineBase(c) {
        const uint8_t p = c.request.protocol;
        ymodem_ = IsYmodem(p);
        streaming_ = p == kXmodem1KG || p == kYmodemG;
        crc_ = p != kXmodem;
        blockSize_ = (p == kXmodem || p == kXmodemCrc) ? 128 : 1024;
        blockWaitMs_ = c.request.options.blockWaitTicks * kMsPerTick;
        const int finish = c.request.options.finishWaitTicks > 0 ? c.request.options.finishWaitTicks : 182;
        eofWaitMs_ = streaming_ ? blockWaitMs_ + finish * kMsPerTick : blockWaitMs_;
        rec_.blockSize = blockSize_;
        rec_.blockCheck = crc_ ? kCheckCrc16 : kCheckSum;
    }

    void Send(const std::string& mask) override;
    void Receive(const std::string& file) override;

private:
    // ---- shared
    // An error shown and counted against the block.
    void CountError(int code) {
        rec_.lastError = code;
        ++rec_.blockErrors;
        ++rec_.totalErrors;
        Status();
    }
    // The error that ends the file (and the transfer).
    void Fail(int code, const char* status) {
        rec_.lastError = code;
        rec_.status = status;
        Status();
        failed_ = true;
    }
    void SendCancel();
    void Purge();
    int Put(const uint8_t* d, std::size_t n) {
        const int e = port_.Put(d, n);
        if (!e) return 0;
        Fail(e, "Protocol error");
        return e;
    }
    bool PutFlush(const uint8_t* d, std::size_t n) { return !Put(d, n) && !Flush(); }
    int Flush() {
        const int e = port_.FlushOutput();
        if (e) Fail(e, "Protocol error");
        return e;
    }
    // A second CAN after a first one means the peer cancelled.
    bool CancelFollows() { return port_.WaitChar(kCharWaitMs) == CAN; }
    bool Aborted(int c) {
        if (c != kAbortedWait) return false;
        Fail(kErrAborted, "Cancel requested, aborting");
        SendCancel();
        return true;
    }

    // ---- sender
    bool AwaitStart(bool firstOfTransfer);
    bool SendOne(const std::string& path);
    bool SendBlock(uint8_t number, const uint8_t* data, std::size_t n, std::size_t size, uint8_t pad = SUB);
    bool AwaitAck(int waitMs);
    bool SendEot();
    bool SendHeader(const std::string& text);

    // ---- receiver
    // kJunk: a byte that starts no block; kBad: a block spoiled on the way.
    enum class Got : uint8_t { kBlock, kEot, kCancel, kTimeout, kBad, kJunk, kAborted };
    Got ReadBlock(uint8_t& number, std::vector<uint8_t>& data, int waitMs);
    bool ReceiveData(ReceiveSink& sink, uint8_t firstNumber, bool startSent);
    bool ReceiveBatch();

    bool ymodem_ = false, streaming_ = false, crc_ = true;
    int blockSize_ = 128;
    int blockWaitMs_ = 5005;
    int eofWaitMs_ = 5005;
    bool failed_ = false;
    bool first_ = true;  // no start character seen yet in this transfer
    int junk_ = 0;       // bytes before the first block
    uint8_t startChar_ = 'C';
};

// The rest of a spoiled block: read until the line is quiet, so that the
// NAK that follows is not taken for an answer to a stale byte.
void XyModem::Purge() {
    const uint64_t until = port_.NowMillis() + 3000;
    while (port_.NowMillis() < until && port_.WaitChar(200) >= 0) {
    }
}

void XyModem::SendCancel() {
    static constexpr uint8_t kCancel[] = {CAN, CAN, CAN, BS, BS, BS};
    port_.DiscardOutput();
    port_.Put(kCancel, sizeof kCancel);
    port_.FlushOutput();
    // What the peer still sends for the block in flight is no answer.
    port_.DrainInput(500, 3000);
}

// ---- sender ------------------------------------------------------------------

bool XyModem::AwaitStart(bool firstOfTransfer) {
    SetStatus("Handshaking");
    int timeouts = 0;
    int junk = 0;
    const int tries = rec_.handshakeRetry > 0 ? rec_.handshakeRetry : 10;
    for (;;) {
        const int ch = port_.WaitChar(blockWaitMs_);
        if (Aborted(ch)) return false;
        if (ch == kTimedOut) {
            if (++timeouts >= tries) {
                Fail(kErrTimeout, "Timeout");
                return false;
            }
            continue;
        }
        switch (ch) {
            case NAK:
                // A receiver that asks with NAK knows only the checksum.
                if (firstOfTransfer && !ymodem_) {
                    crc_ = false;
                    streaming_ = false;
                    blockSize_ = 128;
                }
                break;
            case 'C':
                if (firstOfTransfer) crc_ = true, streaming_ = false;
                break;
            case 'G':
                if (firstOfTransfer) crc_ = true, streaming_ = true;
                break;
            case CAN:
                if (CancelFollows()) {
                    Fail(kErrRemoteCancel, "Cancelled by remote");
                    return false;
                }
                continue;
            default:
                // What a host prints before its receiver starts is no answer.
                rec_.lastError = kErrUnexpected;
                if (++junk > 4096) {
                    Fail(kErrUnexpected, "Handshake error");
                    return false;
                }
                continue;
        }
        rec_.blockCheck = crc_ ? kCheckCrc16 : kCheckSum;
        rec_.blockSize = blockSize_;
        // A receiver repeats its start character while it waits: the copies
        // already here would each be taken for a NAK of the first block, and
        // every needless repeat of a block for one more acknowledged block.
        port_.DiscardInput();
        return true;
    }
}

bool XyModem::AwaitAck(int waitMs) {
    for (;;) {
        const int ch = port_.WaitChar(waitMs);
        if (Aborted(ch)) return false;
        if (ch == ACK) return true;
        if (ch == kTimedOut) {
            CountError(kErrTimeout);
            return false;
        }
        if (ch == NAK) {
            CountError(kErrCheck);
            return false;
        }
        if (ch == CAN && CancelFollows()) {
            Fail(kErrRemoteCancel, "Cancelled by remote");
            return false;
        }
        // Anything else (the echo of a "C" or line noise) is waited past.
    }
}

bool XyModem::SendBlock(uint8_t number, const uint8_t* data, std::size_t n, std::size_t size, uint8_t pad) {
    uint8_t buf[3 + 1024 + 2];
    buf[0] = size == 1024 ? STX : SOH;
    buf[1] = number;
    buf[2] = uint8_t(255 - number);
    std::copy_n(data, n, buf + 3);
    std::fill(buf + 3 + n, buf + 3 + size, pad);
    std::size_t len = 3 + size;
    if (crc_) {
        const uint16_t crc = Crc16(buf + 3, size);
        buf[len++] = uint8_t(crc >> 8);
        buf[len++] = uint8_t(crc);
    } else {
        buf[len++] = Checksum8(buf + 3, size);
    }
    return PutFlush(buf, len);
}

bool XyModem::SendHeader(const std::string& text) {
    const std::size_t size = text.size() <= 128 ? 128 : 1024;
    for (rec_.blockErrors = 0; rec_.blockErrors <= kMaxBlockErrors;) {
        // The rest of block 0 is zero, not the pad character.
        if (!SendBlock(0, reinterpret_cast<const uint8_t*>(text.data()), std::min(text.size(), size), size, 0))
            return false;
        if (streaming_) return true;
        if (AwaitAck(blockWaitMs_)) return true;
        if (failed_) return false;
    }
    Fail(kErrTooMany, "Block error");
    return false;
}

bool XyModem::SendEot() {
    SetStatus("Waiting EOF");
    int naks = 0;
    for (rec_.blockErrors = 0; rec_.blockErrors <= kMaxBlockErrors;) {
        static constexpr uint8_t kEot = EOT;
        if (!PutFlush(&kEot, 1)) return false;
        const int ch = port_.WaitChar(eofWaitMs_);
        if (Aborted(ch)) return false;
        if (ch == ACK) return true;
        if (ch == NAK) {
            // Receivers commonly NAK the first EOT to be sure of it.
            if (++naks >= 3) break;
            continue;
        }
        if (ch == CAN && CancelFollows()) {
            Fail(kErrRemoteCancel, "Cancelled by remote");
            return false;
        }
        CountError(ch == kTimedOut ? kErrTimeout : kErrUnexpected);
    }
    Fail(kErrTooMany, "Too many errors");
    return false;
}

bool XyModem::SendOne(const std::string& path) {
    const int retry = rec_.handshakeRetry;
        rec_ = EngineRecord{};
        rec_.handshakeRetry = retry;
    rec_.fileName = ShownFileName(c_.request, path);
    rec_.blockSize = blockSize_;
    rec_.blockCheck = crc_ ? kCheckCrc16 : kCheckSum;
    SetStatus("Initializing");
    SendSource src;
    if (!src.Open(path)) {
        rec_.lastError = kErrNotFound;
        rec_.status = "File error";
        Log(LogEvent::kFailure);
        failed_ = true;
        return false;
    }
    rec_.fileSize = src.Size();
    Log(LogEvent::kTransmitStart);
    if (ymodem_) {
        if (!AwaitStart(first_)) return false;
        first_ = false;
        SetStatus("Sending file info");
        if (!SendHeader(YmodemHeader(AnnouncedName(c_.request, path), src.Size(), src.ModifiedSeconds()))) {
            Log(LogEvent::kFailure);
            return false;
        }
    }
    if (!AwaitStart(!ymodem_ || first_)) {
        Log(LogEvent::kFailure);
        return false;
    }
    SetStatus("Sending data");
    std::deque<uint8_t> pending;
    std::vector<uint8_t> block;
    bool atEnd = false;
    uint8_t number = 1;
    int size = blockSize_;
    while (!failed_) {
        while (!atEnd && pending.size() < 1024) {
            uint8_t buf[8192];
            const std::size_t got = src.Read(buf, sizeof buf);
            if (src.Failed()) {
                Fail(kErrNotFound + 3, "File error");
                SendCancel();
                break;
            }
            if (got == 0) atEnd = true;
            pending.insert(pending.end(), buf, buf + got);
        }
        if (failed_) break;
        if (pending.empty()) break;
        // The tail goes in short blocks: less padding, as receivers expect.
        const int thisSize = (size == 1024 && pending.size() < 1024) ? 128 : size;
        const std::size_t n = std::min<std::size_t>(pending.size(), std::size_t(thisSize));
        block.assign(pending.begin(), pending.begin() + long(n));
        if (!SendBlock(number, block.data(), n, std::size_t(thisSize))) break;
        bool acked = false;
        if (streaming_) {
            // Only a cancel (or a NAK, which a stream cannot honour) comes back.
            while (port_.InputUsed() > 0) {
                const int ch = port_.GetChar();
                if (ch == CAN || ch == NAK) {
                    Fail(ch == CAN ? kErrRemoteCancel : kErrCancelled, "Cancelled");
                    break;
                }
            }
            if (port_.Aborted()) Aborted(kAbortedWait);
            acked = !failed_;
        } else {
            acked = AwaitAck(blockWaitMs_);
        }
        if (failed_) break;
        if (!acked) {
            if (rec_.blockErrors > kMaxBlockErrors) {
                if (size == 1024) {
                    // A line that keeps spoiling long blocks gets short ones.
                    size = 128;
                    rec_.blockSize = 128;
                    rec_.blockErrors = 0;
                    continue;
                }
                Fail(kErrTooMany, "Too many errors");
                SendCancel();
                break;
            }
            continue;
        }
        pending.erase(pending.begin(), pending.begin() + long(n));
        rec_.bytesTransferred += n;
        rec_.blockErrors = 0;
        ++number;
        Status();
    }
    if (!failed_) SendEot();
    if (failed_) {
        Log(LogEvent::kFailure);
        SetStatus("Finishing (cleanup)");
        return false;
    }
    SetStatus("Finishing (cleanup)");
    rec_.lastError = kErrEndOfFile;
    Log(LogEvent::kSuccess);
    return true;
}

void XyModem::Send(const std::string& mask) {
    const std::optional<MaskFiles> found = FilesToSend(mask);
    if (!found) return;
    const MaskFiles& files = *found;
    first_ = true;
    for (const std::string& path : (ymodem_ ? files.paths : std::vector<std::string>{files.paths.front()})) {
        if (!SendOne(path)) return;
    }
    if (!ymodem_) return;
    // The batch ends with an empty block 0. Every file is in by now: a
    // receiver that leaves without acknowledging it (as some do) has lost
    // nothing, so it is sent once and its answer only waited for.
    if (!AwaitStart(false)) return;
    static constexpr uint8_t kNothing[1] = {0};
    if (SendBlock(0, kNothing, 0, 128, 0) && !streaming_) port_.WaitChar(blockWaitMs_);
}

// ---- receiver ----------------------------------------------------------------

XyModem::Got XyModem::ReadBlock(uint8_t& number, std::vector<uint8_t>& data, int waitMs) {
    const int hdr = port_.WaitChar(waitMs);
    if (hdr == kAbortedWait) return Got::kAborted;
    if (hdr == kTimedOut) return Got::kTimeout;
    if (hdr == EOT) return Got::kEot;
    if (hdr == CAN) return CancelFollows() ? Got::kCancel : Got::kJunk;
    if (hdr != SOH && hdr != STX) return Got::kJunk;
    const std::size_t size = hdr == STX ? 1024 : 128;
    const std::size_t total = 2 + size + (crc_ ? 2 : 1);
    uint8_t buf[2 + 1024 + 2];
    for (std::size_t i = 0; i < total; ++i) {
        const int ch = port_.WaitChar(kCharWaitMs);
        if (ch == kAbortedWait) return Got::kAborted;
        if (ch < 0) return Got::kTimeout;
        buf[i] = uint8_t(ch);
    }
    if (uint8_t(buf[0] + buf[1]) != 0xFF) {
        number = 0;
        data.clear();
        return Got::kBad;
    }
    number = buf[0];
    const uint8_t* d = buf + 2;
    const bool good = crc_ ? Crc16(d, size) == uint16_t(buf[2 + size] << 8 | buf[3 + size])
                           : Checksum8(d, size) == buf[2 + size];
    if (!good) {
        data.clear();
        return Got::kBad;
    }
    data.assign(d, d + size);
    return Got::kBlock;
}

bool XyModem::ReceiveData(ReceiveSink& sink, uint8_t expected, bool startSent) {
    std::vector<uint8_t> data;
    rec_.blockErrors = 0;
    bool first = true;
    for (;;) {
        if (!startSent) {
            const uint8_t s = startChar_;
            if (!PutFlush(&s, 1)) return false;
            startSent = true;
        }
        uint8_t number = 0;
        const Got got = ReadBlock(number, data, first ? kStartRepeatMs : blockWaitMs_);
        switch (got) {
            case Got::kAborted: Aborted(kAbortedWait); return false;
            case Got::kCancel: Fail(kErrRemoteCancel, "Cancelled by remote"); return false;
            case Got::kEot: {
                static constexpr uint8_t kAck = ACK;
                PutFlush(&kAck, 1);
                return !failed_;
            }
            case Got::kBlock:
                if (number == expected) {
                    if (first) SetStatus("Receiving data");
                    first = false;
                    if (const int e = sink.Write(data.data(), data.size())) {
                        // A file that cannot be written is no reason to take
                        // the rest: the sender is told at once.
                        Fail(e, "File error");
                        SendCancel();
                        return false;
                    }
                    rec_.bytesTransferred = sink.Written();
                    ++expected;
                    rec_.blockErrors = 0;
                    Status();
                } else if (uint8_t(number + 1) == expected) {
                    rec_.lastError = kErrDuplicate + 10000;
                } else {
                    Fail(kErrBlockNumber, "Sequence error");
                    SendCancel();
                    return false;
                }
                if (!streaming_) {
                    static constexpr uint8_t kAck = ACK;
                    if (!PutFlush(&kAck, 1)) return false;
                }
                continue;
            case Got::kJunk:
                if (first) {
                    // What the host prints before its sender starts (and the
                    // echo of the start character) is no block.
                    rec_.lastError = kErrUnexpected + 10000;
                    if (++junk_ > 65536) {
                        Fail(kErrUnexpected, "Handshake error");
                        SendCancel();
                        return false;
                    }
                    continue;
                }
                [[fallthrough]];
            case Got::kBad:
                Purge();
                [[fallthrough]];
            case Got::kTimeout:
                CountError(got == Got::kTimeout ? kErrTimeout : got == Got::kJunk ? kErrUnexpected + 10000 : kErrCheck + 10000);
                if (streaming_ && !first) {
                    // A stream has no retry: a spoiled block ends it.
                    Fail(kErrCheck, "Block check error");
                    SendCancel();
                    return false;
                }
                if (rec_.blockErrors > (first ? rec_.handshakeRetry : kMaxReceiveErrors)) {
                    Fail(got == Got::kTimeout ? kErrTimeout : kErrTooMany, "Too many errors");
                    SendCancel();
                    return false;
                }
                // Before the first block the start character asks again; later a NAK.
                if (first && got != Got::kBad) {
                    startSent = false;
                } else {
                    static constexpr uint8_t kNak = NAK;
                    if (!PutFlush(&kNak, 1)) return false;
                }
                continue;
        }
    }
}

void XyModem::Receive(const std::string& file) {
    const uint8_t p = c_.request.protocol;
    startChar_ = p == kXmodem ? NAK : streaming_ ? 'G' : 'C';
    if (ymodem_) {
        ReceiveBatch();
        return;
    }
    rec_.fileName = file.substr(0, kMaxFileName);
    SetStatus("Initializing");
    const FileChoice where = c_.files.ForUserPath(file);
    ReceiveSink sink;
    if (where.path.empty() || !sink.Open(where.path)) {
        rec_.lastError = where.error ? where.error : kErrNotOpen;
        rec_.status = "File error";
        Log(LogEvent::kFailure);
        SendCancel();
        return;
    }
    rec_.fileName = where.path.substr(0, kMaxFileName);
    rec_.lastError = where.error;
    Log(LogEvent::kReceiveStart);
    SetStatus("Handshaking");
    const bool ok = ReceiveData(sink, 1, false);
    if (!ok) {
        sink.Discard();
        Log(LogEvent::kFailure);
        SetStatus("Finishing (cleanup)");
        return;
    }
    SetStatus("Finishing (cleanup)");
    if (const int e = sink.Finish(0)) {
        Fail(e, "File error");
        Log(LogEvent::kFailure);
        return;
    }
    rec_.lastError = kErrEndOfFile;
    Log(LogEvent::kSuccess);
    if (c_.hooks.received) c_.hooks.received(where.path);
}

bool XyModem::ReceiveBatch() {
    std::vector<uint8_t> data;
    for (;;) {
        const int retry = rec_.handshakeRetry;
        rec_ = EngineRecord{};
        rec_.handshakeRetry = retry;
        rec_.blockSize = blockSize_;
        rec_.blockCheck = kCheckCrc16;
        SetStatus("Getting file info");
        // Block 0: asked for with the start character until it comes.
        bool have = false;
        bool ask = true;
        for (int tries = 0; !have;) {
            const uint8_t s = startChar_;
            if (ask && !PutFlush(&s, 1)) return false;
            ask = true;
            uint8_t number = 0xFF;
            const Got got = ReadBlock(number, data, kStartRepeatMs);
            if (got == Got::kAborted) return Aborted(kAbortedWait), false;
            if (got == Got::kCancel) return Fail(kErrRemoteCancel, "Cancelled by remote"), Log(LogEvent::kFailure), false;
            if (got == Got::kBlock && number == 0) {
                have = true;
                break;
            }
            if (got == Got::kEot) {
                // The EOT of a file whose ACK was lost.
                static constexpr uint8_t kAck = ACK;
                PutFlush(&kAck, 1);
                continue;
            }
            if (got == Got::kTimeout && ++tries >= rec_.handshakeRetry) {
                Fail(kErrTimeout, "Timeout");
                Log(LogEvent::kFailure);
                return false;
            }
            // What the host prints before its sender starts asks for nothing.
            if (got == Got::kJunk) {
                ask = false;
                if (++junk_ > 65536) return Fail(kErrUnexpected, "Handshake error"), Log(LogEvent::kFailure), false;
            }
            if (got != Got::kTimeout) rec_.lastError = kErrUnexpected + 10000;
        }
        const YmodemFileInfo info = ParseYmodemHeader(data.data(), data.size());
        static constexpr uint8_t kAck = ACK;
        if (info.name.empty()) {
            PutFlush(&kAck, 1);
            return true;
        }
        const FileChoice where = c_.files.ForPeerName(info.name);
        rec_.fileName = (where.path.empty() ? info.name : where.path).substr(0, kMaxFileName);
        rec_.fileSize = info.size;
        ReceiveSink sink;
        if (where.path.empty() || !sink.Open(where.path)) {
            rec_.lastError = where.error ? where.error : kErrNotOpen;
            rec_.status = where.problem.empty() ? "File error" : "Refused name: " + where.problem;
            Log(LogEvent::kFailure);
            SendCancel();
            return false;
        }
        rec_.lastError = where.error;
        Log(LogEvent::kReceiveStart);
        if (!streaming_ && !PutFlush(&kAck, 1)) return false;
        const bool ok = ReceiveData(sink, 1, false);
        if (!ok) {
            sink.Discard();
            Log(LogEvent::kFailure);
            SetStatus("Finishing (cleanup)");
            return false;
        }
        SetStatus("Finishing (cleanup)");
        // The last block's padding goes; a sender that gave no size keeps
        // every byte it sent.
        if (info.sizeKnown && sink.Written() > info.size && sink.Written() - info.size < 1024) sink.Truncate(info.size);
        rec_.bytesTransferred = sink.Written();
        if (const int e = sink.Finish(info.mtime)) {
            Fail(e, "File error");
            Log(LogEvent::kFailure);
            return false;
        }
        rec_.lastError = kErrEndOfFile;
        Log(LogEvent::kSuccess);
        if (c_.hooks.received) c_.hooks.received(where.path);
    }
}

}  // namespace

uint16_t Crc16(const uint8_t* data, std::size_t n, uint16_t crc) {
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= uint16_t(data[i] << 8);
        for (int b = 0; b < 8; ++b) crc = (crc & 0x8000) ? uint16_t(crc << 1 ^ 0x1021) : uint16_t(crc << 1);
    }
    return crc;
}

uint8_t Checksum8(const uint8_t* data, std::size_t n) {
    uint8_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum = uint8_t(sum + data[i]);
    return sum;
}

std::string YmodemHeader(std::string_view name, uint64_t size, uint64_t mtime) {
    std::string h(name);
    h += '\0';
    h += std::to_string(size);
    if (mtime) {
        char oct[24];
        std::snprintf(oct, sizeof oct, " %012llo", static_cast<unsigned long long>(mtime));
        h += oct;
    }
    return h;
}

YmodemFileInfo ParseYmodemHeader(const uint8_t* data, std::size_t n) {
    YmodemFileInfo info;
    std::size_t i = 0;
    while (i < n && data[i]) info.name += char(data[i++]);
    ++i;
    // The size in decimal, then the time in octal; either may be missing.
    std::size_t digits = 0;
    while (i < n && data[i] >= '0' && data[i] <= '9' && digits < 20) {
        info.size = info.size * 10 + uint64_t(data[i++] - '0');
        ++digits;
    }
    info.sizeKnown = digits > 0;
    if (i < n && data[i] == ' ') {
        ++i;
        std::size_t od = 0;
        while (i < n && data[i] >= '0' && data[i] <= '7' && od < 21) {
            info.mtime = info.mtime * 8 + uint64_t(data[i++] - '0');
            ++od;
        }
    }
    return info;
}

std::unique_ptr<Engine> MakeXyModemEngine(EngineContext& ctx) { return std::make_unique<XyModem>(ctx); }

}  // namespace qw::transfer
