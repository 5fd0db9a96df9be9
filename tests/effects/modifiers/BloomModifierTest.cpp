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

// Radii up to 7 take the one-sweep path down strips of columns (cut at 128 columns and at the
// pool's column ranges); larger radii the four-column and four-row passes. Both give the
// one-column path's bytes, also for pictures narrower or shorter than the box.
TEST(BloomModifierTest, FourLanePathsGiveTheOneColumnBytes) {
    struct Case {
        int Width, Height, Radius;
    };
    const Case cases[] = {{1, 70, 1},   {3, 70, 6},   {4, 70, 7},    {5, 70, 1},      {9, 70, 6},  {67, 70, 2},
                          {130, 70, 6}, {259, 70, 7}, {67, 70, 8},   {130, 70, 64},   {9, 70, 100000}, {1, 70, 64},
                          {2049, 70, 6}, {70, 1, 3},  {131, 5, 7},   {200, 3, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height << ", r=" << c.Radius);
        const FrameBuffer src = RandomFrame(c.Width, c.Height, static_cast<uint32_t>(c.Width));
        for (const BloomParams& p : {BloomParams{0.8f, c.Radius, 0.2f}, BloomParams{3.0f, c.Radius, 0.0f}})
            EXPECT_EQ(Bloom(p, src, true).Pixels, Bloom(p, src, false).Pixels);
    }
}

// Where the box average times the strength is a whole number the gain is that number: the
// row box of a uniform channel c is (2r + 1) c, times k = (float)(1 / (2r + 1)) it is c again
// (the product is within half a step of c: 640 × 0.2000000030 = 128.0000019 against steps of
// 2^-16 at 128; 600 × 0.3333333433 = 200.0000060 against 2^-16 at 200), the column box adds
// 2r + 1 of those exactly, and times k and the strength gives c × strength.
TEST(BloomModifierTest, WholeGainsAreNotRoundedDown) {
    struct Case {
        int Channel;
        BloomParams Params;
        int Expected;
    };
    const Case cases[] = {{128, {0.5f, 2, 0.35f}, 128 + 64}, {200, {0.25f, 1, 0.35f}, 200 + 50}};
    for (const Case& c : cases)
        for (bool simd : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.Channel << (simd ? " 4-lane" : " one column"));
            const FrameBuffer src = FilledFrame(37, 23, Argb(0xFF, c.Channel, c.Channel, c.Channel));
            const uint32_t expected = Argb(0xFF, c.Expected, c.Expected, c.Expected);
            for (uint32_t px : Bloom(c.Params, src, simd).Pixels) ASSERT_EQ(px, expected);
        }
}

TEST(BloomModifierTest, RadiusBeyondThePictureActsAsTheLargerSide) {
    const FrameBuffer src = RandomFrame(6, 4, 9);
    EXPECT_EQ(Bloom({0.5f, 1000, 0.1f}, src, true).Pixels, Bloom({0.5f, 6, 0.1f}, src, true).Pixels);
}

} // namespace BloomModifierTestFile
