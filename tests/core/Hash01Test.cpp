/*
 * Checks Hash01 bit for bit against a 64-bit reference masked to 32 bits after each step, over
 * every pair of eight indices and seeds, the int32 extremes among them, and checks that each
 * result lies in [0, 1).
 */
#include "core/Hash01.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace Hash01TestFile {

using Orvanti::Core::Hash01;

namespace {
// Slow reference in 64-bit arithmetic reduced mod 2^32 at every step.
float Reference(int64_t index, int64_t seed) {
    const uint64_t m = 0xFFFFFFFFull;
    uint64_t h = ((static_cast<uint64_t>(index) * 73856093ull) & m) ^ ((static_cast<uint64_t>(seed) * 19349663ull) & m);
    h ^= h >> 13;
    h = (h * 2246822507ull) & m;
    h ^= h >> 16;
    // The low 24 bits over 2^24 fit a float exactly and stay below 1.
    return static_cast<float>(h & 0xFFFFFF) / 16777216.0f;
}
} // namespace

TEST(Hash01Test, MatchesWrappingReferenceAndStaysBelowOne) {
    const int32_t values[] = {0, 1, 2, 977, -1, 123456, INT32_MAX, INT32_MIN};
    for (int32_t i : values)
        for (int32_t s : values) {
            const float h = Hash01(i, s);
            EXPECT_EQ(h, Reference(i, s)) << i << "," << s;
            EXPECT_GE(h, 0.0f);
            EXPECT_LT(h, 1.0f);
        }
    // Index 0 with seed 0 leaves every step at zero.
    EXPECT_EQ(Hash01(0, 0), 0.0f);
}

} // namespace Hash01TestFile
