#pragma once
#include <cstddef>
#include <cstdint>

namespace qw::platform {

// Fills `out` from the system's cryptographic random source. False when the
// source cannot deliver; there is no weaker fallback.
bool SystemRandomBytes(uint8_t* out, std::size_t n);

}  // namespace qw::platform
