/*
 * Tests the tunnel source effect. It checks hand-worked reference pixels, how missing or foreign
 * records and out-of-range or non-finite values are handled, and the static texture helpers
 * directly. RenderRows, the 4-lane path, is compared bit for bit with RenderRowsScalar on
 * hand-built FrameConstants, and whole frames with UseSimd on and off must agree within one level.
 * A GeometryTable kept between frames must reproduce directly computed bytes. One effect reused
 * across changing records and sizes must match a fresh effect on every frame.
 */
#include "effects/sources/tunnel/TunnelSourceEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "core/MathConstants.h"
#include "effects/sources/rotozoom/RotoZoomParams.h"
#include "support/SourceEffectTestSupport.h"
#include "support/TestFrames.h"

namespace TunnelSourceEffectTestFile {

using namespace SourceTest;
using Orvanti::Core::Effects::Params::MakeParams;
using Orvanti::Core::Effects::Params::RotoZoomParams;
using Orvanti::Core::Effects::Params::TunnelParams;
using Orvanti::Effects::Sources::TunnelSourceEffect;

namespace {
// Renders one frame of `p` with a new effect, so no state from earlier frames can carry over. This
// makes it the reference that later tests compare a reused effect against.
FrameBuffer Draw(const TunnelParams& p, int w = 64, int h = 48, float time = 0.7f, float flash = 0.0f) {
    FrameBuffer fb(w, h);
    TunnelSourceEffect effect;
    effect.Render(SourceContext({.Time = time, .Params = MakeParams(p), .Flash = flash}, UnsetFrameParams::Defaults),
                  fb);
    return fb;
}
} // namespace

// 640×480, defaults, time 0. Centre: radius raised to 0.01, depth capped at 6, checker black,
// fade 1 − e^−0.14, so only the 0.3 floor of each channel weight shows: 0.917, 1.83, 2.92.
TEST(TunnelSourceEffectTest, ReferencePixelsWithDefaults) {
    struct Case {
        float Flash;
        int X, Y, R, G, B;
    };
    const Case cases[] = {
        {0.0f, 320, 240, 0, 1, 2},
        {0.0f, 100, 240, 33, 75, 107},
        {0.0f, 320, 100, 3, 6, 10},
        {1.0f, 320, 240, 24, 49, 79},  // flash adds 24, 48 and 76.5 before truncation
    };
    for (const Case& c : cases) {
        FrameBuffer fb(640, 480);
        TunnelSourceEffect effect;
        // Null params means the effect draws its defaults.
        effect.Render(SourceContext({.Time = 0.0f, .Params = nullptr, .Flash = c.Flash}, UnsetFrameParams::Defaults),
                      fb);
        // Row(y) gives the row and [x] the column, so each case reads pixel (X, Y).
        const uint32_t px = fb.Row(c.Y)[c.X];
        EXPECT_EQ(px, Argb(c.R, c.G, c.B)) << c.X << "," << c.Y << " flash " << c.Flash << ": " << Red(px) << " "
                                           << Green(px) << " " << Blue(px);
    }
}

// Pixel (100, 240) worked from the formula: dx = −220/640, dy = 0, r = 0.34375, angle π,
// depth 0.08/r, u = 1 → 0, v = frac(0.2327) → checker rows differ → white (1, 1, 1).
TEST(TunnelSourceEffectTest, WhiteCheckerPixelMatchesHandWorkedShading) {
    // r = 0.34375, so fall = e^−0.859 ≈ 0.4232 and edge = 1 − e^−4.8125 ≈ 0.9919, which gives k ≈
    // 0.4198. Truncating gives red 33, green trunc(8.46 + 67.17) = 75 and blue 107, matching the
    // reference case for this pixel.
    const double r = 220.0 / 640.0;
    const double fall = std::exp(-2.5 * r), edge = 1.0 - std::exp(-r * 14.0);
    const double k = 1.0 * fall * edge;  // (0.7 lum + 0.3) with lum 1
    const int red = static_cast<int>(k * 80.0);
    const int green = static_cast<int>(fall * 20.0 + k * 160.0);
    const int blue = static_cast<int>(k * 255.0);
    FrameBuffer fb(640, 480);
    TunnelSourceEffect effect;
    // An empty context gives time 0 and null params, which is the default render the reference
    // cases use.
    effect.Render(SourceContext({}, UnsetFrameParams::Defaults), fb);
    EXPECT_EQ(fb.Row(240)[100], Argb(red, green, blue));
}

TEST(TunnelSourceEffectTest, MissingOrForeignRecordDrawsTheDefaults) {
    const FrameBuffer reference = Draw(TunnelParams{});
    // A null record and a record of another type (RotoZoomParams) must both render exactly like
    // TunnelParams{}.
    for (const ParamsPtr& params : {ParamsPtr{}, MakeParams(RotoZoomParams{})}) {
        FrameBuffer fb(64, 48);
        TunnelSourceEffect effect;
        effect.Render(SourceContext({.Time = 0.7f, .Params = params}, UnsetFrameParams::Defaults), fb);
        EXPECT_EQ(fb.Pixels, reference.Pixels);
    }
}

// Each case pairs an out-of-range setting with the in-range setting it must render as. Identical
// pixel buffers show the clamp or wrap. Blur 100 and 1000 matching means both hit the same cap. An
// empty In means the out-of-range value must draw like the defaults.
TEST(TunnelSourceEffectTest, CountsAndModesAreClamped) {
    struct Case {
        const char* Name;
        std::function<void(TunnelParams&)> Out, In;
    };
    const std::vector<Case> cases = {
        {"count 0", [](TunnelParams& p) { p.TunnelCount = 0; }, [](TunnelParams& p) { p.TunnelCount = 1; }},
        {"count -5", [](TunnelParams& p) { p.TunnelCount = -5; }, [](TunnelParams& p) { p.TunnelCount = 1; }},
        {"count 9", [](TunnelParams& p) { p.TunnelCount = 9; p.TunnelSpread = 0.6f; },
         [](TunnelParams& p) { p.TunnelCount = 4; p.TunnelSpread = 0.6f; }},
        {"kaleidoscope 0", [](TunnelParams& p) { p.Kaleidoscope = 0; }, [](TunnelParams& p) { p.Kaleidoscope = 1; }},
        {"kaleidoscope 20", [](TunnelParams& p) { p.Kaleidoscope = 20; }, [](TunnelParams& p) { p.Kaleidoscope = 12; }},
        {"spread 5", [](TunnelParams& p) { p.TunnelCount = 3; p.TunnelSpread = 5.0f; },
         [](TunnelParams& p) { p.TunnelCount = 3; p.TunnelSpread = 1.0f; }},
        {"spread with one tunnel", [](TunnelParams& p) { p.TunnelSpread = 0.8f; }, [](TunnelParams&) {}},
        {"morph -2", [](TunnelParams& p) { p.TextureMorph = -2.0f; }, [](TunnelParams&) {}},
        {"morph 5 wraps to 1", [](TunnelParams& p) { p.TextureMorph = 5.0f; }, [](TunnelParams& p) { p.TextureMorph = 1.0f; }},
        {"swirl 3", [](TunnelParams& p) { p.SwirlAmount = 3.0f; }, [](TunnelParams& p) { p.SwirlAmount = 1.0f; }},
        {"darkness 50", [](TunnelParams& p) { p.CenterDarkness = 50.0f; }, [](TunnelParams& p) { p.CenterDarkness = 30.0f; }},
        {"radius 0.9", [](TunnelParams& p) { p.CenterRadius = 0.9f; }, [](TunnelParams& p) { p.CenterRadius = 0.5f; }},
        {"blur 100 caps", [](TunnelParams& p) { p.BlurAmount = 100.0f; }, [](TunnelParams& p) { p.BlurAmount = 1000.0f; }},
    };
    for (const Case& c : cases) {
        TunnelParams out, in;
        c.Out(out);
        c.In(in);
        // Both sides use Draw's defaults: 64×48 at time 0.7.
        EXPECT_EQ(Draw(out).Pixels, Draw(in).Pixels) << c.Name;
    }
}

// Three tunnels with no spread and still centres add three equal contributions before the
// clamp: each channel lies in [3c, 3c + 3) of the one-tunnel channel c.
TEST(TunnelSourceEffectTest, OverlaidIdenticalTunnelsAddUp) {
    // If one tunnel's channel is c_f before truncation and c = trunc(c_f), then three add to
    // trunc(3c_f), which lies in [3c, 3c+3). For example, c_f = 10.9 gives c = 10 and a sum of 32.
    // A clamped 255 only needs 3c + 3 to reach 255.
    TunnelParams three;
    three.TunnelCount = 3;
    const FrameBuffer a = Draw(TunnelParams{}), b = Draw(three);
    for (size_t i = 0; i < a.Pixels.size(); ++i) {
        // The channel extractors are iterated as a list of functions, so the same bound is checked
        // for each channel.
        for (auto channel : {Red, Green, Blue}) {
            const int one = channel(a.Pixels[i]), sum = channel(b.Pixels[i]);
            if (sum == 255) {
                EXPECT_GE(3 * one + 3, 255);
            } else {
                EXPECT_GE(sum, 3 * one);
                EXPECT_LT(sum, 3 * one + 3);
            }
        }
    }
}

TEST(TunnelSourceEffectTest, TexturesAndCrossFade) {
    using Orvanti::Core::Num::kPi;
    // checker: row parity of trunc(8v) against column parity of trunc(16u)
    EXPECT_EQ(TunnelSourceEffect::Checker(0.0f, 0.0f), 0.0f);
    // trunc(8·0.13) = 1 is odd and trunc(16·0) = 0 is even; the parities differ, so the result is
    // 1. With u = 0.07, trunc(1.12) = 1 is odd as well, so the parities match and the result is 0.
    EXPECT_EQ(TunnelSourceEffect::Checker(0.13f, 0.0f), 1.0f);
    EXPECT_EQ(TunnelSourceEffect::Checker(0.13f, 0.07f), 0.0f);
    EXPECT_NEAR(TunnelSourceEffect::Rings(1.0f / 32.0f), 1.0f, 1e-3f);  // sin(π/2)
    EXPECT_NEAR(TunnelSourceEffect::SineGrid(1.0f / 32.0f, 1.0f / 48.0f), 1.0f, 1e-3f);
    // sin(4π) is zero, so this expects 0.5 up to float error.
    EXPECT_NEAR(TunnelSourceEffect::Rings(0.25f), 0.5f + 0.5f * std::sin(4.0f * kPi), 1e-3f);
    // 2.99: 1 % sine grid, 99 % plasma
    const float v = 0.3f, u = 0.6f;
    const auto grid = TunnelSourceEffect::SineGrid(v, u);
    const auto plasma = TunnelSourceEffect::Plasma(v, u, 0.2f);
    // Texture A = 2 and B = 3 with mix 0.99. Each channel must equal A + (B − A)·mix, the scalar
    // grid blended toward the plasma's RGB.
    const auto mixed = TunnelSourceEffect::SampleTexture(2, 3, 0.99f, v, u, 0.2f);
    EXPECT_NEAR(mixed.R, grid + (plasma.R - grid) * 0.99f, 1e-6f);
    EXPECT_NEAR(mixed.B, grid + (plasma.B - grid) * 0.99f, 1e-6f);
    // any index outside 0..2 is the plasma
    EXPECT_EQ(TunnelSourceEffect::SampleSingle(7, v, u, 0.2f).G, plasma.G);
    // HSV sectors: pure hues
    struct Hsv { float H; float R, G, B; };
    // Hues 0, 1/3 and 2/3 at full saturation and value must give pure red, green and blue. Hue 0.5
    // must give cyan.
    for (const Hsv& c : {Hsv{0.0f, 1, 0, 0}, Hsv{1.0f / 3.0f, 0, 1, 0}, Hsv{2.0f / 3.0f, 0, 0, 1}, Hsv{0.5f, 0, 1, 1}}) {
        const auto rgb = TunnelSourceEffect::HsvToRgb(c.H, 1.0f, 1.0f);
        EXPECT_NEAR(rgb.R, c.R, 1e-5f) << c.H;
        EXPECT_NEAR(rgb.G, c.G, 1e-5f) << c.H;
        EXPECT_NEAR(rgb.B, c.B, 1e-5f) << c.H;
    }
}

TEST(TunnelSourceEffectTest, CentreDiscIsBlackButForTheGreenTerm) {
    TunnelParams p;
    p.CenterRadius = 0.3f;
    p.TextureMorph = 1.0f;  // rings: bright texels inside the disc too
    // Time 0 on a 64×48 frame puts pixel (32, 24) at the centre used in the checks below.
    const FrameBuffer fb = Draw(p, 64, 48, 0.0f);
    // Centre (32, 24): r = 0.01 inside the disc; only lum × fall × 20 can show, in green.
    const uint32_t px = fb.Row(24)[32];
    EXPECT_EQ(Red(px), 0);
    EXPECT_EQ(Blue(px), 0);
    // With lum and fall each at most 1, the green term lum × fall × 20 cannot exceed 20.
    EXPECT_LE(Green(px), 20);
}

// Each mutation sets fields to NaN, infinity or extreme values. Each is drawn at three times,
// including NaN and 1e30, on an odd 16×70 frame, and every pixel must stay opaque.
TEST(TunnelSourceEffectTest, HostileValuesStillDrawAnOpaqueFrame) {
    const std::vector<std::function<void(TunnelParams&)>> hostile = {
        [](TunnelParams& p) { p.Zoom = kNaN; },
        [](TunnelParams& p) { p.ScrollSpeed = kInf; },
        [](TunnelParams& p) { p.TextureMorph = kNaN; },
        [](TunnelParams& p) { p.TextureMorph = 3e38f; },
        [](TunnelParams& p) { p.CameraX = kInf; p.CenterStability = -kInf; },
        [](TunnelParams& p) { p.BreakupAmount = kInf; p.BlurAmount = kNaN; },
        [](TunnelParams& p) { p.Kaleidoscope = std::numeric_limits<int>::max(); p.SwirlAmount = kNaN; },
        [](TunnelParams& p) { p.CenterDarkness = kNaN; p.CenterRadius = kNaN; p.HueSpeed = kInf; },
    };
    for (size_t i = 0; i < hostile.size(); ++i) {
        TunnelParams p;
        hostile[i](p);
        for (float time : {0.0f, kNaN, 1e30f}) EXPECT_TRUE(AllOpaque(Draw(p, 16, 70, time))) << i;
    }
}

TEST(TunnelSourceEffectTest, EmptyTargetAndInstanceOffsets) {
    // A zero-width target must return without drawing.
    FrameBuffer empty(0, 10);
    TunnelSourceEffect effect;
    effect.Render(SourceContext({}, UnsetFrameParams::Defaults), empty); // nothing to draw, nothing to crash

    TunnelParams p;
    p.TunnelCount = 3;
    p.TunnelSpread = 1.0f;
    FrameBuffer fb(8, 8);
    // The same effect is reused. Its Instances() reflect the last render, with three tunnels at
    // full spread.
    effect.Render(SourceContext({.Params = MakeParams(p)}, UnsetFrameParams::Defaults), fb);
    // w = (i/2 − 0.5) × 1 for i = 0, 1, 2
    EXPECT_FLOAT_EQ(effect.Instances()[0].TextureOffset, -0.25f);
    EXPECT_FLOAT_EQ(effect.Instances()[2].SpeedScale, 1.4f);
    // The middle tunnel has w = 0, so its angle offset must be zero.
    EXPECT_FLOAT_EQ(effect.Instances()[1].AngleOffset, 0.0f);
    EXPECT_FLOAT_EQ(effect.Instances()[2].WobblePhase, 3.4f);
}

// The 4-lane geometry must give the one-pixel kernel's pixels bit for bit: odd widths that
// leave scalar tails and span remainders, centres on and off the frame, every texture, the
// blur, noise, swirl and kaleidoscope paths, and hostile values.
TEST(TunnelSourceEffectTest, FourLaneRowsMatchTheScalarKernelExactly) {
    using K = TunnelSourceEffect::FrameConstants;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Four fixed instances are shared by every case. Count picks how many of them a case uses.
    std::array<TunnelSourceEffect::TunnelInstance, 4> instances{{{0.0f, 1.0f, 0.0f, 0.0f},
                                                                 {-0.25f, 0.6f, 1.7f, -0.785f},
                                                                 {0.1f, 1.3f, 3.4f, 0.4f},
                                                                 {0.5f, 1.8f, 5.1f, 1.57f}}};
    struct Case {
        int W, H, Count, Kaleido, TexA, TexB;
        float Mix, Time, Swirl, Breakup, Blur, Darkness, Radius, Flash;
        std::array<float, 4> Cx, Cy;
    };
    // The widths 1, 67, 131, 70, 66, 9 and 13 leave 1 to 3 pixels past a multiple of four, so the
    // scalar tail always runs. Centres include off-frame, huge and non-finite values.
    const Case cases[] = {
        {1, 3, 1, 1, 0, 1, 0.0f, 0.7f, 0.0f, 0.0f, 0.0f, 14.0f, 0.0f, 0.0f, {0.5f}, {1.0f}},
        {67, 9, 1, 1, 0, 1, 0.0f, 0.7f, 0.0f, 0.0f, 0.0f, 14.0f, 0.0f, 0.2f, {33.5f}, {4.5f}},
        {131, 7, 4, 6, 3, 0, 0.5f, 12.3f, 0.5f, 0.5f, 2.0f, 14.0f, 0.05f, 1.0f, {10, 65.2f, 130, -40}, {0, 3.3f, 7, 2}},
        {70, 5, 3, 12, 1, 2, 0.25f, 1e4f, 1.0f, 3.0f, 0.3f, 0.0f, 0.5f, 0.0f, {35, 35.01f, 1e6f}, {2.5f, 2.5f, -1e6f}},
        {66, 6, 2, 2, 2, 3, 0.999f, -3.0f, 0.2f, 0.0f, 1.0f, 30.0f, 0.0f, 0.5f, {33, 33}, {3, 3}},
        {9, 4, 2, 3, 3, 3, 0.0f, nan, nan, inf, nan, nan, nan, inf, {nan, inf}, {4, -inf}},
        {13, 4, 4, 5, 0, 3, 0.7f, 1e30f, 0.9f, 1e-3f, inf, 30.0f, 0.0f, -1.0f, {-inf, 6.5f, 6.5f, 0}, {2, 2, nan, 0}},
    };
    for (size_t ci = 0; ci < std::size(cases); ++ci) {
        const Case& c = cases[ci];
        // The two buffers start with different fills, so a pixel neither kernel writes cannot
        // match by accident.
        std::vector<uint32_t> fast(size_t(c.W) * c.H, 0u), slow(size_t(c.W) * c.H, 1u);
        K k;
        k.Width = c.W;
        k.Height = c.H;
        k.Count = c.Count;
        k.Kaleidoscope = c.Kaleido;
        k.TextureA = c.TexA;
        k.TextureB = c.TexB;
        k.Mix = c.Mix;
        k.Time = c.Time;
        k.Scroll = 0.4f;
        k.Spin = 0.05f;
        k.HueTime = 0.1f * c.Time;
        k.Swirl = c.Swirl;
        k.Darkness = c.Darkness;
        k.Radius = c.Radius;
        k.Breakup = c.Breakup;
        k.Blur = c.Blur;
        k.FocusDepth = 1.5f;
        k.Flash = c.Flash;
        k.CenterX = c.Cx;
        k.CenterY = c.Cy;
        k.Instances = instances.data();
        k.Pixels = fast.data();
        // The same constants render all rows, [0, H), into each buffer. Only the Pixels pointer
        // changes between the two runs.
        TunnelSourceEffect::RenderRows(k, 0, c.H);
        k.Pixels = slow.data();
        TunnelSourceEffect::RenderRowsScalar(k, 0, c.H);
        for (size_t i = 0; i < fast.size(); ++i)
            ASSERT_EQ(fast[i], slow[i]) << "case " << ci << " pixel " << i % c.W << "," << i / c.W;
    }
}

// Whole frames through the switch: the 4-lane fall-off (polynomial e^x) against libm's, with
// the defaults, four spread tunnels with depth of field, and a hard dark centre. No channel
// moves by more than one level; under one pixel in ten thousand moves at all.
TEST(TunnelSourceEffectTest, FourLaneFrameAgreesWithTheExactPathWithinOneLevel) {
    TunnelParams spread;
    spread.TunnelCount = 4;
    spread.TunnelSpread = 1.0f;
    spread.BlurAmount = 2.0f;
    spread.TextureMorph = 3.5f;
    TunnelParams dark;
    dark.CenterDarkness = 30.0f;
    dark.CenterRadius = 0.2f;
    for (const TunnelParams& p : {TunnelParams{}, spread, dark}) {
        for (float time : {0.7f, 41.3f}) {
            // The width 642 leaves 2 pixels past a multiple of four. Flash is 0.3 in both renders.
            const FrameBuffer fast = Draw(p, 642, 361, time, 0.3f);
            const FrameBuffer exact = [&] {
                // UseSimd is false only while `scalar` lives, so this render takes the exact path.
                const TestFrames::ScopedValue<std::atomic<bool>> scalar(TunnelSourceEffect::UseSimd, false);
                return Draw(p, 642, 361, time, 0.3f);
            }();
            int differing = 0;
            for (size_t i = 0; i < fast.Pixels.size(); ++i) {
                const uint32_t a = exact.Pixels[i], b = fast.Pixels[i];
                differing += a != b;
                ASSERT_LE(std::max({std::abs(Red(a) - Red(b)), std::abs(Green(a) - Green(b)), std::abs(Blue(a) - Blue(b))}),
                          1)
                    << "pixel " << i;
            }
            // 642·361 = 231762 pixels, and 231762 / 10000 + 1 = 24, so at most 23 pixels may
            // differ.
            EXPECT_LT(differing, 642 * 361 / 10000 + 1) << "time " << time;
        }
    }
}

// The geometry kept between frames must give the bytes the 4-lane kernel computes: stored in
// two bands at one time, read at another. Rows mirrored about a whole or half centre row,
// with the writer below or (centre near the bottom) above the centre, and no mirroring; one
// and four tunnels sharing the centre with every optional path on.
TEST(TunnelSourceEffectTest, KeptGeometryGivesTheComputedBytes) {
    using K = TunnelSourceEffect::FrameConstants;
    std::array<TunnelSourceEffect::TunnelInstance, 4> instances{{{0.0f, 1.0f, 0.0f, 0.0f},
                                                                 {-0.25f, 0.6f, 1.7f, -0.785f},
                                                                 {0.1f, 1.3f, 3.4f, 0.4f},
                                                                 {0.5f, 1.8f, 5.1f, 1.57f}}};
    struct Case {
        int W, H, Count, MirrorSum, Texture;
        float Cx, Cy, Radius, Darkness;
        bool Everything;  // noise, blur, swirl, kaleidoscope, cross-fade
    };
    const Case cases[] = {
        {67, 9, 1, 8, 0, 33.5f, 4.0f, 0.0f, 14.0f, false},
        {64, 10, 1, 9, 1, 32.0f, 4.5f, 0.0f, 14.0f, false},
        {13, 11, 2, 2, 3, 6.0f, 1.0f, 0.1f, 30.0f, true},
        {13, 11, 4, 18, 3, -3.0f, 9.0f, 0.0f, 0.0f, true},
        {21, 7, 4, -1, 3, 10.0f, 3.3f, 0.05f, 14.0f, true},
        {8, 5, 1, -1, 2, 4.0f, -2.0f, 0.0f, 14.0f, false},
        {19, 6, 1, 5, 3, 9.0f, 2.5f, 0.1f, 30.0f, false},
    };
    for (size_t ci = 0; ci < std::size(cases); ++ci) {
        const Case& c = cases[ci];
        K k;
        k.Width = c.W;
        k.Height = c.H;
        k.Count = c.Count;
        k.Kaleidoscope = c.Everything ? 6 : 1;
        k.TextureA = c.Texture;
        k.TextureB = c.Everything ? 0 : 1;
        k.Mix = c.Everything ? 0.5f : 0.0f;
        k.Scroll = 0.4f;
        k.Spin = 0.05f;
        k.Swirl = c.Everything ? 0.5f : 0.0f;
        k.Darkness = c.Darkness;
        k.Radius = c.Radius;
        k.Breakup = c.Everything ? 0.5f : 0.0f;
        k.Blur = c.Everything ? 2.0f : 0.0f;
        k.FocusDepth = 1.5f;
        k.CenterX.fill(c.Cx);
        k.CenterY.fill(c.Cy);
        k.Instances = instances.data();

        TunnelSourceEffect::GeometryTable table;
        // The stride rounds the width up to a multiple of four: 67 becomes 68, 13 becomes 16 and
        // 21 becomes 24.
        table.Stride = (c.W + 3) / 4 * 4;
        table.MirrorSum = c.MirrorSum;
        // In every mirrored case MirrorSum is 2·Cy, so rows y and MirrorSum − y lie symmetric
        // about the centre. For H = 9 and MirrorSum = 8 this gives max(8, 8)/2 + 1 = 5 stored
        // rows. For H = 11 and MirrorSum = 2 it gives 18/2 + 1 = 10. A negative MirrorSum stores
        // every row.
        const int rows = c.MirrorSum < 0 ? c.H : std::max(c.MirrorSum, 2 * (c.H - 1) - c.MirrorSum) / 2 + 1;
        // The table has four floats per column per stored row. The NaN fill means a never-written
        // entry cannot pass by holding a right value.
        std::vector<float> data(size_t(rows) * 4 * table.Stride, std::numeric_limits<float>::quiet_NaN());
        table.Data = data.data();

        for (float time : {0.7f, 5.9f}) {
            k.Time = time;
            k.HueTime = 0.1f * time;
            std::vector<uint32_t> computed(size_t(c.W) * c.H, 0u), kept(size_t(c.W) * c.H, 1u);
            // With no table, the bytes are computed directly. These are the reference for the kept
            // run.
            k.Geometry = nullptr;
            k.Pixels = computed.data();
            TunnelSourceEffect::RenderRows(k, 0, c.H);
            table.Fill = time < 1.0f;  // the first time stores, the second reads
            k.Geometry = &table;
            k.Pixels = kept.data();
            // The kept run is split into two bands at H/2 (for H = 9, rows 0–3 and 4–8). Storing
            // and reading must still hold when a mirrored row falls in the other band.
            TunnelSourceEffect::RenderRows(k, 0, c.H / 2);
            TunnelSourceEffect::RenderRows(k, c.H / 2, c.H);
            for (size_t i = 0; i < kept.size(); ++i)
                ASSERT_EQ(kept[i], computed[i]) << "case " << ci << " time " << time << " pixel " << i % c.W << ","
                                                << i / c.W;
        }
    }
}

// One effect drawing a changing sequence of records and sizes gives, frame by frame, what a
// fresh effect draws: a kept table never outlives the centre, size, radius or darkness it
// was made for.
TEST(TunnelSourceEffectTest, KeptGeometryFollowsEveryChange) {
    TunnelParams dark;
    dark.CenterRadius = 0.2f;
    dark.CenterDarkness = 30.0f;
    TunnelParams wider = dark;
    wider.CenterRadius = 0.3f;
    TunnelParams camera;
    camera.CameraX = 0.3f;
    camera.CameraY = -0.2f;
    TunnelParams wobbling;
    wobbling.CenterStability = 0.5f;
    wobbling.TunnelCount = 3;
    wobbling.TunnelSpread = 1.0f;
    TunnelParams wobblingOne;
    wobblingOne.CenterStability = 0.5f;
    TunnelParams shared;
    shared.TunnelCount = 4;
    shared.TunnelSpread = 0.7f;
    struct Step {
        TunnelParams P;
        int W, H;
    };
    const Step steps[] = {{{}, 64, 48},      {{}, 64, 48},      {dark, 64, 48},     {dark, 64, 48},
                          {dark, 64, 48},    {wider, 64, 48},   {wider, 64, 48},    {wider, 64, 48},
                          {{}, 64, 48},      {{}, 66, 47},      {{}, 66, 47},
                          {camera, 66, 47},  {camera, 66, 47},  {camera, 66, 47},   {wobbling, 66, 47},
                          {wobbling, 66, 47}, {shared, 66, 47}, {shared, 66, 47},   {shared, 66, 47},
                          {{}, 64, 48},      {{}, 64, 48},      {{}, 64, 48},       {wobblingOne, 64, 48},
                          {wobblingOne, 64, 48}, {{}, 64, 48},  {{}, 64, 48},       {{}, 64, 48}};
    // One effect draws all 27 steps, so any geometry kept from an earlier step would show up as a
    // mismatch.
    TunnelSourceEffect effect;
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        // Time advances by 0.25 each step, from 0.5 up to 7.0.
        const float time = 0.5f + 0.25f * static_cast<float>(i);
        FrameBuffer fb(s.W, s.H);
        effect.Render(SourceContext({.Time = time, .Params = MakeParams(s.P)}, UnsetFrameParams::Defaults), fb);
        const FrameBuffer fresh = Draw(s.P, s.W, s.H, time);
        // The assertion stops at the first step whose pixels differ from a fresh render.
        ASSERT_EQ(fb.Pixels, fresh.Pixels) << "step " << i;
    }
}

} // namespace TunnelSourceEffectTestFile
