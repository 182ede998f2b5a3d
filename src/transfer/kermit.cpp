#include "transfer/kermit.h"

#include <algorithm>
#include <array>
#include <deque>
#include <optional>

#include "platform/files.h"
#include "text/case.h"

namespace qw::transfer {
namespace {

using kermit::BuildInit;
using kermit::BuildPacket;
using kermit::Decode;
using kermit::Encoding;
using kermit::InitFields;
using kermit::Packet;
using kermit::PacketReader;
using kermit::ToChar;
using kermit::UnChar;

constexpr int kReplyWaitMs = 182 * 55;  // the windowed engine's reply timer
// After Cancel: how long the peer's next packet is waited for, and how long
// the line must stay quiet once it was told.
constexpr int kCancelAnswerMs = 2000;
constexpr int kCancelQuietMs = 700;
constexpr std::size_t kReadBlock = 8192;

// The peer before it has said anything.
InitFields PeerDefaults(bool classic) {
    InitFields f;
    f.maxl = classic ? 94 : 80;
    f.time = classic ? 60 : 5;
    f.qbin = ' ';
    f.rept = ' ';
    return f;
}

uint8_t RecordCheck(int chk) { return chk == 3 ? kCheckKermitCrc : chk == 2 ? kCheckSum2 : kCheckSum; }

class Kermit final : public EngineBase {
public:
    explicit Kermit(EngineContext& c) : EngineBase(c) {
        own_ = KermitOwnParameters(c.request);
        classic_ = own_.classic;
        peer_ = PeerDefaults(classic_);
        limit_ = rec_.handshakeRetry > 0 ? rec_.handshakeRetry : 10;
        reader_.stripParity = c.request.sevenBitLine;
        textMode_ = !c.request.options.binary;
        sendMax_ = own_.init.maxl;
        rec_.blockSize = own_.longLength ? own_.longLength : own_.init.maxl;
        rec_.blockCheck = kCheckSum;
    }

    void Send(const std::string& mask) override;
    void Receive(const std::string& file) override;

private:
    enum class Read : uint8_t { kGood, kTimeout, kBad, kAborted, kInterrupted };
    // What the user asked for with a key during a stop-and-wait transfer.
    enum class Interrupt : uint8_t { kNone, kSkipFile, kCancelBatch, kQuit, kError };
    // How a reply wait ended.
    enum class Reply : uint8_t { kAcked, kFailed };

    // ---- the line
    int CheckFor(char type) const {
        if (type == 'S' || type == 'I' || type == 'R' || !negotiated_) return 1;
        return chk_;
    }
    Read ReadPacket(Packet& p, int waitMs);
    // The next packet while receiving: false when the abort or a key stopped
    // the transfer; a key that does not stop it reads again.
    bool ReadWhileReceiving(Packet& p, Read& r) {
        for (;;) {
            r = ReadPacket(p, WaitMs());
            if (r == Read::kAborted) {
                Cancelled();
                return false;
            }
            if (r != Read::kInterrupted) return true;
            if (StopNow(" Abort while receiving data")) return false;
        }
    }
    bool SendPacket(char type, int seq, std::string_view data, bool initCheck = false);
    bool Ack(int seq, std::string_view data = {}) { return SendPacket('Y', seq, data); }
    bool Nak(int seq) { return SendPacket('N', seq, {}); }
    int WaitMs() const {
        if (!classic_) return kReplyWaitMs;
        const int t = peer_.time > 0 && peer_.time <= 60 ? peer_.time : 60;
        return t * 1000;
    }

    // ---- negotiation
    void ApplyPeerInit(std::string_view data, bool weSent);
    // All 13 fields, always: without CAPAS the peer would send no long
    // packets.
    std::string OwnInit() const { return BuildInit(own_.init, !classic_); }

    // ---- reporting
    void Show(std::string_view t) {
        if (c_.hooks.show) c_.hooks.show(t);
    }
    // A counted retry; false once there were too many.
    bool Retry(int code) {
        rec_.lastError = code;
        ++rec_.blockErrors;
        ++rec_.totalErrors;
        Status();
        return rec_.blockErrors <= limit_;
    }
    void Accepted() { rec_.blockErrors = 0; }
    void Fail(int code, std::string status) {
        rec_.lastError = code;
        rec_.status = std::move(status);
        Status();
    }
    void PeerError(const Packet& p) {
        const std::string text = Decode(enc_, p.data);
        Fail(kErrRemoteCancel, "Remote error: " + text.substr(0, 60));
        if (!text.empty()) Show("Error Packet >>>> " + text + "\r\n");
    }
    // A packet seen before: answered again and counted; false (the peer
    // told) once that happens too often.
    bool AnswerAgain(int seq) {
        if (!Ack(seq)) return false;
        if (Retry(kErrDuplicate)) return true;
        Fail(kErrTooMany, "Failed to synchronize");
        SendPacket('E', 0, "Failed to synchronize protocol");
        return false;
    }
    // The stop-and-wait form takes the keys typed and the abort request as
    // requests that act between packets; true when a new one came.
    bool PollInterrupt();
    // Quit stops at once without a word to the peer; error ends the
    // transfer with an E packet. The other requests wait for the data.
    bool StopNow(const char* tell) {
        if (interrupt_ != Interrupt::kQuit && interrupt_ != Interrupt::kError) return false;
        Fail(kErrCancelled, "Cancel requested, aborting");
        if (interrupt_ == Interrupt::kError) SendPacket('E', 0, tell);
        return true;
    }
    // A line of the stop-and-wait form's own texts, on the screen.
    void Note(const std::string& text) {
        if (classic_ && c_.request.kermitMessages) Show(text + "\r\n");
    }
    void Cancelled() {
        Fail(kErrCancelled, "Cancel requested, aborting");
        // A Kermit flushes its input before it sends a packet, so an E that
        // arrives while the peer is between packets can go unread, and the
        // peer would repeat its packet for a long while. The E answers the
        // peer's next packet instead (or goes when none comes soon), and a
        // packet the peer repeats after it is answered again.
        bool more = AwaitPeerPacket(kCancelAnswerMs);
        for (int sent = 0; sent < 3; ++sent) {
            SendPacket('E', 0, "Transfer cancelled");
            if (!more || !(more = AwaitPeerPacket(kCancelQuietMs))) break;
        }
    }
    // Reads what the peer sends for up to `ms`: true when a packet other
    // than an E came, false once the time is up or the link is gone.
    bool AwaitPeerPacket(int ms) {
        const uint64_t end = port_.NowMillis() + uint64_t(ms);
        while (port_.NowMillis() < end && port_.LinkUp()) {
            const int c = port_.GetChar();
            if (c < 0) {
                port_.Yield(20);
                continue;
            }
            if (reader_.Feed(uint8_t(c), [this](char type) { return CheckFor(type); }) == PacketReader::kPacket)
                return reader_.Got().type != 'E';
        }
        return false;
    }
    // The reply to a stop-and-wait packet (S, I, F, Z, B, G, R).
    Reply Transact(char type, int seq, const std::string& data, Packet& reply, bool initCheck = false);

