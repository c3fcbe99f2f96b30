/*
 * Pins the generator's output for seed 1 and checks that reseeding with the same value replays 64
 * draws, each from 0 to RT_RAND_MAX inclusive.
 */
#include "dunmoss/runtime/rt_random.h"

#include <gtest/gtest.h>

namespace {

TEST(RtRandom, FromStateOneGivesTheKnownSequence) {
    rt_srand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    for (int value : expected) EXPECT_EQ(rt_rand(), value);
}

TEST(RtRandom, ReseedingRepeatsAndValuesStayInRange) {
    rt_srand(0xDEADBEEF);
    int first[64];
    for (int& v : first) {
        v = rt_rand();
        EXPECT_GE(v, 0);
        EXPECT_LE(v, RT_RAND_MAX);
    }
    rt_srand(0xDEADBEEF);
    for (int v : first) EXPECT_EQ(rt_rand(), v);
}

}  // namespace
