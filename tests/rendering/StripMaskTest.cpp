/*
 * Checks the strip mask from the outside: Evaluate fills a caller-sized buffer with the strips
 * live at a time and returns how many it wrote, and the later tests call the helpers it is built
 * from one by one. SlotFor places a strip by its generation and index under each order, and
 * LifeCurve gives the fade-in and fade-out weight over a strip's phase. LengthCoverage and
 * AxisCoverage say whether a position falls inside a strip for each transition, and BuildAxis
 * writes a per-pixel weight and owning strip for a whole axis.
 */
#include "rendering/StripMask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace StripMaskTestFile {

using Orvanti::Rendering::StripMask;
using namespace Orvanti::Core::Effects::Params;

namespace {
// The room sets how many strips Evaluate may write; the returned count then trims the vector, so a
// result can never be longer than the room (the oldest-first test fills exactly 64 of 64).
std::vector<StripMask::Strip> Live(const StripMaskParams& m, float t, size_t room = 64) {
    std::vector<StripMask::Strip> out(room);
    out.resize(static_cast<size_t>(StripMask::Evaluate(m, t, out)));
    return out;
}
} // namespace

// Default parameters at t = 1 give two generations of three strips each: the older at phase 2/3
// with curve near 1, the newer at 1/6 still fading in.
TEST(StripMask, DefaultMaskAtOneSecond) {
    const StripMaskParams m;
    const auto strips = Live(m, 1.0f);
    ASSERT_EQ(strips.size(), 6u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(strips[i].Phase, 0.6667f, 1e-3f);
        EXPECT_NEAR(strips[i].Curve, 0.993f, 1e-3f);
        EXPECT_NEAR(strips[i + 3].Phase, 0.1667f, 1e-3f);
        EXPECT_NEAR(strips[i + 3].Curve, 0.741f, 1e-3f);
    }
    StripMaskParams none;
    none.Count = 0.0f;
    EXPECT_TRUE(Live(none, 1.0f).empty());
}

// With a 0.5 s period, t = 1 falls exactly on a step start, so the newest generation has phase 0;
// it is listed only when its curve there is above 0, which takes Attack 0.
TEST(StripMask, NewestGenerationAtTheStartOfAStep) {
    StripMaskParams m;
    m.Count = 1.0f;
    m.PeriodSeconds = 0.5f;
    EXPECT_EQ(Live(m, 1.0f).size(), 1u); // only the older generation; the new one has curve 0
    m.Attack = 0.0f;
    const auto s = Live(m, 1.0f);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1].Phase, 0.0f);
    EXPECT_EQ(s[1].Curve, 1.0f);
}

// With one-step lifetimes and RepeatEvery 2, strips appear only on odd steps, and an offset of +1
// or −1 picks the same steps.
TEST(StripMask, RepeatEveryAndOffset) {
    StripMaskParams m;
    m.Count = 1.0f;
    m.LifetimeSteps = 1.0f;
    m.Attack = 0.0f;
    m.Release = 0.0f;
    m.PeriodSeconds = 1.0f;
    m.RepeatEvery = 2;
    for (int offset : {1, -1}) {
        m.RepeatOffset = offset;
        for (int step = 0; step < 6; ++step)
            EXPECT_EQ(Live(m, step + 0.5f).size(), step % 2 == 1 ? 1u : 0u) << "offset " << offset << " step " << step;
    }
}

// Eight strips per step living 32 steps makes 256 live strips against a room of 64, so the result
// is truncated from the oldest end.
TEST(StripMask, TooManyLiveStripsKeepsTheOldest) {
    StripMaskParams m;
    m.Count = 8.0f;
    m.LifetimeSteps = 32.0f;
    m.Slots = 64;
    m.Attack = 0.0f;
    m.Release = 0.0f;
    const auto s = Live(m, 100.0f, 64);
    ASSERT_EQ(s.size(), 64u);
    EXPECT_GT(s.front().Phase, 0.96f); // age 31
    EXPECT_GT(s.back().Phase, 24.0f / 32.0f); // ages 31..24 fill the room
}

// The forward cases match (3·g + j) mod 4, e.g. g = 1, j = 0 gives 3; the backward cases match its
// negation mod 4, e.g. g = 0, j = 1 gives 3.
TEST(StripMask, SlotOrders) {
    StripMaskParams m;
    m.Order = StripOrder::Forward;
    const int forward[][3] = {{0, 1, 2}, {3, 0, 1}};
    for (int g = 0; g < 2; ++g)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(StripMask::SlotFor(m, g, j, 4, 3), forward[g][j]);
    m.Order = StripOrder::Backward;
    EXPECT_EQ(StripMask::SlotFor(m, 0, 1, 4, 3), 3);
    EXPECT_EQ(StripMask::SlotFor(m, 1, 0, 4, 3), 1);
    m.Order = StripOrder::PingPong;
    // Ping-pong over four slots runs up and back with a period of six generations, turning at the
    // end slots without repeating them.
    const int pingPong[] = {0, 1, 2, 3, 2, 1, 0, 1};
    for (int g = 0; g < 8; ++g) EXPECT_EQ(StripMask::SlotFor(m, g, 0, 4, 1), pingPong[g]);
    EXPECT_EQ(StripMask::SlotFor(m, 5, 0, 1, 1), 0);
    m.Order = StripOrder::Random;
    // Random order is checked only for range, including negative generations.
    for (int g = -3; g < 40; ++g)
        for (int j = 0; j < 5; ++j) {
            const int s = StripMask::SlotFor(m, g, j, 7, 5);
            EXPECT_TRUE(s >= 0 && s < 7);
        }
}

