#include "effects/modifiers/BloomModifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "support/ModifierTestSupport.h"

namespace BloomModifierTestFile {

using namespace ModifierTestSupport;
using Orvanti::Core::Effects::Params::BloomParams;
using Orvanti::Effects::Modifiers::BloomModifier;

namespace {

// Slow reference: the full (2r + 1)² box of the bright pass with replicated edges, in double.
FrameBuffer Reference(const FrameBuffer& src, const BloomParams& p) {
    const int w = src.Width, h = src.Height;
    const int t = static_cast<int>(std::clamp(p.Threshold, 0.0f, 1.0f) * 255.0f);
    const int r = std::min(p.Radius, std::max(w, h));
    FrameBuffer out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double sum[3] = {0, 0, 0};
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    const uint32_t px = src.Pixels[std::clamp(y + dy, 0, h - 1) * w + std::clamp(x + dx, 0, w - 1)];
                    if (((77 * R(px) + 150 * G(px) + 29 * B(px)) >> 8) < t) continue;
                    sum[0] += R(px);
                    sum[1] += G(px);
                    sum[2] += B(px);
                }
            const double n = double(2 * r + 1) * double(2 * r + 1);
            const uint32_t px = src.Pixels[y * w + x];
            auto ch = [&](double s, int c) { return std::min(255, int(s / n * p.Strength) + c); };
            out.Pixels[y * w + x] = Argb(A(px), ch(sum[0], R(px)), ch(sum[1], G(px)), ch(sum[2], B(px)));
        }
    return out;
}

FrameBuffer Bloom(const BloomParams& p, const FrameBuffer& src, bool simd) {
    BloomModifier modifier;
    const bool saved = BloomModifier::UseSimd;
    BloomModifier::UseSimd = simd;
    FrameBuffer out = ApplyTo(modifier, ContextWith(p), src);
    BloomModifier::UseSimd = saved;
    return out;
}

} // namespace

TEST(BloomModifierTest, MatchesTheSlowBoxReference) {
    // The tall picture is cut into row bands on the pool; each band starts its box afresh.
    const FrameBuffer pictures[] = {RandomFrame(23, 17, 4), RandomFrame(21, 150, 5)};
    const BloomParams cases[] = {{0.6f, 1, 0.35f}, {0.6f, 6, 0.35f}, {1.7f, 3, 0.0f}, {0.4f, 40, 0.5f},
                                 {0.9f, 2, 1.0f},  {2.5f, 7, 0.2f},   {12.0f, 1, 0.3f}};  // last: strength over the box area
    for (const FrameBuffer& src : pictures)
        for (const BloomParams& p : cases) {
            SCOPED_TRACE(testing::Message() << src.Height << " rows, r=" << p.Radius);
            // Float running sums may land one level under the exact box average.
            ExpectChannelsWithin(Bloom(p, src, true), Reference(src, p), 1);
            ExpectChannelsWithin(Bloom(p, src, false), Reference(src, p), 1);
        }
}

TEST(BloomModifierTest, UniformPictureGainsChannelTimesStrengthWhenBright) {
    // (100, 200, 50): luma (7700 + 30000 + 1450) >> 8 = 152 ≥ trunc(0.35 × 255) = 89; gains
    // 60, 120, 30 (or one less from float sums), green capped at 255.
    const FrameBuffer bright = FilledFrame(9, 70, Argb(0x40, 100, 200, 50));
    for (uint32_t px : Bloom({}, bright, true).Pixels) {
        EXPECT_EQ(A(px), 0x40);
        EXPECT_TRUE(R(px) == 160 || R(px) == 159) << R(px);
        EXPECT_EQ(G(px), 255);
        EXPECT_TRUE(B(px) == 80 || B(px) == 79) << B(px);
    }
    // (50, 50, 50): luma 50 < 89, unchanged.
    const FrameBuffer dim = FilledFrame(9, 7, Argb(0xFF, 50, 50, 50));
    EXPECT_EQ(Bloom({}, dim, true).Pixels, dim.Pixels);
}

TEST(BloomModifierTest, ThresholdOnePassesOnlyWhite) {
    EXPECT_EQ(BloomModifier::Bright(0xFFFFFFFFu, 255).R, 255.0f);
    // (254, 255, 255): luma (19558 + 38250 + 7395) >> 8 = 254.
    EXPECT_EQ(BloomModifier::Bright(Argb(255, 254, 255, 255), 255).R, 0.0f);
    // Threshold 0 or below lets black through (luma 0 ≥ 0) and adds nothing.
    EXPECT_EQ(BloomModifier::Bright(0xFF000000u, 0).R, 0.0f);
    EXPECT_EQ(BloomModifier::Bright(Argb(0, 3, 2, 1), 0).B, 1.0f);
}

TEST(BloomModifierTest, NothingToAddGivesAnExactCopy) {
    const FrameBuffer src = RandomFrame(13, 8, 6);
    for (const BloomParams& p : {BloomParams{0.001f, 6, 0.0f}, BloomParams{0.6f, 0, 0.0f}, BloomParams{0.6f, -3, 0.0f},
                                 BloomParams{-1.0f, 6, 0.0f}})
        EXPECT_EQ(Bloom(p, src, true).Pixels, src.Pixels);
}

TEST(BloomModifierTest, CompositeSaturatesAndKeepsAlpha) {
    EXPECT_EQ(BloomModifier::Composite(Argb(7, 250, 10, 0), 100.0f, 10.0f, 1.9f, 1.0f), Argb(7, 255, 20, 1));
    EXPECT_EQ(BloomModifier::Composite(Argb(7, 1, 2, 3), 1e30f, 0.0f, 0.0f, 1e30f), Argb(7, 255, 2, 3));
}

// Radii up to 7 take the one-sweep path with whole-number sums: at most one level from the
// exact path's float sums. Larger radii and very wide pictures keep the two passes, whose
// four-column form gives the same bytes.
TEST(BloomModifierTest, FourLanePathsAgreeWithTheExactOne) {
    struct Case {
        int Width, Radius, MaxLevels;
    };
    const Case cases[] = {{1, 1, 1},  {3, 6, 1},   {4, 7, 1},      {5, 1, 1},  {9, 6, 1},   {67, 2, 1},
                          {130, 6, 1}, {130, 7, 1}, {67, 8, 0},     {130, 64, 0}, {9, 100000, 0}, {1, 64, 0},
                          {2049, 6, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << " wide, r=" << c.Radius);
        const FrameBuffer src = RandomFrame(c.Width, 70, static_cast<uint32_t>(c.Width));
        const BloomParams p{0.8f, c.Radius, 0.2f};
        const FrameBuffer fast = Bloom(p, src, true), exact = Bloom(p, src, false);
        if (c.MaxLevels == 0) EXPECT_EQ(fast.Pixels, exact.Pixels);
        else ExpectChannelsWithin(fast, exact, c.MaxLevels);
    }
}

TEST(BloomModifierTest, RadiusBeyondThePictureActsAsTheLargerSide) {
    const FrameBuffer src = RandomFrame(6, 4, 9);
    EXPECT_EQ(Bloom({0.5f, 1000, 0.1f}, src, true).Pixels, Bloom({0.5f, 6, 0.1f}, src, true).Pixels);
}

} // namespace BloomModifierTestFile
