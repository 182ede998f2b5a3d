#include <gtest/gtest.h>

#include "core/tick_clock.h"
#include "platform/headless/headless_services.h"

using namespace qw::core;
using qw::platform::ManualClock;

TEST(TickClock, DayTickFromMilliseconds) {
    EXPECT_EQ(TickOf(0), 0u);
    EXPECT_EQ(TickOf(55 * 100), 100u);
    EXPECT_EQ(TickOf(uint64_t(kTicksPerDay) * 55 + 55), 1u);
    EXPECT_EQ(TickOf(0x80000000ull + 55), 1u);  // the counter's top bit is cleared
}

TEST(TickClock, DeadlinesNeverExpireEarlyOrNever) {
    struct Case {
        uint64_t startMillis;
        uint64_t ticks;
    } cases[] = {
        {1000, 18},                                       // a second
        {uint64_t(kTicksPerDay - 5) * 55, 20},            // crosses midnight
        {uint64_t(kTicksPerDay - 1) * 55, kTicksPerDay},  // a whole day
        {0x7FFFFFFFull - 100, 10},                        // the counter's wrap
        {uint64_t(786431) * 55, 100},                     // the old rule's boundary
    };
    for (const auto& c : cases) {
        ManualClock clock(c.startMillis);
        TickClock tc(clock);
        Deadline d = tc.After(c.ticks);
        EXPECT_EQ(d.tick, (TickOf(c.startMillis) + c.ticks) % kTicksPerDay);
        clock.now = c.startMillis + c.ticks * 55;
        EXPECT_FALSE(tc.Passed(d)) << c.startMillis;
        clock.now += 1;
        EXPECT_TRUE(tc.Passed(d)) << c.startMillis;
    }
    ManualClock clock(0);
    TickClock tc(clock);
    EXPECT_FALSE(tc.Passed(Deadline{}));
    EXPECT_EQ(tc.AfterSeconds(2).atMillis, 36u * 55);
    EXPECT_EQ(tc.AfterTenths(5).atMillis, 9u * 55);
}
