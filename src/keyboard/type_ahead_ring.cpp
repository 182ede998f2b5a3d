#include "keyboard/type_ahead_ring.h"

namespace qw::keyboard {

bool RingEmpty(const TypeAheadRing& ring) {
    return (ring.read & TypeAheadRing::kMask) == (ring.write & TypeAheadRing::kMask);
}

unsigned RingUsed(const TypeAheadRing& ring) {
    return (ring.write - ring.read) & TypeAheadRing::kMask;
}

unsigned RingFree(const TypeAheadRing& ring) {
    return TypeAheadRing::kMask - RingUsed(ring);
}

static void PutByte(TypeAheadRing& ring, uint8_t b) {
    ring.bytes[ring.write & TypeAheadRing::kMask] = b;
    ring.write = (ring.write + 1) & TypeAheadRing::kMask;
}

bool RingPut(TypeAheadRing& ring, uint16_t code) {
    if (code == 0 || code > kHighestRingCode) return false;
    const unsigned need = code < 256 ? 1 : 2;
    if (RingFree(ring) < need) return false;
    if (code < 256) {
        PutByte(ring, static_cast<uint8_t>(code));
    } else {
        PutByte(ring, 0);
        PutByte(ring, static_cast<uint8_t>(code - 256));
    }
    return true;
}

std::optional<uint16_t> RingPeek(const TypeAheadRing& ring) {
    if (RingEmpty(ring)) return std::nullopt;
    const unsigned r = ring.read & TypeAheadRing::kMask;
    const uint8_t b = ring.bytes[r];
    if (b != 0) return b;
    if (RingUsed(ring) < 2) return uint16_t{256};
    return static_cast<uint16_t>(256 + ring.bytes[(r + 1) & TypeAheadRing::kMask]);
}

std::optional<uint16_t> RingTake(TypeAheadRing& ring) {
    auto code = RingPeek(ring);
    if (!code) return code;
    const unsigned n = (*code < 256 || RingUsed(ring) < 2) ? 1 : 2;
    ring.read = (ring.read + n) & TypeAheadRing::kMask;
    return code;
}

void RingClear(TypeAheadRing& ring) {
    ring.read = ring.write = 0;
}

}  // namespace qw::keyboard
