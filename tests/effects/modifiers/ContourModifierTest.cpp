/*
 * Tests a modifier that finds edges with a Sobel gradient of luma (border pixels repeated), scales
 * the gradient length by Boost and caps it at 1, multiplies the edge colour by that strength, and
 * blends each channel toward the result by Amount while keeping alpha. Most tests go through Apply
 * with a context holding only ContourParams. Others call the static pieces directly: LumaRows
 * fills a luma plane, EdgeRows turns that plane into output rows, and FusedRows does both for one
 * band of rows. The global UseSimdKernels switch is changed and then restored, so tests that share
 * it depend on that order.
 */
#include "effects/modifiers/ContourModifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "rendering/SimdSwitch.h"
#include "support/ModifierTestSupport.h"

namespace ContourModifierTestFile {

using namespace ModifierTestSupport;
using Orvanti::Core::Effects::Params::ContourParams;
using Orvanti::Effects::Modifiers::ContourModifier;

namespace {

// A fresh modifier per call, so no state carries from one case to the next.
FrameBuffer Contour(const ContourParams& p, const FrameBuffer& src) {
    ContourModifier modifier;
    return ApplyTo(modifier, ContextWith(p), src);
}

// Left half black, right half white, opaque.
FrameBuffer Step(int w, int h) {
    // Columns below w / 2 are black and the rest white; for w = 6 that is columns 0–2 black and
    // 3–5 white, so only columns 2 and 3 have a neighbour across the step.
    FrameBuffer fb(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) fb.Pixels[y * w + x] = x < w / 2 ? 0xFF000000u : 0xFFFFFFFFu;
    return fb;
}

} // namespace

TEST(ContourModifierTest, StepEdgeLightsBothSidesInTheEdgeColour) {
    // Columns 2 and 3 of a 6-wide step see gx = 2 + 1 + 1 = 4; every other column sees 0,
    // the border rows included (their missing neighbours repeat the border).
    const FrameBuffer src = Step(6, 3);
    struct Case {
        ContourParams P;
        uint32_t Edge, Flat;
    };
    // The default record gives a white edge and full replacement; a zero or negative boost leaves
    // no edge, so edge columns match the flat ones.
    const Case cases[] = {
        {{}, 0xFFFFFFFFu, 0xFF000000u},
        {{.ColorR = 1.0f, .ColorG = 0.5f, .ColorB = 0.0f}, Argb(255, 255, 127, 0), 0xFF000000u},
        // e = min(1, 4 × 0.125) = 0.5 → 127.
        {{.Boost = 0.125f}, Argb(255, 127, 127, 127), 0xFF000000u},
        {{.Boost = 0.0f}, 0xFF000000u, 0xFF000000u},
        {{.Boost = -2.0f}, 0xFF000000u, 0xFF000000u},
    };
    for (const Case& c : cases) {
        const FrameBuffer out = Contour(c.P, src);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 6; ++x)
                EXPECT_EQ(out.Pixels[y * 6 + x], (x == 2 || x == 3) ? c.Edge : c.Flat) << x << "," << y;
    }
}

TEST(ContourModifierTest, FlatPictureDarkensByTheAmount) {
    // A flat picture has no gradient, so its target is black; Amount 3 overshoots, giving (0 −
    // 201) × 3 + 201 = −402, which is clamped to 0.
    const FrameBuffer src = FilledFrame(5, 4, Argb(0x30, 201, 100, 7));
    for (uint32_t px : Contour({}, src).Pixels) EXPECT_EQ(px, Argb(0x30, 0, 0, 0));
    for (uint32_t px : Contour({.Amount = 3.0f}, src).Pixels) EXPECT_EQ(px, Argb(0x30, 0, 0, 0));
    // (0 − 201) × 0.5 + 201 = 100.5 → 100; 100 → 50; 7 → 3.5 → 3.
    for (uint32_t px : Contour({.Amount = 0.5f}, src).Pixels) EXPECT_EQ(px, Argb(0x30, 100, 50, 3));
    const FrameBuffer noisy = RandomFrame(9, 9, 2);
    EXPECT_EQ(Contour({.Amount = 0.0005f}, noisy).Pixels, noisy.Pixels);
}

