// Timing of the text layer's animation modes against hand-worked values.
#include "effects/sources/text/TextAnimation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace TextAnimationTestFile {

using namespace Orvanti::Effects::Sources::TextAnimation;
using Orvanti::Core::Effects::Params::TextParams;

TEST(TextAnimationTest, GreetsPicksItemPhaseShearAndSpacing) {
    const TextParams p; // 0.6 in, 2 hold, 0.5 out: cycle 3.1 s
    struct Case { float time; int index; float tilt; float offset; };
    const float avg = 10.0f;
    for (const Case c : {Case{0.0f, 0, 0.1f, -3.0f},       // just entering: full shear, pushed together
                         {0.3f, 0, 0.05f, -1.5f},            // halfway in
                         {4.0f, 1, 0.0f, 0.0f},              // second item, 0.9 s in: holding
                         {3.1f + 2.85f, 1, -0.05f, 1.5f},    // halfway out
                         {9.3f + 0.3f, 0, 0.05f, -1.5f}}) {  // the loop starts again
        const GreetsState s = ComputeGreetsState(p, 3, c.time, avg);
        EXPECT_TRUE(s.Visible) << c.time;
        EXPECT_EQ(s.Index, c.index) << c.time;
        EXPECT_NEAR(s.Tilt, c.tilt, 1e-5f) << c.time;
        EXPECT_NEAR(s.LetterOffset, c.offset, 1e-4f) << c.time;
    }
    TextParams once = p;
    once.GreetsLoop = false;
    EXPECT_TRUE(ComputeGreetsState(once, 3, 9.29f, avg).Visible);
    const GreetsState after = ComputeGreetsState(once, 3, 9.3f, avg);
    EXPECT_FALSE(after.Visible);
    EXPECT_EQ(after.Index, 2);
}

TEST(TextAnimationTest, GreetsWithoutDurationShowsNothing) {
    // Mended: a zero-length cycle would divide by zero and spread NaN into every letter.
    TextParams p;
    p.GreetsSlideInDuration = p.GreetsHoldDuration = p.GreetsSlideOutDuration = 0.0f;
    for (bool loop : {true, false}) {
        p.GreetsLoop = loop;
        for (float t : {0.0f, 1.0f, 100.0f}) EXPECT_FALSE(ComputeGreetsState(p, 3, t, 10.0f).Visible) << t;
    }
    p.GreetsHoldDuration = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(ComputeGreetsState(p, 3, 1.0f, 10.0f).Visible);
}

TEST(TextAnimationTest, GreetsSlidesFromLeftToCentreAndOutRight) {
    const TextParams p;
    const float W = 1280.0f, bw = 200.0f;
    EXPECT_NEAR(GreetsSlideX(p, 3, 0.0f, W, bw), -bw, 1e-3f);
    EXPECT_NEAR(GreetsSlideX(p, 3, 0.3f, W, bw), -bw + (W / 2 + bw / 2) * 0.75f, 1e-3f);
    EXPECT_NEAR(GreetsSlideX(p, 3, 4.0f, W, bw), W / 2 - bw / 2, 1e-3f);
    // 0.25 s into the 0.5 s slide out: a quarter of the way to 20 px plus a block beyond the right edge.
    EXPECT_NEAR(GreetsSlideX(p, 3, 2.85f, W, bw), W / 2 - bw / 2 + (W / 2 + 1.5f * bw + 20) * 0.25f, 1e-2f);
}

TEST(TextAnimationTest, TypewriterRevealsWholeCharactersWithinTheText) {
    struct Case { float elapsed; int expected; };
    for (const Case c : {Case{0.5f, 4}, {0.0f, 0}, {-0.5f, 0}, {0.124f, 0}, {0.126f, 1}, {100.0f, 7},
                         {std::numeric_limits<float>::quiet_NaN(), 0}, {std::numeric_limits<float>::infinity(), 7}})
        EXPECT_EQ(TypewriterCount(c.elapsed, 8.0f, 7), c.expected) << c.elapsed;
}

TEST(TextAnimationTest, HorizontalScrollMovesBySpeedInSizeUnits) {
    TextParams p;
    p.ScrollLoop = false;
    const float unit = 720.0f / 200.0f; // 1280 × 720: base 720
    EXPECT_FLOAT_EQ(HorizontalScrollDistance(p, 1.0f, unit, 1280.0f, 300.0f), 216.0f);
    EXPECT_FLOAT_EQ(HorizontalScrollDistance(p, 10.0f, unit, 1280.0f, 300.0f), 2160.0f);
    p.ScrollLoop = true; // period W + block width
    EXPECT_NEAR(HorizontalScrollDistance(p, 10.0f, unit, 1280.0f, 300.0f), 2160.0f - 1580.0f, 1e-3f);
}

TEST(TextAnimationTest, ScrollerRowsEnterAtTheBottomOrWrapIntoTheFrame) {
    TextParams p;
    const float H = 720.0f, row = 50.0f, total = 4 * row;
    p.VerticalScrollLoop = false;
    EXPECT_EQ(ScrollerRowY(p, 0, row, total, 0.0f, H), H);
    EXPECT_EQ(ScrollerRowY(p, 2, row, total, 30.0f, H), 2 * row + H - 30.0f);
    p.VerticalScrollSpeed = -5.0f; // moving down: rows start one step above the top
    EXPECT_EQ(ScrollerRowY(p, 0, row, total, 0.0f, H), -row);
    p.VerticalScrollSpeed = 30.0f;
    p.VerticalScrollLoop = true; // wrapped into −row .. total − row
    for (int i = 0; i < 4; ++i) {
        const float y = ScrollerRowY(p, i, row, total, 0.0f, H);
        EXPECT_GE(y, -row);
        EXPECT_LT(y, total - row);
    }
    EXPECT_EQ(ScrollerRowY(p, 0, row, total, 0.0f, H), 720.0f - 3 * 200.0f - row); // 720 mod 200 = 120
    p.Y = 0.25f; // vertical offset of (Y − 0.5) × H
    EXPECT_EQ(ScrollerRowY(p, 0, row, total, 0.0f, H), 720.0f - 600.0f - row - 180.0f);
}

TEST(TextAnimationTest, PerspectiveRowsGrowTowardsTheTop) {
    TextParams p;
    EXPECT_FLOAT_EQ(PerspectiveRowScale(p, 0.0f, 720.0f), 1.0f);
    EXPECT_FLOAT_EQ(PerspectiveRowScale(p, 720.0f, 720.0f), 0.2f);
    EXPECT_FLOAT_EQ(PerspectiveRowScale(p, 900.0f, 720.0f), 0.2f); // below the frame: clamped
    // Halfway: c = 0.4 × 0.25 + 0.6 × 0.5 = 0.4; s = 0.4 × 0.2 + 0.6 = 0.68.
    EXPECT_FLOAT_EQ(PerspectiveRowScale(p, 360.0f, 720.0f), 0.68f);
    p.PerspectiveMinScale = 0.0f;
    EXPECT_FLOAT_EQ(PerspectiveRowScale(p, 720.0f, 720.0f), 0.05f);
    p.PerspectiveTilt = 0.0f; // linear
    p.PerspectiveMinScale = 0.5f;
    EXPECT_FLOAT_EQ(PerspectiveRowScale(p, 180.0f, 720.0f), 0.875f);
}

} // namespace TextAnimationTestFile
