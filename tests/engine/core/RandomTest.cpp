/*
 * Checks that equal seeds give equal draws and that Range includes its low end but not its high
 * end.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/core/Random.h"

TEST(Random, SameSeedSameSequenceAndRangeIsHalfOpen) {
    engine::Random a(7), b(7);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = a.Range(0, 25);
        EXPECT_EQ(v, b.Range(0, 25));
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 25);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 25u);
    // An empty range gives its low bound.
    EXPECT_EQ(a.Range(3, 3), 3);
}
