#pragma once
#include <cstdint>

#include "platform/clock.h"

namespace qw::core {

// The 18.2 Hz day clock that hosts and settings speak in. Tick values are
// what the status line, the settings and the host see; every deadline also
// carries the 64-bit millisecond time it stands for, so a deadline that
// crosses midnight, or lies a whole day ahead, neither fires early nor never.
inline constexpr uint32_t kTicksPerDay = 1573040;
inline constexpr uint32_t kMillisPerTick = 55;

struct Deadline {
    uint32_t tick = 0;       // (now + n) mod kTicksPerDay, as the host sees it
    uint64_t atMillis = 0;   // monotonic time at which it passes
    bool armed = false;
};

class TickClock {
public:
    explicit TickClock(platform::Clock& clock) : clock_(&clock) {}

    // The day tick: (millisecond counter with its top bit cleared) / 55,
    // reduced below one day.
    uint32_t Now() const;
    uint64_t Millis() const { return clock_->MonotonicMillis(); }
    // The millisecond time at which the day tick next moves on.
    uint64_t NextTickAt() const;

    // A deadline n ticks from now (n may be a day or more).
    Deadline After(uint64_t ticks) const;
    Deadline AfterSeconds(uint64_t seconds) const { return After(seconds * 18); }
    Deadline AfterTenths(uint64_t tenths) const { return After(tenths * 18 / 10); }
    // True once the deadline has passed; an unarmed deadline never passes.
    bool Passed(const Deadline& d) const { return d.armed && Millis() > d.atMillis; }

    platform::Clock& Clock() const { return *clock_; }

private:
    platform::Clock* clock_;
};

// The day tick for a millisecond counter value.
uint32_t TickOf(uint64_t millis);

}  // namespace qw::core
