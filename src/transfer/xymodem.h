#pragma once
// The XMODEM and YMODEM engine (protocol codes 3 to 8): 128- and 1024-byte
// blocks with their number and its complement, an arithmetic checksum or
// CRC-16, YMODEM's block 0 with name, size and time, and the streaming G
// variants.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "transfer/engine.h"

namespace qw::transfer {

// CRC-16 of XMODEM (polynomial 0x1021, start 0, no reflection).
uint16_t Crc16(const uint8_t* data, std::size_t n, uint16_t crc = 0);
uint8_t Checksum8(const uint8_t* data, std::size_t n);

// YMODEM's block 0: name, NUL, size, and the time as 12 octal digits.
std::string YmodemHeader(std::string_view name, uint64_t size, uint64_t mtime);
struct YmodemFileInfo {
    std::string name;
    bool sizeKnown = false;
    uint64_t size = 0;
    uint64_t mtime = 0;
};
YmodemFileInfo ParseYmodemHeader(const uint8_t* data, std::size_t n);

std::unique_ptr<Engine> MakeXyModemEngine(EngineContext& ctx);

}  // namespace qw::transfer