// The reference works in double with Rec. 601 luma weights and clamped coordinates, so the
// modifier's float path may land one level away.
TEST(ContourModifierTest, MatchesADirectSobelReference) {
    const FrameBuffer src = RandomFrame(13, 11, 21);
    const ContourParams p{0.7f, 0.8f, 0.9f, 0.3f, 1.0f};
    const FrameBuffer out = Contour(p, src);
    const int w = 13, h = 11;
    auto lum = [&](int x, int y) {
        const uint32_t px = src.Pixels[std::clamp(y, 0, h - 1) * w + std::clamp(x, 0, w - 1)];
        return (0.299 * R(px) + 0.587 * G(px) + 0.114 * B(px)) / 255.0;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double gx = 0, gy = 0;
            const int kx[3][3] = {{-1, 0, 1}, {-2, 0, 2}, {-1, 0, 1}};
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i) {
                    gx += kx[j + 1][i + 1] * lum(x + i, y + j);
                    // Indexing kx with i and j swapped gives the transposed kernel, which is the
                    // vertical gradient.
                    gy += kx[i + 1][j + 1] * lum(x + i, y + j);
                }
            const double e = std::min(1.0, std::hypot(gx, gy) * p.Boost);
            const uint32_t px = src.Pixels[y * w + x];
            auto ch = [&](int c, float colour) {
                // The target is truncated to an integer before the blend, and the blend is
                // truncated again before the clamp, as in the Lerp8 cases below.
                const int target = int(e * colour * 255.0);
                return std::clamp(int((target - c) * double(p.Amount) + c), 0, 255);
            };
            const uint32_t got = out.Pixels[y * w + x];
            EXPECT_EQ(A(got), A(px));
            EXPECT_NEAR(R(got), ch(R(px), p.ColorR), 1) << x << "," << y;
            EXPECT_NEAR(G(got), ch(G(px), p.ColorG), 1) << x << "," << y;
            EXPECT_NEAR(B(got), ch(B(px), p.ColorB), 1) << x << "," << y;
        }
}

TEST(ContourModifierTest, Lerp8StaysInByteRangeForAnyTarget) {
    // (20 − 10) × 0.5 + 10 = 15; the extreme int targets at t = 1 show the result is clamped to 0
    // and 255.
    EXPECT_EQ(ContourModifier::Lerp8(10, 20, 0.5f), 15);
    EXPECT_EQ(ContourModifier::Lerp8(201, 0, 0.5f), 100);
    EXPECT_EQ(ContourModifier::Lerp8(0, INT_MAX, 1.0f), 255);
    EXPECT_EQ(ContourModifier::Lerp8(200, INT_MIN, 1.0f), 0);
}

