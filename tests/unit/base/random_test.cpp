/*
 * Pins the generator's output: the first five values after a reset, the same start from seed 1,
 * and equal runs from equal seeds.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/Random.h"

namespace {

using namespace zorvad;

std::vector<int> draw(int n) {
    std::vector<int> values;
    for (int i = 0; i < n; ++i) values.push_back(nextRandom());
    return values;
}

TEST(RandomTest, SequenceOfTheClassicGenerator) {
    resetRandom();
    EXPECT_EQ(draw(5), (std::vector<int>{16838, 5758, 10113, 17515, 31051}));
    seedRandom(1);
    EXPECT_EQ(draw(2), (std::vector<int>{16838, 5758}));
    seedRandom(0x3FFF);
    std::vector<int> a = draw(1000);
    seedRandom(0x3FFF);
    EXPECT_EQ(draw(1000), a);
    for (int v : a) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 32767);
    }
    // The generator's state outlives the test, so later tests get a fresh start.
    resetRandom();
}

}  // namespace
