#include "core/tick_clock.h"

namespace qw::core {

uint32_t TickOf(uint64_t millis) {
    uint32_t t = uint32_t((millis & 0x7FFFFFFFu) / kMillisPerTick);
    return t % kTicksPerDay;
}

uint32_t TickClock::Now() const { return TickOf(Millis()); }

uint64_t TickClock::NextTickAt() const {
    const uint64_t now = Millis();
    return now - (now & 0x7FFFFFFFu) % kMillisPerTick + kMillisPerTick;
}

Deadline TickClock::After(uint64_t ticks) const {
    uint64_t now = Millis();
    Deadline d;
    d.tick = uint32_t((uint64_t(TickOf(now)) + ticks) % kTicksPerDay);
    d.atMillis = now + ticks * kMillisPerTick;
    d.armed = true;
    return d;
}

}  // namespace qw::core
