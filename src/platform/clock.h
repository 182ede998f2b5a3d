#pragma once
#include <cstdint>

namespace qw::platform {

// The one source of time. Everything above the platform layer asks this,
// so tests can run a manual clock and step across the tick-clock wrap.
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds from an arbitrary start; never goes backwards.
    virtual uint64_t MonotonicMillis() = 0;
    // Blocks the caller; used only by nested loops that wait a little.
    virtual void SleepMillis(unsigned ms) = 0;
};

Clock& SystemClock();

}  // namespace qw::platform
