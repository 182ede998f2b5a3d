#include "platform/clock.h"

#include <time.h>

namespace qw::platform {
namespace {

class PosixClock final : public Clock {
public:
    uint64_t MonotonicMillis() override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
    }
    void SleepMillis(unsigned ms) override {
        timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
        while (nanosleep(&ts, &ts) != 0) {
        }
    }
};

}  // namespace

Clock& SystemClock() {
    static PosixClock clock;
    return clock;
}

}  // namespace qw::platform
