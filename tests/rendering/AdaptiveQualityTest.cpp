/*
 * Tests AdaptiveQuality, which smooths frame times and moves Level toward a target chosen from the
 * smoothed time, falling faster than it rises, and maps Level to a raymarch quality and a
 * resolution scale.
 */
#include "rendering/AdaptiveQuality.h"

#include <gtest/gtest.h>

namespace AdaptiveQualityTestFile {

using Orvanti::Rendering::AdaptiveQuality;

TEST(AdaptiveQualityTest, SlowFramesFallFastAndRecoverSlowly) {
    AdaptiveQuality q;
    q.Update(125.0f);
    EXPECT_FLOAT_EQ(q.SmoothedMs, 125.0f);
    EXPECT_FLOAT_EQ(q.Level, 0.83f); // target 0.5, rate 0.34

    q.Update(50.0f);
    // The first sample is taken as it is; later ones weigh 0.2: 125 × 0.8 + 50 × 0.2 = 110.
    EXPECT_FLOAT_EQ(q.SmoothedMs, 110.0f);
    const float afterSecond = 0.83f + (0.8f - 0.83f) * 0.34f;
    EXPECT_FLOAT_EQ(q.Level, afterSecond);

    // Now under 100 ms smoothed: target 1, level below it → rises at 0.08.
    q.SmoothedMs = 40.0f;
    q.Update(40.0f);
    EXPECT_FLOAT_EQ(q.Level, afterSecond + (1.0f - afterSecond) * 0.08f);
}

TEST(AdaptiveQualityTest, DisabledHoldsFullLevel) {
    AdaptiveQuality q;
    q.Enabled = false;
    q.Level = 0.2f;
    q.Update(240.0f);
    EXPECT_EQ(q.Level, 1.0f);
    // Disabled pins Level to 1 but still records the frame time.
    EXPECT_EQ(q.SmoothedMs, 240.0f);
}

TEST(AdaptiveQualityTest, LevelMapsToRaymarchThenResolution) {
    struct Case { float level, raymarch, resolution; };
    // Raymarch follows Level down to a floor of 0.5; below 0.5 resolution drops instead, linearly
    // from 1 at 0.5 to 0.6 at 0.
    const Case cases[] = {{1.0f, 1.0f, 1.0f}, {0.5f, 0.5f, 1.0f}, {0.25f, 0.5f, 0.8f}, {0.0f, 0.5f, 0.6f}, {0.75f, 0.75f, 1.0f}};
    for (const Case& c : cases) {
        AdaptiveQuality q;
        q.Level = c.level;
        EXPECT_FLOAT_EQ(q.RaymarchQuality(), c.raymarch) << c.level;
        EXPECT_FLOAT_EQ(q.ResolutionScale(), c.resolution) << c.level;
    }
}

TEST(AdaptiveQualityTest, VerySlowFramesReachZeroAndStayInRange) {
    AdaptiveQuality q;
    for (int i = 0; i < 200; ++i) q.Update(250.0f);
    EXPECT_NEAR(q.Level, 0.0f, 1e-6f);
    EXPECT_GE(q.Level, 0.0f);
    for (int i = 0; i < 400; ++i) q.Update(16.0f);
    EXPECT_NEAR(q.Level, 1.0f, 1e-4f);
}

} // namespace AdaptiveQualityTestFile
