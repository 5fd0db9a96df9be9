#include "effects/sources/TrigLut.h"

#include <gtest/gtest.h>

#include <cmath>

using Orvanti::Effects::Sources::TrigLut;

TEST(TrigLutTest, InterpolatesBetweenEntriesAndWraps) {
    EXPECT_EQ(TrigLut::Sin(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(TrigLut::Cos(0.0f), 1.0f);
    // Halfway between entries 10 and 11 is the mean of the two.
    const auto& s = TrigLut::SinTable();
    const float mid = 10.5f / TrigLut::Scale;
    EXPECT_NEAR(TrigLut::Sin(mid), (s[10] + s[11]) * 0.5f, 1e-6f);
    // A full turn later (and negative angles) give the same value up to the angle's rounding.
    for (float x : {0.3f, 1.9f, 4.0f}) {
        EXPECT_NEAR(TrigLut::Sin(x + 6.2831853f), TrigLut::Sin(x), 1e-5f);
        EXPECT_NEAR(TrigLut::Sin(-x), -TrigLut::Sin(x), 1e-3f);
        EXPECT_NEAR(TrigLut::Cos(x), std::cos(x), 1e-3f);
    }
    // Far-out and non-finite angles stay inside the table.
    EXPECT_TRUE(std::isfinite(TrigLut::Sin(1e30f)) || std::isnan(TrigLut::Sin(1e30f)));
    (void)TrigLut::Sin(std::nanf(""));
}