    // ---- sending
    bool SendFile(const std::string& path, const std::string& announced);
    // kInterrupted: the user cut the file short here.
    enum class Sent : uint8_t { kDone, kSkipped, kInterrupted, kFailed };
    Sent SendData(SendSource& src);
    int NextSeq() { return seq_ = (seq_ + 1) & 63; }
    std::string Announced(const std::string& path, const std::string& given) const;

    // ---- receiving
    // Waits for the sender's Send-Init; `ask` is sent again on a timeout
    // (an R or G packet), else a NAK prods the sender.
    bool AwaitSendInit(char askType, const std::string& ask);
    // The files (and screen texts) of one batch, after the Send-Init.
    bool ReceiveBatch();
    bool OpenReceived(const std::string& name);
    bool ReceiveData(bool toScreen);
    bool WriteDecoded(std::string_view field, bool toScreen);
    // Puts the received file in place (`ok`), or drops it: logged as
    // skipped when the sender discarded it, else as failed. False when the
    // file could not be put in place.
    bool EndReceived(bool ok, bool discard);
    bool ServerCommand();

    KermitOwn own_;
    bool classic_ = false;
    InitFields peer_;
    Encoding enc_;
    bool negotiated_ = false;
    int chk_ = 1;
    int sendMax_ = 80;
    int window_ = 1;
    int limit_ = 10;
    int seq_ = 0;
    bool batchCancelled_ = false;
    Interrupt interrupt_ = Interrupt::kNone;
    bool abortTaken_ = false;
    PacketReader reader_;
    // Text: lines travel with CR LF.
    bool textMode_ = false;
    LineEnds lineEnds_;
    // The file being received.
    ReceiveSink sink_;
    std::string receivedPath_;
    std::string peerName_;
    bool printing_ = false;  // the file goes to the printer ("LPT:")
    bool fileInterrupted_ = false;
    bool logged_ = false;
    int expect_ = 0;
    int newest_ = -1;  // the furthest data packet held
};

// ---- the line -----------------------------------------------------------------

Kermit::Read Kermit::ReadPacket(Packet& p, int waitMs) {
    const uint64_t end = port_.NowMillis() + uint64_t(waitMs);
    for (;;) {
        const int c = port_.GetChar();
        if (c < 0) {
            if (classic_) {
                if (PollInterrupt()) return Read::kInterrupted;
            } else if (port_.Aborted()) {
                return Read::kAborted;
            }
            if (port_.NowMillis() >= end || !port_.LinkUp()) {
                reader_.Reset();
                return Read::kTimeout;
            }
            port_.Yield(int(std::min<uint64_t>(end - port_.NowMillis(), 50)));
            continue;
        }
        // A line with parity shows it on the very first MARK: the peer's
        // characters arrive with a high bit that is no data.
        if (!negotiated_ && c == (kermit::kMark | 0x80) && !reader_.InPacket()) reader_.stripParity = true;
        const PacketReader::Result r = reader_.Feed(uint8_t(c), [this](char type) { return CheckFor(type); });
        if (r == PacketReader::kPacket) {
            p = reader_.Got();
            return Read::kGood;
        }
        if (r == PacketReader::kBad) return Read::kBad;
    }
}

bool Kermit::PollInterrupt() {
    Interrupt got = Interrupt::kNone;
    // The abort request (F9, Alt-A, Cancel) cancels the batch, once.
    if (!abortTaken_ && port_.Aborted()) {
        abortTaken_ = true;
        got = Interrupt::kCancelBatch;
    }
    while (got == Interrupt::kNone && c_.hooks.key) {
        const int k = c_.hooks.key();
        if (k < 0) break;
        switch (k) {
            case 0x03: got = Interrupt::kQuit; break;         // Ctrl-C
            case 0x05: got = Interrupt::kError; break;        // Ctrl-E
            case 0x18: got = Interrupt::kSkipFile; break;     // Ctrl-X
            case 0x1A: got = Interrupt::kCancelBatch; break;  // Ctrl-Z
            default: break;                                   // other keys are dropped
        }
    }
    if (got == Interrupt::kNone) return false;
    // A cancelled batch stays cancelled unless the user asks for more.
    if (interrupt_ != Interrupt::kCancelBatch || got == Interrupt::kQuit || got == Interrupt::kError) interrupt_ = got;
    rec_.interrupted = true;
    return true;
}

bool Kermit::SendPacket(char type, int seq, std::string_view data, bool initCheck) {
    std::string out;
    // Padding goes before the packets of a transfer's data, as the peer asked.
    if (peer_.npad > 0 && std::string_view("FDZBEXA").find(type) != std::string_view::npos)
        out.assign(std::size_t(std::min(peer_.npad, 94)), char(peer_.padc));
    const int check = initCheck || type == 'S' || type == 'I' || type == 'R' || !negotiated_ ? 1 : chk_;
    out += BuildPacket(type, seq, data, check, peer_.eol ? peer_.eol : 13);
    auto put = [this](std::string_view bytes) {
        if (!port_.Put(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) && !port_.FlushOutput())
            return true;
        Fail(kErrSendRefused, "Protocol error");
        return false;
    };
    if (!c_.request.echoMark) return put(out);
    // The MARK goes alone; the rest follows once the host has echoed it.
    const std::size_t mark = out.find(char(kermit::kMark));
    if (!put(std::string_view(out).substr(0, mark + 1))) return false;
    for (int c = 0; c >= 0 && c != kermit::kMark;) c = port_.WaitChar(WaitMs());
    const bool ok = put(std::string_view(out).substr(mark + 1));
    port_.DiscardInput();
    return ok;
}

Kermit::Reply Kermit::Transact(char type, int seq, const std::string& data, Packet& reply, bool initCheck) {
    Accepted();
    for (;;) {
        if (!SendPacket(type, seq, data, initCheck)) return Reply::kFailed;
        const uint64_t end = port_.NowMillis() + uint64_t(WaitMs());
        Read r;
        // An answer for another packet (a late ACK) is waited past.
        for (;;) {
            const uint64_t now = port_.NowMillis();
            r = ReadPacket(reply, int(end > now ? end - now : 0));
            if (r == Read::kInterrupted) {
                if (StopNow(type == 'S' || type == 'F' || type == 'Z' || type == 'B' ? "Send file abort"
                                                                                     : " Abort while receiving data"))
                    return Reply::kFailed;
                continue;
            }
            if (r != Read::kGood) break;
            if (reply.type == 'E') {
                PeerError(reply);
                return Reply::kFailed;
            }
            if (reply.type == 'Y' && reply.seq == seq) return Accepted(), Reply::kAcked;
            // A NAK for the next packet: this one arrived.
            if (reply.type == 'N' && reply.seq == ((seq + 1) & 63) && type != 'S' && type != 'I')
                return reply.data.clear(), Accepted(), Reply::kAcked;
            if (reply.type == 'N' && reply.seq == seq) break;
            if (reply.type == 'Y' || reply.type == 'N') continue;
            break;
        }
        if (r == Read::kAborted) {
            Cancelled();
            return Reply::kFailed;
        }
        if (!Retry(r == Read::kTimeout ? kErrTimeout : kErrCheck)) {
            Fail(kErrTimeout, "Timeout");
            return Reply::kFailed;
        }
    }
}

// ---- negotiation --------------------------------------------------------------

void Kermit::ApplyPeerInit(std::string_view data, bool weSent) {
    peer_ = kermit::ParseInit(data, PeerDefaults(classic_));
    InitFields& own = own_.init;
    // A line that adds parity carries seven bits: the eighth goes prefixed.
    if (reader_.stripParity && own.qbin == 'Y') own.qbin = '&';
    enc_.qctl = peer_.qctl >= 33 && peer_.qctl <= 126 ? peer_.qctl : '#';
    enc_.repeatMin = classic_ ? 3 : 5;
    enc_.repeatMax = classic_ ? 93 : 94;
    enc_.qbin = 0;
    if (peer_.fieldCount >= 7) {
        if (kermit::ValidPrefix(peer_.qbin) && (own.qbin == 'Y' || own.qbin == peer_.qbin)) {
            own.qbin = peer_.qbin;
            enc_.qbin = peer_.qbin;
        } else if (kermit::ValidPrefix(own.qbin) && peer_.qbin == 'Y') {
            enc_.qbin = own.qbin;
        }
    }
    enc_.rept = peer_.rept == own.rept && kermit::ValidPrefix(peer_.rept) ? peer_.rept : 0;
    // Both sides must use one check: the receiver takes the sender's; the
    // sender keeps its own only when the receiver agreed to it.
    const bool known = peer_.chkt >= '1' && peer_.chkt <= '3';
    if (weSent) {
        chk_ = peer_.chkt == own.chkt && known ? own.chkt - '0' : 1;
    } else {
        chk_ = known ? peer_.chkt - '0' : 1;
        own.chkt = uint8_t('0' + chk_);
    }
    // Packets to the peer are no longer than it can take, nor than this side
    // is set to send.
    const int maxLong = classic_ ? 2048 : kKermitMaxLong;
    if ((peer_.capas & kermit::kCapasLong) && own_.longLength > 0) {
        int len = peer_.fieldCount >= 12 ? peer_.longLength : 500;
        if (len <= 0) len = 500;
        sendMax_ = std::min({len, own_.longLength, maxLong});
    } else {
        sendMax_ = std::min(peer_.maxl, 94);
        if (!classic_) sendMax_ = std::min(sendMax_, std::max(own.maxl, 10));
    }
    window_ = 1;
    if ((peer_.capas & kermit::kCapasWindows) && own_.windows > 1)
        window_ = std::max(1, std::min(own_.windows, peer_.window & 31));
    own.window = window_ > 1 ? window_ : own.window;
    rec_.blockSize = sendMax_;
    rec_.blockCheck = RecordCheck(chk_);
}

// ---- sending ------------------------------------------------------------------

std::string Kermit::Announced(const std::string& path, const std::string& given) const {
    const TransferRequest& r = c_.request;
    if (r.asName.empty()) return AnnouncedName(r, path).substr(0, kMaxFileName);
    const std::string base = r.sentAs.empty() ? platform::BaseName(path) : r.sentAs;
    std::string name = ApplyAsPattern(r.sentAs.empty() ? platform::BaseName(given) : r.sentAs, base, r.asName);
    if (r.options.upperCaseNames) name = text::AsciiUpper(name);
    return name.substr(0, kMaxFileName);
}

void Kermit::Send(const std::string& mask) {
    const MaskFiles files = FilesOfMask(mask);
    SetStatus("Initializing");
    if (files.paths.empty() || own_.error) {
        rec_.fileName = ShownFileName(c_.request, mask);
        rec_.lastError = own_.error ? own_.error : files.error;
        rec_.status = "File error";
        Log(LogEvent::kFailure);
        return;
    }
    Packet reply;
    seq_ = 0;
    if (Transact('S', 0, OwnInit(), reply, true) != Reply::kAcked) {
        rec_.fileName = ShownFileName(c_.request, files.paths.front());
        Log(LogEvent::kFailure);
        return;
    }
    ApplyPeerInit(reply.data, true);
    negotiated_ = true;
    for (const std::string& path : files.paths) {
        if (!SendFile(path, Announced(path, mask))) return;
        if (batchCancelled_) break;
    }
    SetStatus("Finishing (cleanup)");
    // Every file is in by now: a receiver that leaves without answering the
    // end of the batch has lost nothing, and the log has said all.
    Transact('B', NextSeq(), {}, reply);
}

bool Kermit::SendFile(const std::string& path, const std::string& announced) {
    const int retry = rec_.handshakeRetry;
    const int blockSize = rec_.blockSize;
    const uint8_t check = rec_.blockCheck;
    const bool interrupted = rec_.interrupted;
    rec_ = EngineRecord{};
    rec_.interrupted = interrupted;
    rec_.handshakeRetry = retry;
    rec_.blockSize = blockSize;
    rec_.blockCheck = check;
    rec_.fileName = ShownFileName(c_.request, path);
    SendSource src;
    lineEnds_ = {};
    if (!src.Open(path)) {
        Fail(kErrNotFound, "File error");
        Log(LogEvent::kFailure);
        SendPacket('E', 0, "Error opening or reading file");
        return false;
    }
    rec_.fileSize = src.Size();
    Log(LogEvent::kTransmitStart);
    SetStatus("Sending file info");
    Packet reply;
    if (Transact('F', NextSeq(), kermit::EncodeAll(enc_, announced), reply) != Reply::kAcked) {
        Log(LogEvent::kFailure);
        return false;
    }
    SetStatus("Sending data");
    const Sent sent = SendData(src);
    if (sent == Sent::kFailed) {
        Log(LogEvent::kFailure);
        return false;
    }
    SetStatus("Waiting EOF");
    // A file the receiver stopped goes out with "discard"; one the user cut
    // short ends as it is.
    const bool skipped = sent == Sent::kSkipped;
    if (Transact('Z', NextSeq(), skipped ? "D" : "", reply) != Reply::kAcked) {
        Log(LogEvent::kFailure);
        return false;
    }
    Note("File " + path + (sent == Sent::kInterrupted ? " Partially sent as " : " has been sent as ") + announced);
    if (sent == Sent::kInterrupted) {
        rec_.lastError = kErrCancelled;
        rec_.status = "File skipped";
        Log(LogEvent::kSkip);
        return true;
    }
    if (skipped) {
        rec_.lastError = kErrCancelled;
        rec_.status = "File skipped";
        Log(LogEvent::kSkip);
        return true;
    }
    rec_.lastError = kErrEndOfFile;
    Log(LogEvent::kSuccess);
    return true;
}

// The data packets of one file in a window: up to `window_` packets wait
// for their acknowledgement, each sent again on a NAK or a time-out.
Kermit::Sent Kermit::SendData(SendSource& src) {
    struct Slot {
        int seq;
        std::string data;
        int retries = 0;
        bool acked = false;
        bool resent = false;  // sent again before its timer ran out
    };
    std::deque<Slot> slots;
    std::string pending;
    std::size_t pos = 0;
    bool fileEnd = false;
    const std::size_t room = std::size_t(std::max(sendMax_ - 5 - chk_, 8));
    auto refill = [&] {
        if (fileEnd || pending.size() - pos >= std::size_t(enc_.repeatMax) + 1) return true;
        pending.erase(0, pos);
        pos = 0;
        std::string buf(kReadBlock, '\0');
        const std::size_t got = src.Read(reinterpret_cast<uint8_t*>(buf.data()), buf.size());
        if (src.Failed()) return false;
        if (got == 0) fileEnd = true;
        if (textMode_) pending += lineEnds_.ToWire(std::string_view(buf).substr(0, got));
        else pending.append(buf, 0, got);
        return true;
    };
    auto sendSlot = [&](const Slot& s) { return SendPacket('D', s.seq, s.data); };
    auto giveUp = [&](int code, const char* status) {
        Fail(code, status);
        SendPacket('E', 0, "Too many retries");
        return Sent::kFailed;
    };
    bool sentAny = false;
    for (;;) {
        // The user's request acts once the packet in flight is answered.
        if (StopNow("Send file abort")) return Sent::kFailed;
        if (slots.empty() && (interrupt_ == Interrupt::kSkipFile || interrupt_ == Interrupt::kCancelBatch)) {
            if (interrupt_ == Interrupt::kSkipFile) interrupt_ = Interrupt::kNone;
            else batchCancelled_ = true;
            return Sent::kInterrupted;
        }
        // Fill the window.
        while (int(slots.size()) < window_) {
            if (!refill()) {
                Fail(kErrShortWrite, "File error");
                SendPacket('E', 0, "Error reading file");
                return Sent::kFailed;
            }
            if (pos >= pending.size() && fileEnd) {
                // An empty file still gets one empty data packet.
                if (sentAny || !classic_) break;
            }
            Slot s{NextSeq(), {}};
            const std::size_t took = kermit::Encode(enc_, std::string_view(pending).substr(pos), room, s.data);
            pos += took;
            // Text adds a CR to some lines: the count stays within the file.
            rec_.bytesTransferred = std::min(rec_.bytesTransferred + took, textMode_ ? rec_.fileSize : UINT64_MAX);
            sentAny = true;
            if (!sendSlot(s)) return Sent::kFailed;
            slots.push_back(std::move(s));
        }
        if (slots.empty()) return Sent::kDone;
        Packet p;
        const Read r = ReadPacket(p, WaitMs());
        if (r == Read::kAborted) {
            Cancelled();
            return Sent::kFailed;
        }
        if (r == Read::kInterrupted) continue;
        if (r != Read::kGood) {
            // No answer: the oldest packet goes again.
            Slot& s = slots.front();
            if (++s.retries > limit_ || !Retry(r == Read::kTimeout ? kErrTimeout : kErrCheck))
                return giveUp(kErrTimeout, "Timeout");
            if (!sendSlot(s)) return Sent::kFailed;
            continue;
        }
        if (p.type == 'E') {
            PeerError(p);
            return Sent::kFailed;
        }
        if (p.type == 'Y') {
            for (Slot& s : slots)
                if (s.seq == p.seq) s.acked = true;
            while (!slots.empty() && slots.front().acked) slots.pop_front();
            // The oldest packet unanswered while a later one is answered:
            // its ACK (or the packet) was lost. It goes again now rather
            // than after the reply timer.
            if (!slots.empty() && !slots.front().resent &&
                std::any_of(slots.begin(), slots.end(), [](const Slot& s) { return s.acked; })) {
                Slot& f = slots.front();
                f.resent = true;
                if (++f.retries > limit_ || !sendSlot(f)) return Sent::kFailed;
            }
            Accepted();
            Status();
            if (!p.data.empty() && (p.data[0] == 'X' || p.data[0] == 'Z')) {
                // The receiver wants no more of this file (Z: of the batch).
                if (p.data[0] == 'Z') batchCancelled_ = true;
                return Sent::kSkipped;
            }
            continue;
        }
        if (p.type == 'N') {
            // A NAK for the packet after the newest: the receiver has all
            // it knows of. Stop and wait takes it as the ACK; a window sends
            // again what is unanswered, as the ACKs were lost.
            if (!slots.empty() && p.seq == ((slots.back().seq + 1) & 63)) {
                if (window_ == 1) {
                    slots.clear();
                    Accepted();
                    continue;
                }
                if (!Retry(kErrCheck)) return giveUp(kErrTooMany, "Too many errors");
                for (Slot& s : slots)
                    if (!s.acked && !sendSlot(s)) return Sent::kFailed;
                continue;
            }
            // A NAK for a later packet than the oldest unanswered one: the
            // oldest goes again too.
            if (!slots.empty() && slots.front().seq != p.seq && !slots.front().resent &&
                std::any_of(slots.begin(), slots.end(), [&](const Slot& s) { return s.seq == p.seq; })) {
                slots.front().resent = true;
                if (!sendSlot(slots.front())) return Sent::kFailed;
            }
            for (Slot& s : slots) {
                if (s.seq != p.seq || s.acked) continue;
                if (++s.retries > limit_ || !Retry(kErrCheck)) return giveUp(kErrTooMany, "Too many errors");
                if (!sendSlot(s)) return Sent::kFailed;
            }
        }
    }
}

// ---- receiving ----------------------------------------------------------------

bool Kermit::AwaitSendInit(char askType, const std::string& ask) {
    SetStatus("Initializing");
    // Without a request a NAK says a receiver is here: a sender whose first
    // Send-Init went unseen (the terminal took it for the start signal)
    // sends it again at once.
    if (askType ? !SendPacket(askType, 0, ask) : !Nak(0)) return false;
    Accepted();
    for (;;) {
        Packet p;
        Read r;
        if (!ReadWhileReceiving(p, r)) return false;
        if (r == Read::kGood && p.type == 'S') {
            ApplyPeerInit(p.data, false);
            if (!SendPacket('Y', p.seq, OwnInit(), true)) return false;
            negotiated_ = true;
            expect_ = (p.seq + 1) & 63;
            Accepted();
            return true;
        }
        if (r == Read::kGood && p.type == 'E') {
            PeerError(p);
            return false;
        }
        // A server's short answer to a command.
        if (r == Read::kGood && p.type == 'Y' && (askType == 'G' || askType == 'K')) {
            Show(Decode(enc_, p.data) + "\r\n");
            expect_ = -1;
            return true;
        }
        if (r == Read::kGood) continue;  // nothing for a receiver that waits
        if (!Retry(r == Read::kTimeout ? kErrTimeout : kErrCheck)) {
            Fail(kErrTimeout, "Timeout");
            return false;
        }
        if (askType ? !SendPacket(askType, 0, ask) : !Nak(0)) return false;
    }
}

void Kermit::Receive(const std::string& file) {
    if (own_.error) {
        Fail(own_.error, "Protocol error");
        Log(LogEvent::kFailure);
        return;
    }
    if (!c_.request.serverCommand.empty()) {
        if (!ServerCommand()) Log(LogEvent::kFailure);
        return;
    }
    // A named file is asked of a server (GET); else the sender starts.
    if (!AwaitSendInit(file.empty() ? 0 : 'R', kermit::EncodeAll(enc_, file)) || !ReceiveBatch()) {
        if (!logged_) Log(LogEvent::kFailure);
    }
}

bool Kermit::ServerCommand() {
    // The I packet settles the parameters the command's answer travels with.
    Packet reply;
    seq_ = 0;
    SetStatus("Initializing");
    if (Transact('I', 0, OwnInit(), reply, true) != Reply::kAcked) return false;
    ApplyPeerInit(reply.data, true);
    negotiated_ = true;
    const std::string& cmd = c_.request.serverCommand;
    const std::string data = kermit::EncodeAll(enc_, std::string_view(cmd).substr(1));
    if (!AwaitSendInit(cmd[0], data)) return false;
    if (expect_ < 0) return true;  // the answer was short
    return ReceiveBatch();
}

bool Kermit::ReceiveBatch() {
    for (;;) {
        SetStatus("Getting file info");
        Packet p;
        Read r;
        if (!ReadWhileReceiving(p, r)) return false;
        if (r != Read::kGood) {
            if (!Retry(r == Read::kTimeout ? kErrTimeout : kErrCheck)) {
                Fail(kErrTimeout, "Timeout");
                return false;
            }
            if (!Nak(expect_)) return false;
            continue;
        }
        // The answer to a packet before the header was lost.
        if (p.seq != expect_ && std::string_view("FXZDA").find(p.type) != std::string_view::npos) {
            if (!AnswerAgain(p.seq)) return false;
            continue;
        }
        switch (p.type) {
            case 'S':
                // Our answer to the Send-Init was lost.
                ApplyPeerInit(p.data, false);
                if (!SendPacket('Y', p.seq, OwnInit(), true)) return false;
                expect_ = (p.seq + 1) & 63;
                continue;
            case 'F':
            case 'X':
                if (p.type == 'F' && !OpenReceived(Decode(enc_, p.data))) return false;
                if (p.type == 'X') {
                    rec_.fileName = "(screen)";
                    Show(Decode(enc_, p.data) + "\r\n");
                }
                if (!Ack(p.seq)) return false;
                expect_ = (expect_ + 1) & 63;
                Accepted();
                if (!ReceiveData(p.type == 'X')) return false;
                continue;
            case 'B':
                Ack(p.seq);
                SetStatus("Finishing (cleanup)");
                // Wait for the line to drain before the terminal takes it back.
                port_.FlushOutput();
                return true;
            default:
                Fail(kErrUnexpected, "Protocol error");
                SendPacket('E', 0, "Unexpected packet");
                return false;
            case 'E': PeerError(p); return false;
        }
    }
}

bool Kermit::OpenReceived(const std::string& peerName) {
    const TransferRequest& r = c_.request;
    std::string name = r.options.upperCaseNames ? text::AsciiUpper(peerName) : peerName;
    rec_.fileName = name.substr(0, kMaxFileName);
    rec_.fileSize = 0;
    rec_.bytesTransferred = 0;
    rec_.totalErrors = 0;
    logged_ = false;
    peerName_ = name;
    fileInterrupted_ = false;
    lineEnds_ = {};
    // The printer takes a file of that name.
    if (classic_ && text::AsciiUpper(name) == "LPT:" && c_.hooks.print) {
        printing_ = true;
        receivedPath_ = "LPT:";
        Log(LogEvent::kReceiveStart);
        return true;
    }
    FileChoice where;
    if (!r.asName.empty()) {
        const std::string pattern = platform::NormalizeSeparators(r.asName);
        const std::string dir = platform::DirName(pattern);
        const std::string given = c_.request.file.empty() ? name : c_.request.file;
        const std::string mapped =
            ApplyAsPattern(LastComponent(given), LastComponent(name), platform::BaseName(pattern));
        where = pattern.find('/') == std::string::npos ? c_.files.ForPeerName(mapped)
                                                       : c_.files.ForUserPath(platform::JoinPath(dir, LastComponent(mapped)));
        if (LastComponent(mapped).empty() || LastComponent(mapped) == "." || LastComponent(mapped) == "..")
            where = {{}, kErrRefusedName, "not a plain name"};
    } else {
        where = c_.files.ForPeerName(name);
    }
    if (classic_ && !r.replace && !where.path.empty()) where.path = UniqueAmpersandName(where.path);
    if (!where.path.empty()) rec_.fileName = where.path.substr(0, kMaxFileName);
    if (where.path.empty() || !sink_.Open(where.path)) {
        const bool exists = where.error == kErrExists;
        rec_.lastError = where.error ? where.error : kErrNotOpen;
        rec_.status = exists ? "File skipped" : where.problem.empty() ? "File error" : "Refused name: " + where.problem;
        SendPacket('E', 0, exists ? "Not allowed to overwrite existing file" : "Error opening or writing file");
        Log(exists ? LogEvent::kSkip : LogEvent::kFailure);
        logged_ = true;  // logged
        return false;
    }
    receivedPath_ = where.path;
    rec_.lastError = where.error;
    Log(LogEvent::kReceiveStart);
    return true;
}

bool Kermit::WriteDecoded(std::string_view field, bool toScreen) {
    std::string bytes = Decode(enc_, field);
    if (toScreen) {
        Show(bytes);
        return true;
    }
    if (textMode_) bytes = lineEnds_.ToFile(bytes);
    if (printing_) {
        rec_.bytesTransferred += bytes.size();
        if (bytes.empty() || c_.hooks.print(bytes)) return true;
        Fail(kErrShortWrite, "Printer error");
        SendPacket('E', 0, "Error opening or writing file");
        EndReceived(false, false);
        return false;
    }
    int e = sink_.Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // The stop-and-wait form asks what to do; the peer waits meanwhile.
    while (e && classic_ && c_.hooks.askWriteError) {
        const char choice = c_.hooks.askWriteError("Output error; Ignore, Retry, Abort");
        if (choice == 'R') {
            e = sink_.RetryWrite();
        } else if (choice == 'I') {
            sink_.DropUnwritten();
            e = 0;
        } else {
            Nak(expect_);
            break;
        }
    }
    if (e) {
        Fail(e, "File error");
        SendPacket('E', 0, "Error opening or writing file");
        EndReceived(false, false);
        return false;
    }
    rec_.bytesTransferred = sink_.Written();
    return true;
}

bool Kermit::EndReceived(bool ok, bool discard) {
    if (printing_) {
        printing_ = false;
        const std::string rest = lineEnds_.Rest();
        if (ok && !rest.empty()) c_.hooks.print(rest);
        Log(!ok ? LogEvent::kFailure : discard ? LogEvent::kSkip : LogEvent::kSuccess);
        logged_ = true;
        if (ok && !discard) Note("Received " + peerName_ + " as LPT:");
        return true;
    }
    if (!sink_.IsOpen()) return true;
    if (const std::string rest = lineEnds_.Rest(); ok && !discard && !rest.empty()) {
        if (const int e = sink_.Write(reinterpret_cast<const uint8_t*>(rest.data()), rest.size())) {
            Fail(e, "File error");
            sink_.Discard();
            Log(LogEvent::kFailure);
            logged_ = true;
            return false;
        }
    }
    if (!ok || discard) {
        sink_.Discard();
        Log(ok ? LogEvent::kSkip : LogEvent::kFailure);
        logged_ = true;
        return true;
    }
    if (const int e = sink_.Finish(0)) {
        Fail(e, "File error");
        Log(LogEvent::kFailure);
        logged_ = true;
        return false;
    }
    rec_.lastError = kErrEndOfFile;
    Log(LogEvent::kSuccess);
    Note("Received " + peerName_ + " as " + receivedPath_);
    if (c_.hooks.received) c_.hooks.received(receivedPath_);
    return true;
}

// The data of one file in a window: packets ahead of the one expected are
// held (as they travelled) until the gap before them is filled, the gap
// NAKed; the file gets its bytes in order.
bool Kermit::ReceiveData(bool toScreen) {
    SetStatus("Receiving data");
    std::array<std::optional<std::string>, 64> held;
    newest_ = -1;
    auto ahead = [&](int s) { return (s - expect_ + 64) & 63; };
    auto fail = [&](int code, const char* status, const char* tell) {
        Fail(code, status);
        if (tell) SendPacket('E', 0, tell);
        if (!toScreen) EndReceived(false, false);
        return false;
    };
    for (;;) {
        Packet p;
        const Read r = ReadPacket(p, WaitMs());
        if (r == Read::kAborted) {
            Cancelled();
            if (!toScreen) EndReceived(false, false);
            return false;
        }
        if (r == Read::kInterrupted) {
            if (interrupt_ != Interrupt::kQuit) continue;  // the next ACK carries it
            Fail(kErrCancelled, "Cancel requested, aborting");
            if (!toScreen) EndReceived(false, false);
            return false;
        }
        if (r != Read::kGood) {
            if (!Retry(r == Read::kTimeout ? kErrTimeout : kErrCheck))
                return fail(kErrTimeout, "Timeout", "Too many retries");
            if (!Nak(expect_)) return fail(kErrSendRefused, "Protocol error", nullptr);
            continue;
        }
        const int d = ahead(p.seq);
        switch (p.type) {
            case 'D': {
                if (d >= window_) {
                    // An old packet whose ACK was lost is answered again;
                    // one beyond the window is no packet of ours.
                    if (d >= 64 - std::max(window_, 1) && !Ack(p.seq)) return false;
                    continue;
                }
                // A packet beyond the newest one held shows the gap before
                // it: each missing packet is asked for once.
                const int newest = newest_ >= 0 ? ahead(newest_) : -1;
                const bool further = newest < 0 || newest >= window_ || d > newest;
                if (!held[std::size_t(p.seq)]) held[std::size_t(p.seq)] = std::move(p.data);
                for (int g = further ? std::max(newest < window_ ? newest + 1 : 0, 0) : d; g < d; ++g) {
                    const int s = (expect_ + g) & 63;
                    if (!held[std::size_t(s)] && !Nak(s)) return false;
                }
                if (further) newest_ = p.seq;
                // The user's request shapes the answer; the data in hand
                // are written all the same.
                const Interrupt asked = classic_ ? interrupt_ : Interrupt::kNone;
                if (asked == Interrupt::kError) {
                    Nak(p.seq);
                    return fail(kErrCancelled, "Cancel requested, aborting", " Abort while receiving data");
                }
                const char* answer = asked == Interrupt::kSkipFile ? "X" : asked == Interrupt::kCancelBatch ? "Z" : "";
                if (*answer && !fileInterrupted_) {
                    fileInterrupted_ = true;
                    Note("Receiving file " + peerName_ + " as " + receivedPath_ + " Interrupted");
                }
                if (asked == Interrupt::kSkipFile) interrupt_ = Interrupt::kNone;
                if (!Ack(p.seq, answer)) return false;
                while (held[std::size_t(expect_)]) {
                    if (!WriteDecoded(*held[std::size_t(expect_)], toScreen)) return false;
                    held[std::size_t(expect_)].reset();
                    expect_ = (expect_ + 1) & 63;
                }
                Accepted();
                Status();
                continue;
            }
            case 'A': {
                if (d != 0) {
                    if (!Ack(p.seq)) return false;
                    continue;
                }
                // The exact size ('1') or the size in K ('!').
                const std::string a = Decode(enc_, p.data);
                for (std::size_t i = 0; i + 1 < a.size();) {
                    const char tag = a[i];
                    const std::size_t n = std::size_t(std::max(UnChar(uint8_t(a[i + 1])), 0));
                    const std::string value = a.substr(i + 2, n);
                    uint64_t v = 0;
                    bool digits = !value.empty() && value.size() <= 18;
                    for (const char ch : value) {
                        if (ch < '0' || ch > '9') digits = false;
                        else v = v * 10 + uint64_t(ch - '0');
                    }
                    if (digits && tag == '1') rec_.fileSize = v;
                    if (digits && tag == '!' && rec_.fileSize == 0) rec_.fileSize = v * 1024;
                    i += 2 + n;
                }
                if (!Ack(p.seq)) return false;
                expect_ = (expect_ + 1) & 63;
                continue;
            }
            case 'Z': {
                if (d != 0) {
                    if (d >= 64 - window_) {
                        if (!Ack(p.seq)) return false;
                        continue;
                    }
                    // The end came while packets before it are missing.
                    return fail(kErrKermitMissing, "Block error", "Missing data packets");
                }
                const bool discard = !p.data.empty() && Decode(enc_, p.data)[0] == 'D';
                if (!toScreen) {
                    if (discard) {
                        rec_.lastError = kErrCancelled;
                        rec_.status = "File skipped";
                    }
                    if (!EndReceived(true, discard)) {
                        // The file could not be put in place: the sender hears of it.
                        SendPacket('E', 0, "Error opening or writing file");
                        return false;
                    }
                }
                if (!Ack(p.seq)) return false;
                expect_ = (expect_ + 1) & 63;
                Accepted();
                return true;
            }
            case 'F':
            case 'X':
                if (d >= 64 - window_) {
                    if (AnswerAgain(p.seq)) continue;
                    if (!toScreen) EndReceived(false, false);
                    return false;
                }
                return fail(kErrUnexpected, "Protocol error", "Unexpected packet");
            case 'E':
                PeerError(p);
                if (!toScreen) EndReceived(false, false);
                return false;
            default:
                continue;  // nothing a receiver of data needs
        }
    }
}

}  // namespace

// ---- parameters and words -----------------------------------------------------

KermitOwn KermitOwnParameters(const TransferRequest& req) {
    KermitOwn o;
    InitFields& f = o.init;
    if (req.kermitClassic) {
        o.classic = true;
        f.maxl = 94;
        f.time = 60;
        f.npad = 0;
        f.padc = 0;
        f.eol = 13;
        f.qctl = '#';
        f.qbin = req.sevenBitLine ? '&' : 'Y';
        f.chkt = '1';
        f.rept = '~';
        f.capas = kermit::kCapasLong;
        f.window = 0;
        o.longLength = 2048;
        f.longLength = 2048;
        return o;
    }
    const KermitSettings& k = req.options.kermit;
    int maxLength = k.maxLength;
    if (maxLength > kKermitMaxLong) {
        o.error = kErrKermitSettings;
        maxLength = kKermitMaxLong;
    }
    f.maxl = maxLength >= 2 && maxLength <= 94 ? maxLength : 80;
    f.time = 5;
    f.npad = k.padCount;
    f.padc = k.padChar;
    f.eol = k.terminator;
    f.qctl = k.controlPrefix;
    f.qbin = k.highBitPrefix;
    // A switch picks the check for this transfer: methods 1, 3 and 4 mean
    // the one-character sum.
    const uint8_t method = req.kermitCheck ? req.kermitCheck : k.blockCheck;
    f.chkt = method == 2 ? '2' : method == 5 ? '3' : '1';
    f.rept = k.repeatPrefix;
    o.longLength = maxLength >= 95 ? maxLength : 0;
    f.longLength = o.longLength;
    int windows = req.windows > 0 ? req.windows : k.windowing ? k.windows : 0;
    if (windows > kKermitMaxWindows) {
        o.error = kErrKermitSettings;
        windows = kKermitMaxWindows;
    }
    o.windows = windows > 1 ? windows : 1;
    f.capas = kermit::kCapasAttributes | (o.longLength ? kermit::kCapasLong : 0) |
              (o.windows > 1 ? kermit::kCapasWindows : 0);
    f.window = o.windows > 1 ? o.windows : 0;
    return o;
}

std::optional<ServerCommand> ParseServerCommand(std::string_view line) {
    struct Word {
        const char* name;
        char letter;  // 0: a K packet
        int maxArgs;
    };
    // The first entry a word begins wins ("DIR" is DIRECTORY).
    static constexpr Word kWords[] = {
        {"KERMIT", 0, 1},  {"CWD", 'C', 2},      {"DIRECTORY", 'D', 1}, {"ERASE", 'E', 1},   {"DELETE", 'E', 1},
        {"FINISH", 'F', 1}, {"HELP", 'H', 1},    {"LOGIN", 'I', 3},     {"JOURNAL", 'J', 2}, {"COPY", 'K', 2},
        {"LOGOUT", 'L', 1}, {"BYE", 'L', 1},     {"MESSAGE", 'M', 2},   {"PROGRAM", 'P', 2}, {"QUERY", 'Q', 0},
        {"RENAME", 'R', 2}, {"TYPE", 'T', 1},    {"USAGE", 'U', 1},     {"VARIABLE", 'V', 3}, {"WHO", 'W', 2},
    };
    std::size_t i = line.find_first_not_of(' ');
    if (i == std::string_view::npos) return std::nullopt;
    const std::size_t end = std::min(line.find(' ', i), line.size());
    const std::string word = text::AsciiUpper(line.substr(i, end - i));
    std::string_view rest = end < line.size() ? line.substr(end + 1) : std::string_view();
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    if (word == "HOST") return ServerCommand{};
    for (const Word& w : kWords) {
        if (std::string_view(w.name).substr(0, word.size()) != word) continue;
        if (!w.letter) return ServerCommand{'K', std::string(rest)};
        std::vector<std::string> args;
        std::size_t a = 0;
        while (!rest.empty() && a <= rest.size()) {
            const std::size_t semi = std::min(rest.find(';', a), rest.size());
            args.emplace_back(rest.substr(a, semi - a));
            if (semi >= rest.size()) break;
            a = semi + 1;
        }
        if (w.letter == 'V' && args.empty()) args.emplace_back("QUERY");
        ServerCommand c{'G', std::string(1, w.letter)};
        for (std::size_t n = 0; n < args.size() && int(n) < w.maxArgs; ++n) {
            const std::string arg = args[n].substr(0, 94);
            c.data += char(ToChar(int(arg.size())));
            c.data += arg;
        }
        return c;
    }
    return std::nullopt;
}

std::string ApplyAsPattern(std::string_view given, std::string_view name, std::string_view pattern) {
    if (pattern.find_first_of("*?") == std::string_view::npos) return std::string(pattern);
    // What each wildcard of the given matched, in order.
    std::vector<std::string> pieces;
    std::size_t s = 0, n = 0;
    while (s < given.size()) {
        const char ch = given[s];
        if (ch == '?') {
            pieces.emplace_back(n < name.size() ? name.substr(n, 1) : std::string_view());
            ++s, ++n;
        } else if (ch == '*') {
            // The literal text up to the next wildcard must follow.
            const std::size_t next = given.find_first_of("*?", s + 1);
            const std::string_view lit = given.substr(s + 1, next == std::string_view::npos ? given.npos : next - s - 1);
            const std::size_t at = lit.empty() ? (next == std::string_view::npos ? name.size() : n)
                                               : name.find(lit, n);
            if (at == std::string_view::npos) return "temp.dat";
            pieces.emplace_back(name.substr(n, at - n));
            n = at;
            ++s;
        } else {
            ++s, ++n;
        }
        if (pieces.size() > 8) break;
    }
    std::string out;
    std::size_t k = 0;
    for (const char ch : pattern) {
        if (ch == '*' || ch == '?') {
            if (k < pieces.size()) out += pieces[k].substr(0, 20);
            ++k;
        } else {
            out += ch;
        }
    }
    return out;
}

std::string UniqueAmpersandName(const std::string& path) {
    const std::string dir = platform::DirName(path);
    std::string base = platform::BaseName(path);
    const std::size_t dot = base.rfind('.');
    std::string stem = dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
    const std::string ext = dot == std::string::npos || dot == 0 ? "" : base.substr(dot);
    std::string candidate = path;
    while (platform::FileExists(candidate) || platform::DirectoryExists(candidate)) {
        if (stem.size() >= 255) return {};  // no free name: the file is refused
        stem += '&';
        candidate = platform::JoinPath(dir, stem + ext);
    }
    return candidate;
}

std::unique_ptr<Engine> MakeKermitEngine(EngineContext& ctx) { return std::make_unique<Kermit>(ctx); }

}  // namespace qw::transfer
