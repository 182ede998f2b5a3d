#pragma once
// The type-ahead ring: keystrokes waiting to be handled by the transmit step.
//
// 128 bytes with separate read and write indexes taken modulo 128 (mask
// 0x7F); equal indexes mean empty, so at most 127 bytes are held. A key code
// below 256 (a character key, or one byte of a UTF-8 or double-byte
// character) is stored as that byte; an extended key (256 or more) as the
// byte 0x00 followed by (code - 256). Taking from the ring yields the same
// codes back. An extended key is written as both bytes or not at all, so a
// reader never sees half of one.
//
// Written by the key pump (window key events, wheel keys, keys put back by
// the system keys), read by the main loop's transmit step and by the prompt
// reader. Fixed size, no allocation; one thread.
#include <cstdint>
#include <optional>

namespace qw::keyboard {

struct TypeAheadRing {
    static constexpr unsigned kSize = 128;
    static constexpr unsigned kMask = 0x7F;
    uint8_t bytes[kSize] = {};
    unsigned read = 0;   // index of the next byte to take (0-127)
    unsigned write = 0;  // index of the next byte to store (0-127)
};

// Highest code the ring can carry: 0x00 followed by 255.
constexpr uint16_t kHighestRingCode = 256 + 255;

bool RingEmpty(const TypeAheadRing& ring);
// Bytes stored (0-127).
unsigned RingUsed(const TypeAheadRing& ring);
// Bytes that can still be stored (127 - used).
unsigned RingFree(const TypeAheadRing& ring);

// Stores a key code. Fails (and stores nothing) when the ring has no room for
// all of its bytes, or when the code is 0 or above kHighestRingCode.
bool RingPut(TypeAheadRing& ring, uint16_t code);

// Takes the next key code; nullopt when the ring is empty. A lone 0x00 at the
// end (impossible through RingPut) is taken as the NUL key, 256.
std::optional<uint16_t> RingTake(TypeAheadRing& ring);

// The next key code without taking it.
std::optional<uint16_t> RingPeek(const TypeAheadRing& ring);

// Empties the ring (Interrupt, Send Break, a fresh run).
void RingClear(TypeAheadRing& ring);

}  // namespace qw::keyboard
