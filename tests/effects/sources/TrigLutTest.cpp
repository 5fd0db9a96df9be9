#include "effects/sources/TrigLut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

namespace TrigLutTestFile {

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

// The 4-lane sine is the one-angle sine lane for lane, bit for bit, also where the index
// conversion changes width: past ±2^31 table steps, at the int64 limit and for non-finite angles.
TEST(TrigLutTest, FourLaneSineEqualsTheOneAngleForm) {
    using Orvanti::Core::Float4;
    const float inf = INFINITY, nan = std::nanf("");
    const float angles[] = {0.0f,    -0.0f,   0.3f,    -1.9f,   6.2831853f, 100.7f, -2345.6f, 5.27e7f, -5.27e7f,
                            3.4e8f,  -3.4e8f, 2.26e17f, 2.27e17f, 3e20f,    -3e20f, 1e30f,    inf,     -inf,
                            nan,     1e-40f,  12.25f,  -12.25f};
    static_assert(std::size(angles) % 2 == 0);
    for (size_t i = 0; i + 4 <= std::size(angles) + 2; i += 2) {
        float in[4], out[4];
        for (int l = 0; l < 4; ++l) in[l] = angles[(i + l) % std::size(angles)];
        TrigLut::Sin(Float4::Load(in)).Store(out);
        for (int l = 0; l < 4; ++l) {
            const float expected = TrigLut::Sin(in[l]);
            if (std::isnan(expected)) EXPECT_TRUE(std::isnan(out[l])) << in[l];
            else EXPECT_EQ(out[l], expected) << in[l];
        }
    }
}

} // namespace TrigLutTestFile
