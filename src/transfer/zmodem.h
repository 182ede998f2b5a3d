#pragma once
// The ZMODEM engine (protocol code 9): hex and binary headers, ZDLE
// escaping, CRC-16 and CRC-32, data subpackets with their four frame ends,
// streaming with an optional window, repositioning after errors, crash
// recovery and the receiver's file management. The frame coding is public
// so that a test's peer speaks the same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "transfer/engine.h"

namespace qw::transfer {

// CRC-32 as ZMODEM and Ethernet use it (reflected 0xEDB88320, start and end
// complemented); `crc` continues an earlier result.
uint32_t Crc32(const uint8_t* data, std::size_t n, uint32_t crc = 0);

namespace zm {

enum FrameType : uint8_t {
    ZRQINIT = 0, ZRINIT = 1, ZSINIT = 2, ZACK = 3, ZFILE = 4, ZSKIP = 5, ZNAK = 6, ZABORT = 7, ZFIN = 8,
    ZRPOS = 9, ZDATA = 10, ZEOF = 11, ZFERR = 12, ZCRC = 13, ZCHALLENGE = 14, ZCOMPL = 15, ZCAN = 16,
    ZFREECNT = 17, ZCOMMAND = 18, ZSTDERR = 19,
};
inline constexpr uint8_t ZPAD = '*', ZDLE = 0x18, ZBIN = 'A', ZHEX = 'B', ZBIN32 = 'C';
// Frame ends of a data subpacket.
inline constexpr uint8_t ZCRCE = 'h', ZCRCG = 'i', ZCRCQ = 'j', ZCRCW = 'k';
// ZRINIT's capability bits (ZF0).
inline constexpr uint8_t CANFDX = 0x01, CANOVIO = 0x02, CANBRK = 0x04, CANFC32 = 0x20, ESCCTL = 0x40;
// ZFILE's conversion option (ZF0) and the management option's skip bit (ZF1).
inline constexpr uint8_t ZCBIN = 1, ZCNL = 2, ZCRESUM = 3, ZMSKNOLOC = 0x80;

// A header: its type and four bytes, ZP0..ZP3 (ZF3..ZF0 for flags).
struct Header {
    uint8_t type = 0;
    uint8_t b[4] = {};
    uint32_t Pos() const { return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24; }
    uint8_t F0() const { return b[3]; }
    uint8_t F1() const { return b[2]; }
    uint8_t F2() const { return b[1]; }
    static Header At(uint8_t type, uint32_t pos) {
        return {type, {uint8_t(pos), uint8_t(pos >> 8), uint8_t(pos >> 16), uint8_t(pos >> 24)}};
    }
    static Header Flags(uint8_t type, uint8_t f0, uint8_t f1 = 0, uint8_t f2 = 0, uint8_t f3 = 0) {
        return {type, {f3, f2, f1, f0}};
    }
};

// Bytes as they go on the line: ZDLE, DLE, XON, XOFF (either parity), CR
// after "@", and with `escapeAll` every control character, go as ZDLE and
// the byte with bit 6 flipped. `last` is the byte sent before, for the
// "@" CR rule, and is updated.
void Escape(const uint8_t* data, std::size_t n, bool escapeAll, uint8_t& last, std::string& out);
std::string HexHeader(const Header& h);
std::string BinaryHeader(const Header& h, bool crc32, bool escapeAll = false);
std::string DataSubpacket(const uint8_t* data, std::size_t n, uint8_t frameEnd, bool crc32, bool escapeAll = false);

// What a read gives besides a byte.
enum ReadResult : int {
    kTimeout = -1,
    kAborted = -2,
    kPeerCancelled = -3,  // five CANs in a row
    kBadFrame = -4,       // a bad escape, CRC or hex digit
    kTooLong = -5,
    kGarbage = -6,        // no header in what came
};
// A frame end read from the line: 0x100 with the end's letter.
inline constexpr int kFrameEnd = 0x100;

// Reads frames off a port.
class Reader {
public:
    explicit Reader(TransferPort& port) : port_(port) {}
    // The next header within `waitMs` of silence: its type, or a ReadResult.
    // `crc32` tells how the last binary header came. With `padSeen` the
    // first ZPAD was already taken.
    int ReadHeader(Header& h, int waitMs, bool padSeen = false);
    // A data subpacket of at most `max` bytes: its frame end, or a ReadResult.
    int ReadData(std::string& data, std::size_t max, bool crc32, int waitMs);
    bool lastCrc32 = false;
    // How many bytes that start no header a scan passes before it gives up.
    std::size_t garbageLimit = 2400;

private:
    int Raw(int waitMs);
    int Decoded(int waitMs);
    int HexByte(int waitMs);
    int DecodedBytes(uint8_t* out, int n, int waitMs);
    int ReadCheck(const uint8_t* d, std::size_t n, int end, bool crc32, int waitMs);
    TransferPort& port_;
    int cans_ = 0;
};

}  // namespace zm

// The file information of ZFILE: name, NUL, size, blank, modification time
// in 12 octal digits.
std::string ZmodemFileInfo(std::string_view name, uint64_t size, uint64_t mtime);

std::unique_ptr<Engine> MakeZmodemEngine(EngineContext& ctx);

}  // namespace qw::transfer
