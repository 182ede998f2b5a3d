#include "core/tick_clock.h"

namespace qw::core {

uint32_t TickOf(uint64_t millis) {
    uint32_t t = uint32_t((millis & 0x7FFFFFFFu) / kMillisPerTick);
    return t % kTicksPerDay;
}

uint32_t TickClock::Now() const { return TickOf(Millis()); }

Deadline TickClock::After(uint64_t ticks) const {
    uint64_t now = Millis();
    Deadline d;
    d.tick = uint32_t((uint64_t(TickOf(now)) + ticks) % kTicksPerDay);
    d.atMillis = now + ticks * kMillisPerTick;
    d.armed = true;
    return d;
}

}  // namespace qw::core