TEST(StripMask, LifeCurveRescalesWhileWipeDoesNot) {
    // Attack and release of 0.6 each add up to more than 1, so the curve scales both down to 0.5
    // before easing.
    EXPECT_FLOAT_EQ(StripMask::LifeCurve(0.25f, 0.6f, 0.6f), 0.5f); // 0.25 / 0.5 → smoothstep 0.5
    EXPECT_EQ(StripMask::LifeCurve(1.0f, 0.2f, 0.2f), 0.0f);
    EXPECT_EQ(StripMask::LifeCurve(-0.1f, 0.2f, 0.2f), 0.0f);
    StripMaskParams m;
    m.Transition = StripTransition::Wipe;
    m.Attack = 0.3f;
    m.Release = 0.3f;
    struct Case {
        float phase, position;
        float expected;
    } cases[] = {
        {0.15f, 40.0f, 1.0f}, {0.15f, 60.0f, 0.0f}, // coming in: the first half only
        {0.9f, 60.0f, 0.0f},  {0.9f, 70.0f, 1.0f},  // going out: the last third only
        {0.5f, 99.0f, 1.0f},  {0.5f, 100.0f, 0.0f}, // outside the length
    };
    for (const Case& c : cases) {
        StripMask::Strip s{0, 1.0f, c.phase};
        EXPECT_EQ(StripMask::LengthCoverage(s, m, c.position, 0.0f, 100.0f), c.expected) << c.phase << " " << c.position;
    }
    // Here phase 0.3 is half of the unscaled 0.6 attack, so the front half is covered.
    m.Attack = m.Release = 0.6f; // the wipe keeps 0.6
    StripMask::Strip s{0, 1.0f, 0.3f};
    EXPECT_EQ(StripMask::LengthCoverage(s, m, 49.0f, 0.0f, 100.0f), 1.0f);
    EXPECT_EQ(StripMask::LengthCoverage(s, m, 51.0f, 0.0f, 100.0f), 0.0f);
}

TEST(StripMask, AxisWeightsFollowTheStrongestStrip) {
    StripMaskParams m;
    m.Slots = 4;
    m.Thickness = 1.0f;
    m.Feather = 0.0f;
    // Both strips share the first field 1 and phase 0.5; the second field is the curve, and where
    // they overlap the higher one (0.8, index 1) wins weight and owner.
    std::array<StripMask::Strip, 2> strips{{{1, 0.5f, 0.5f}, {1, 0.8f, 0.5f}}};
    std::vector<float> w(100);
    std::vector<int32_t> owner(100);
    StripMask::BuildAxis(m, strips, 2, 100, w.data(), owner.data(), 0.0f, 100.0f);
    EXPECT_EQ(w[10], 0.0f);
    EXPECT_EQ(owner[10], -1);
    EXPECT_FLOAT_EQ(w[37], 0.8f);
    EXPECT_EQ(owner[37], 1);
    EXPECT_EQ(w[50], 0.0f);
    // Thickness 0, or slots so thin that half a strip is under half a pixel: nothing covered.
    m.Thickness = 0.0f;
    StripMask::BuildAxis(m, strips, 2, 100, w.data(), owner.data(), 0.0f, 100.0f);
    EXPECT_EQ(*std::max_element(w.begin(), w.end()), 0.0f);
    m.Thickness = 1.0f;
    m.Slots = 256;
    StripMask::BuildAxis(m, strips, 2, 100, w.data(), owner.data(), 0.0f, 100.0f);
    EXPECT_EQ(*std::max_element(w.begin(), w.end()), 0.0f);
    // Grow narrows the strip with its curve.
    m.Slots = 4;
    m.Transition = StripTransition::Grow;
    // With Grow at curve 0.5, the centre of the strip (37.5) is still covered but 27, near its
    // edge, is not.
    StripMask::Strip half{1, 0.5f, 0.5f};
    EXPECT_GT(StripMask::AxisCoverage(half, m, 37.5f, 0.0f, 100.0f), 0.0f);
    EXPECT_EQ(StripMask::AxisCoverage(half, m, 27.0f, 0.0f, 100.0f), 0.0f);
}

} // namespace StripMaskTestFile
