#include "keyboard/type_ahead_ring.h"

#include <gtest/gtest.h>

#include <vector>

namespace qw::keyboard {
namespace {

std::vector<uint16_t> Drain(TypeAheadRing& ring) {
    std::vector<uint16_t> out;
    while (auto c = RingTake(ring)) out.push_back(*c);
    return out;
}

TEST(TypeAheadRing, CharacterAndExtendedKeysComeBackInOrder) {
    TypeAheadRing ring;
    EXPECT_TRUE(RingEmpty(ring));
    EXPECT_FALSE(RingTake(ring).has_value());
    const std::vector<uint16_t> codes = {'a', 328, 13, 256, 259, 255, 506, 1};
    for (uint16_t c : codes) ASSERT_TRUE(RingPut(ring, c)) << c;
    // Extended keys take two bytes: 0x00 and code - 256.
    EXPECT_EQ(RingUsed(ring), 12u);
    EXPECT_EQ(ring.bytes[1], 0);
    EXPECT_EQ(ring.bytes[2], 328 - 256);
    EXPECT_EQ(RingPeek(ring), uint16_t{'a'});
    EXPECT_EQ(Drain(ring), codes);
    EXPECT_TRUE(RingEmpty(ring));
}

TEST(TypeAheadRing, HoldsAtMost127BytesAndNeverHalfAnExtendedKey) {
    TypeAheadRing ring;
    for (int i = 0; i < 126; ++i) ASSERT_TRUE(RingPut(ring, 'x'));
    EXPECT_EQ(RingFree(ring), 1u);
    EXPECT_FALSE(RingPut(ring, 315));  // needs two bytes
    EXPECT_EQ(RingUsed(ring), 126u);
    EXPECT_TRUE(RingPut(ring, 'y'));
    EXPECT_FALSE(RingPut(ring, 'z'));  // full: write + 1 would equal read
    auto all = Drain(ring);
    ASSERT_EQ(all.size(), 127u);
    EXPECT_EQ(all.back(), 'y');
}

TEST(TypeAheadRing, WrapsAroundTheEndOfTheBuffer) {
    TypeAheadRing ring;
    for (int round = 0; round < 300; ++round) {
        ASSERT_TRUE(RingPut(ring, 'a'));
        ASSERT_TRUE(RingPut(ring, 400));  // straddles index 127 -> 0 on some rounds
        EXPECT_EQ(RingTake(ring), uint16_t{'a'});
        EXPECT_EQ(RingTake(ring), uint16_t{400});
        EXPECT_TRUE(RingEmpty(ring));
        EXPECT_LT(ring.read, 128u);
        EXPECT_LT(ring.write, 128u);
    }
}

TEST(TypeAheadRing, RejectsCodesItCannotCarry) {
    TypeAheadRing ring;
    EXPECT_FALSE(RingPut(ring, 0));
    EXPECT_FALSE(RingPut(ring, 512));
    EXPECT_TRUE(RingPut(ring, kHighestRingCode));
    EXPECT_EQ(RingTake(ring), kHighestRingCode);
}

TEST(TypeAheadRing, ClearEmptiesIt) {
    TypeAheadRing ring;
    RingPut(ring, 'q');
    RingPut(ring, 315);
    RingClear(ring);
    EXPECT_TRUE(RingEmpty(ring));
    EXPECT_FALSE(RingPeek(ring).has_value());
}

}  // namespace
}  // namespace qw::keyboard
