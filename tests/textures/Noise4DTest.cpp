#include "textures/Noise4D.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Noise4DTestFile {

using Orvanti::Core::Textures::Noise4D;

TEST(Noise4DTest, HashValuesNeedSignCopyingShifts) {
    struct Case {
        int x, y, z, w, seed;
        float expected;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0.0f},
        {0, 0, 0, 0, 1, 0.95234072f},
        {-1, 0, 0, 0, 0, 0.15994620f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Noise4D::Hash(c.x, c.y, c.z, c.w, c.seed), c.expected, 1e-7f) << c.x << " seed " << c.seed;
}

TEST(Noise4DTest, ValueNoiseAtLatticePointsIsTheHash) {
    for (int x : {-3, 0, 5})
        for (int w : {-1, 2}) {
            const float expected = Noise4D::Hash(x, 1, -2, w, 9);
            EXPECT_EQ(Noise4D::ValueNoise(float(x), 1.0f, -2.0f, float(w), 9), expected);
        }
}

TEST(Noise4DTest, ValueNoiseBlendsSmoothlyBetweenCorners) {
    // Halfway along x only the two x corners matter, each with weight Smooth(0.5) = 0.5.
    const float a = Noise4D::Hash(2, 3, 4, 5, 7), b = Noise4D::Hash(3, 3, 4, 5, 7);
    EXPECT_NEAR(Noise4D::ValueNoise(2.5f, 3.0f, 4.0f, 5.0f, 7), (a + b) * 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ(Noise4D::Smooth(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(Noise4D::Smooth(1.0f), 1.0f);
}

TEST(Noise4DTest, FbmNormalisesAndCapsOctaves) {
    // One octave is the value noise itself.
    EXPECT_FLOAT_EQ(Noise4D::Fbm(0.3f, 1.7f, -2.2f, 0.9f, 1, 4), Noise4D::ValueNoise(0.3f, 1.7f, -2.2f, 0.9f, 4));
    // Two octaves: weights 0.5 and 0.25 over their sum, second octave at doubled coordinates, seed + 17.
    const float n0 = Noise4D::ValueNoise(0.3f, 1.7f, -2.2f, 0.9f, 4);
    const float n1 = Noise4D::ValueNoise(0.6f, 3.4f, -4.4f, 1.8f, 21);
    EXPECT_NEAR(Noise4D::Fbm(0.3f, 1.7f, -2.2f, 0.9f, 2, 4), (n0 * 0.5f + n1 * 0.25f) / 0.75f, 1e-6f);
    // A hostile octave count finishes and draws the same as the cap; the result stays finite.
    const float capped = Noise4D::Fbm(0.3f, 1.7f, -2.2f, 0.9f, Noise4D::kMaxOctaves, 4);
    EXPECT_TRUE(std::isfinite(capped));
    EXPECT_EQ(Noise4D::Fbm(0.3f, 1.7f, -2.2f, 0.9f, 2000000000, 4), capped);
    EXPECT_TRUE(std::isnan(Noise4D::Fbm(0.3f, 1.7f, -2.2f, 0.9f, 0, 4)));
}

} // namespace Noise4DTestFile
