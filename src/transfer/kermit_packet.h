#pragma once
// The Kermit packet layer: the printable encodings of numbers, the three
// block checks, building a packet (with the extended header for long ones),
// reading packets a byte at a time, the prefix and repeat encoding of data,
// and the Send-Init parameters both sides exchange.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qw::transfer::kermit {

inline constexpr uint8_t kMark = 1;  // SOH
// The longest data field read: 2048 characters and the longest check.
inline constexpr std::size_t kMaxPacketData = 2048 + 3;

inline uint8_t ToChar(int x) { return uint8_t(x + 32); }
inline int UnChar(uint8_t c) { return int(c) - 32; }
inline uint8_t Ctl(uint8_t c) { return uint8_t(c ^ 64); }
// A character that may serve as a prefix (8th-bit or repeat).
inline bool ValidPrefix(uint8_t c) { return (c >= 33 && c <= 62) || (c >= 96 && c <= 126); }

// The Kermit CRC-CCITT: reflected polynomial 0x8408, start 0.
uint16_t Crc(std::string_view bytes, uint16_t crc = 0);
// The check characters of `type` (1, 2 or 3) over `covered`.
std::string BlockCheck(int type, std::string_view covered);

struct Packet {
    int seq = 0;
    char type = 0;
    std::string data;  // as it travelled (still encoded)
};

// MARK, LEN, SEQ, TYPE, [LENX1 LENX2 HCHECK], data, check, EOL. The header
// is extended whenever the short LEN (data + check + 2) would pass 94.
std::string BuildPacket(char type, int seq, std::string_view data, int checkType, uint8_t eol);

// Reads packets from the line a byte at a time, keeping its place between
// calls. Anything before a MARK is skipped; a MARK anywhere starts over.
class PacketReader {
public:
    enum Result : uint8_t { kMore, kPacket, kBad };
    // `checkType` is asked for when the header is known: the check the
    // packet of that type carries.
    template <class CheckFor>
    Result Feed(uint8_t c, CheckFor&& checkFor) {
        if (stripParity) c &= 0x7F;
        if (c == kMark) {
            Start();
            return kMore;
        }
        return Step(c, [&](char type) { return checkFor(type); });
    }
    void Reset() { state_ = kHunt; }
    bool InPacket() const { return state_ != kHunt; }
    const Packet& Got() const { return packet_; }
    // The line adds parity: only 7 bits of each character count.
    bool stripParity = false;

private:
    enum State : uint8_t { kHunt, kLen, kSeq, kType, kLenX1, kLenX2, kHCheck, kData, kCheck };
    void Start();
    template <class F>
    Result Step(uint8_t c, F&& checkFor);
    Result HeaderDone(int checkType);
    Result Finish();
    State state_ = kHunt;
    Packet packet_;
    std::string covered_;  // LEN to the end of the data, as sent
    std::string check_;
    int len_ = 0;
    int checkType_ = 1;
    std::size_t dataLen_ = 0;
};

template <class F>
PacketReader::Result PacketReader::Step(uint8_t c, F&& checkFor) {
    switch (state_) {
        case kHunt: return kMore;
        case kLen:
            if (c < 32) return state_ = kHunt, kBad;
            covered_ += char(c);
            len_ = UnChar(c);
            state_ = kSeq;
            return kMore;
        case kSeq:
            if (c < 32 || UnChar(c) > 63) return state_ = kHunt, kBad;
            covered_ += char(c);
            packet_.seq = UnChar(c);
            state_ = kType;
            return kMore;
        case kType:
            covered_ += char(c);
            packet_.type = char(c);
            if (len_ == 0) {
                state_ = kLenX1;
                return kMore;
            }
            return HeaderDone(checkFor(packet_.type));
        case kLenX1:
        case kLenX2:
            if (c < 32) return state_ = kHunt, kBad;
            covered_ += char(c);
            state_ = state_ == kLenX1 ? kLenX2 : kHCheck;
            return kMore;
        case kHCheck: {
            if (BlockCheck(1, covered_)[0] != char(c)) return state_ = kHunt, kBad;
            covered_ += char(c);
            // Counted like the short LEN: data, check and the two of SEQ and TYPE.
            len_ = UnChar(uint8_t(covered_[3])) * 95 + UnChar(uint8_t(covered_[4])) + 2;
            return HeaderDone(checkFor(packet_.type));
        }
        case kData:
            covered_ += char(c);
            packet_.data += char(c);
            if (packet_.data.size() == dataLen_) state_ = kCheck;
            return kMore;
        case kCheck:
            check_ += char(c);
            return check_.size() == std::size_t(checkType_) ? Finish() : kMore;
    }
    return kMore;
}

// What a side announces in its Send-Init (and takes from the peer's).
struct InitFields {
    int maxl = 80;
    int time = 5;
    int npad = 0;
    uint8_t padc = 0;
    uint8_t eol = 13;
    uint8_t qctl = '#';
    uint8_t qbin = ' ';  // 'Y' willing, 'N' refusing, or the prefix
    uint8_t chkt = '1';
    uint8_t rept = ' ';
    int capas = 0;
    int window = 0;
    int longLength = 0;  // MAXLX1 * 95 + MAXLX2; 0 when not given
    int fieldCount = 0;  // how many fields the peer sent (parsing)
};

inline constexpr int kCapasLong = 2, kCapasWindows = 4, kCapasAttributes = 8;

// The 13 fields of a Send-Init. `padcAsCtl` sends PADC as ctl() rather
// than tochar().
std::string BuildInit(const InitFields& f, bool padcAsCtl);
// The peer's fields; the ones it leaves out keep the values of `defaults`.
// PADC is read as the protocol sends it, ctl() of the character.
InitFields ParseInit(std::string_view data, const InitFields& defaults);

// The prefixes in effect for data.
struct Encoding {
    uint8_t qctl = '#';
    uint8_t qbin = 0;  // 0: no 8th-bit prefixing
    uint8_t rept = 0;  // 0: no repeat counts
    int repeatMin = 5;  // shortest run sent as a repeat count
    int repeatMax = 94;
};

// Encodes `data` into `out` while it fits in `room` characters; returns how
// many bytes of `data` were taken. A run is counted only inside `data`.
std::size_t Encode(const Encoding& e, std::string_view data, std::size_t room, std::string& out);
std::string EncodeAll(const Encoding& e, std::string_view data);
// Decodes a data field; a prefix at its very end is dropped.
std::string Decode(const Encoding& e, std::string_view field);

}  // namespace qw::transfer::kermit