TEST(ContourModifierTest, FourPixelRowsGiveTheSameBytes) {
    // The widths cover pictures narrower than four pixels and widths that leave one to three
    // columns after the last group of four.
    for (int w : {1, 2, 3, 5, 6, 9, 34}) {
        const FrameBuffer src = RandomFrame(w, 6, static_cast<uint32_t>(w) + 40);
        std::vector<float> luma(static_cast<size_t>(w) * 6);
        ContourModifier::LumaRows(src, luma.data(), 0, 6);
        for (const ContourModifier::EdgeConstants& c :
             {ContourModifier::EdgeConstants{1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
              ContourModifier::EdgeConstants{0.37f, 2.5f, 0.2f, 0.9f, 0.0f},
              ContourModifier::EdgeConstants{0.8f, 0.0f, 1.0f, 0.5f, 0.25f}}) {
            FrameBuffer a(w, 6), b(w, 6);
            // Both kernels read the same luma plane, so any byte difference comes from the edge
            // pass alone.
            ContourModifier::EdgeRows(src, luma.data(), a, 0, 6, c, false);
            ContourModifier::EdgeRows(src, luma.data(), b, 0, 6, c, true);
            EXPECT_EQ(a.Pixels, b.Pixels) << w;
        }
    }
}

// The one-pass form keeps three luma rows per band; every band split and picture height must
// give the bytes of the whole-plane passes, and Apply on a picture wider than the rows it
// keeps takes the plane.
TEST(ContourModifierTest, OnePassBandsGiveTheTwoPassBytes) {
    const ContourModifier::EdgeConstants c{0.6f, 2.0f, 1.0f, 0.85f, 0.6f};
    // Heights of 1 and 2 are fewer than the three luma rows a band keeps, which tests the
    // repeated-border rows.
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{7, 1}, std::pair{9, 2}, std::pair{34, 3}, std::pair{37, 11}}) {
        const FrameBuffer src = RandomFrame(w, h, static_cast<uint32_t>(w * h));
        std::vector<float> luma(static_cast<size_t>(w) * h);
        ContourModifier::LumaRows(src, luma.data(), 0, h);
        for (const bool fourLane : {false, true}) {
            FrameBuffer expected(w, h);
            ContourModifier::EdgeRows(src, luma.data(), expected, 0, h, c, fourLane);
            for (const int bands : {1, 2, 3, h}) {
                FrameBuffer fused(w, h);
                for (int b = 0; b < bands; ++b)
                    ContourModifier::FusedRows(src, fused, h * b / bands, h * (b + 1) / bands, c, fourLane);
                EXPECT_EQ(fused.Pixels, expected.Pixels) << w << "x" << h << " bands " << bands << " " << fourLane;
            }
        }
    }
    // Three columns past kMaxFusedWidth means Apply cannot keep its three rows and must use the
    // plane pass; the expected bytes come from the four-lane plane pass.
    const int wide = ContourModifier::kMaxFusedWidth + 3;
    const FrameBuffer src = RandomFrame(wide, 3, 77);
    std::vector<float> luma(static_cast<size_t>(wide) * 3);
    ContourModifier::LumaRows(src, luma.data(), 0, 3);
    FrameBuffer expected(wide, 3);
    ContourModifier::EdgeRows(src, luma.data(), expected, 0, 3, c, true);
    ContourModifier m;
    EXPECT_EQ(ApplyTo(m, ContextWith(ContourParams{.Amount = 0.6f, .Boost = 2.0f, .ColorR = 1.0f, .ColorG = 0.85f,
                                                   .ColorB = 0.6f}),
                      src)
                  .Pixels,
              expected.Pixels);
}

// The 4-lane path takes the luma in 1/16 byte levels and the Sobel sums in integers: at most
// one level from the exact path, on every band split (tall pictures go to the pool in bands)
// and on the scalar border columns.
TEST(ContourModifierTest, FourLanePathStaysWithinOneLevelOfTheExactOne) {
    const ContourParams settings[] = {{.Amount = 0.4f, .Boost = 2.0f, .ColorR = 1.0f, .ColorG = 0.85f, .ColorB = 0.6f},
                                      {},
                                      {.Amount = 0.7f, .Boost = 0.3f, .ColorR = 0.2f, .ColorG = 0.9f, .ColorB = 0.0f}};
    // The switch is global, and it is restored after the loops so later tests see it as they found
    // it.
    const bool saved = Orvanti::Rendering::UseSimdKernels;
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{2, 5}, std::pair{9, 70}, std::pair{17, 90}, std::pair{130, 70}}) {
        // Smooth ramps with a few steps, where the edge strength is not simply saturated.
        FrameBuffer src(w, h);
        // Red and green ramp slowly, while blue flips between 0 and 180 every 5 columns and 7
        // rows, which gives both weak and saturated edges.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                src.Pixels[y * w + x] = Argb(200, (x * 7 + y * 3) % 256, (x * x + y) % 256, ((x / 5 + y / 7) % 2) * 180);
        for (const ContourParams& p : settings) {
            SCOPED_TRACE(testing::Message() << w << "x" << h << " boost " << p.Boost);
            // The exact result is taken with the switch off, and the switch is then turned on for
            // the same settings.
            Orvanti::Rendering::UseSimdKernels = false;
            const FrameBuffer exact = Contour(p, src);
            Orvanti::Rendering::UseSimdKernels = true;
            ExpectChannelsWithin(Contour(p, src), exact, 1);
        }
    }
    Orvanti::Rendering::UseSimdKernels = saved;
}

} // namespace ContourModifierTestFile
