#include "effects/sources/generators/RadialGradientSourceEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/SourceEffectTestSupport.h"
#include "rendering/ParallelRender.h"
#include "support/TestFrames.h"

namespace RadialGradientSourceEffectTestFile {

using namespace SourceTest;
using Orvanti::Effects::Sources::RadialGradientSourceEffect;

namespace {
struct SimdSwitch : TestFrames::ScopedValue<std::atomic<bool>> {
    explicit SimdSwitch(bool on) : ScopedValue(RadialGradientSourceEffect::UseSimd, on) {}
};

FrameBuffer Draw(bool simd, int w, int h, float t, float flash = 0.0f, bool parallel = true) {
    SimdSwitch sw(simd);
    TestFrames::ScopedValue<std::atomic<bool>> pool(Orvanti::Rendering::ParallelRender::UseParallel, parallel);
    FrameBuffer fb(w, h);
    RadialGradientSourceEffect effect;
    effect.Render(SourceContext({.Time = t, .Flash = flash}, UnsetFrameParams::Defaults), fb);
    return fb;
}

double SmoothStep(double e0, double e1, double v) {
    if (v <= e0) return 0;
    if (v >= e1) return 1;
    const double u = (v - e0) / (e1 - e0);
    return u * u * (3 - 2 * u);
}

// The formula in double precision with the exact sine.
uint32_t Reference(int W, int H, int x, int y, double t, double flash) {
    const double k = std::sin(1.7 * t) * 0.08 + 1.0 + flash * 0.18, p = 1.6 * t;
    const double cx = W * 0.5 + std::sin(0.37 * t) * W * 0.04, cy = H * 0.5 + std::cos(0.29 * t) * H * 0.04;
    const double dx = (x - cx) / W, dy = (y - cy) / H, d = std::sqrt(dx * dx + dy * dy) / k;
    const double core = SmoothStep(0, 0.38, d), halo = SmoothStep(0.12, 0.58, d), fade = SmoothStep(0.08, 0.62, d);
    const double ring = (std::sin(38 * d - p) * 0.5 + 0.5) * (1 - fade);
    const double glow = std::clamp((1 - core) * 1.2 + (1 - halo) * 0.45 + ring * 0.55 + flash * 0.35, 0.0, 1.6);
    auto byte = [](double v) { return std::clamp(static_cast<int>(v), 0, 255); };
    return Argb(byte(glow * 120 + 40 + ring * 35), byte(glow * 45 + 10), byte(glow * 170 + 90 + (1 - halo) * 25));
}
} // namespace

// 100 × 100 at t = 0: centre (50, 54), scale 1; at the centre d = 0, ring 0.5 and glow
// 1.925 held at 1.6: red 249.5, green 82, blue 387 → 255.
TEST(RadialGradientSourceEffectTest, CentrePixelWorkedByHand) {
    for (bool simd : {false, true}) EXPECT_EQ(Draw(simd, 100, 100, 0.0f).Row(54)[50], Argb(249, 82, 255)) << simd;
}

// The 4-lane kernel looks colours up by distance: at 640 × 360 neighbouring pixels are
// closer than the table's steps near the centre, so its rounding shows there.
TEST(RadialGradientSourceEffectTest, BothKernelsFollowTheSlowReference) {
    struct Size { int W, H; };
    for (const Size size : {Size{101, 61}, Size{640, 360}})
        for (float t : {0.0f, 0.9f, 3.7f}) {
            const float flash = t > 1.0f ? 0.6f : 0.0f;
            const FrameBuffer scalar = Draw(false, size.W, size.H, t, flash), lanes = Draw(true, size.W, size.H, t, flash);
            FrameBuffer reference(size.W, size.H);
            for (int y = 0; y < size.H; ++y)
                for (int x = 0; x < size.W; ++x) reference.Row(y)[x] = Reference(size.W, size.H, x, y, t, flash);
            EXPECT_LE(MaxChannelDiff(scalar, reference), 1) << size.W << " " << t;
            EXPECT_LE(MaxChannelDiff(lanes, reference), 1) << size.W << " " << t;
            EXPECT_LE(MaxChannelDiff(scalar, lanes), 1) << size.W << " " << t;
        }
}

// Tall enough to be shared out over the pool: the bytes do not depend on the thread.
TEST(RadialGradientSourceEffectTest, PoolAndOneThreadGiveTheSameBytes) {
    for (bool simd : {false, true})
        for (float t : {0.4f, 2.9f}) {
            const FrameBuffer pooled = Draw(simd, 203, 301, t, 0.3f, true);
            const FrameBuffer serial = Draw(simd, 203, 301, t, 0.3f, false);
            EXPECT_EQ(pooled.Pixels, serial.Pixels) << simd << " " << t;
        }
}

TEST(RadialGradientSourceEffectTest, NarrowFramesTakeTheScalarFormula) {
    EXPECT_EQ(Draw(true, 3, 40, 1.1f).Pixels, Draw(false, 3, 40, 1.1f).Pixels);
    // width 5: one 4-lane step, then one scalar pixel per row
    const FrameBuffer a = Draw(true, 5, 40, 1.1f), b = Draw(false, 5, 40, 1.1f);
    for (int y = 0; y < 40; ++y) EXPECT_EQ(a.Row(y)[4], b.Row(y)[4]);
}

TEST(RadialGradientSourceEffectTest, HostileTimeStillDrawsOpaque) {
    for (bool simd : {false, true})
        for (float t : {kNaN, kInf, 1e30f}) EXPECT_TRUE(AllOpaque(Draw(simd, 13, 9, t, kNaN)));
}

} // namespace RadialGradientSourceEffectTestFile
