#pragma once
#include <cstddef>
#include <cstdint>

namespace qw::platform {

// Fills `buf` with `n` bytes from the operating system's cryptographic
// random source. Returns false when the source cannot deliver them; callers
// must then refuse to go on rather than fall back to anything guessable.
bool SystemEntropy(uint8_t* buf, size_t n);

}  // namespace qw::platform
