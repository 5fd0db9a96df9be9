#include "effects/sources/polarwarp/PolarWarpSourceEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "core/MathConstants.h"
#include "effects/sources/rotozoom/RotoZoomParams.h"
#include "support/SourceEffectTestSupport.h"
#include "support/TestFrames.h"

namespace PolarWarpSourceEffectTestFile {

using namespace SourceTest;
using Orvanti::Core::Effects::Params::MakeParams;
using Orvanti::Core::Effects::Params::PolarWarpParams;
using Orvanti::Core::Effects::Params::RotoZoomParams;
using Orvanti::Effects::Sources::PolarWarpSourceEffect;

namespace {
FrameBuffer Draw(const SourceSpec& spec, int w = 64, int h = 48) {
    FrameBuffer fb(w, h);
    PolarWarpSourceEffect effect;
    effect.Render(SourceContext(spec, UnsetFrameParams::Defaults), fb);
    return fb;
}
} // namespace

// 64×48 at time 0, pixel (40, 24): dx = 8/24, dy = 0 → angle 0, r′ = 1/3, u = 1.5, v = 0.
// sin(1.5 × 6.28) = sin(3π − 0.00478) ≈ 0.00478.
//  plasma: hue 0.45, value 0.4012 → sector 2 (p, v, w) = (0.0401, 0.4012, 0.2929)
//  mono:   e = 0.5024
//  fire:   sin(14.13) ≈ 1 → e ≈ 1 → (1, 0.7, 0.1)
//  ice:    e = 0.5024 → (0.1256, 0.3768, 0.6029)
TEST(PolarWarpSourceEffectTest, ReferencePixelsForEachPalette) {
    struct Case {
        int Mode, R, G, B;
    };
    for (const Case& c : {Case{0, 10, 102, 74}, Case{3, 128, 128, 128}, Case{1, 255, 178, 25}, Case{2, 32, 96, 153},
                          Case{9, 10, 102, 74}}) {
        PolarWarpParams p;
        p.ColorMode = c.Mode;
        const uint32_t px = Draw({.Params = MakeParams(p)}).Row(24)[40];
        EXPECT_EQ(px, Argb(c.R, c.G, c.B)) << "mode " << c.Mode << ": " << Red(px) << " " << Green(px) << " " << Blue(px);
    }
}

// The angular term of each palette, worked in double from the formulas: fire sin(k·0.8 + v·4),
// ice sin(v·3.5 − k·0.6), plasma sin(v·6.28 + k·0.7). None is periodic with period 1 in v, so
// the ray to the left edge (v jumps by the tile count) keeps its colour seam in fire and ice.
TEST(PolarWarpSourceEffectTest, PalettesFollowTheAngularCoordinateAsWritten) {
    auto clamp01 = [](double x) { return std::clamp(x, 0.0, 1.0); };
    const double u = 1.3, t = 2.0, cs = 0.4, k = t * cs;
    for (double v : {0.0, 0.37, -0.8, 1.37, 3.1}) {
        const double fire = clamp01(0.5 + std::sin(u * 6.28 * 1.5 + k) * 0.5 + std::sin(k * 0.8 + v * 4.0) * 0.3);
        const double ice = clamp01(0.5 + std::sin(u * 6.28 + k) * 0.5 + std::sin(v * 3.5 - k * 0.6) * 0.3);
        const double plasmaValue = 0.5 * (std::sin(v * 6.28 + k * 0.7) * 0.5 + std::sin(k + u * 6.28) * 0.5) + 0.4;
        const auto f = PolarWarpSourceEffect::FireColor(float(u), float(v), float(t), float(cs));
        const auto i = PolarWarpSourceEffect::IceColor(float(u), float(v), float(t), float(cs));
        // The HSV value is the largest channel (p = 0.1 × value when the value is negative).
        const auto pl = PolarWarpSourceEffect::PlasmaColor(float(u), float(v), float(t), float(cs));
        EXPECT_NEAR(f.R, clamp01(fire * 1.6), 1e-5) << v;
        EXPECT_NEAR(f.G, clamp01(fire * 0.7), 1e-5) << v;
        EXPECT_NEAR(i.B, clamp01(ice * 1.2), 1e-5) << v;
        EXPECT_NEAR(i.G, clamp01(ice * 0.75), 1e-5) << v;
        EXPECT_NEAR(std::max({pl.R, pl.G, pl.B}), plasmaValue >= 0 ? plasmaValue : 0.1 * plasmaValue, 1e-5) << v;
    }
    // A whole turn of v changes fire and ice: sin(4) ≠ sin(0) and sin(3.5) ≠ sin(0).
    EXPECT_NE(PolarWarpSourceEffect::PaletteColor(1.3f, 0.2f, 2.0f, 0.4f, 1, 0.0f),
              PolarWarpSourceEffect::PaletteColor(1.3f, 1.2f, 2.0f, 0.4f, 1, 0.0f));
    EXPECT_NE(PolarWarpSourceEffect::PaletteColor(1.3f, 0.2f, 2.0f, 0.4f, 2, 0.0f),
              PolarWarpSourceEffect::PaletteColor(1.3f, 1.2f, 2.0f, 0.4f, 2, 0.0f));
}

TEST(PolarWarpSourceEffectTest, MissingOrForeignRecordDrawsTheDefaults) {
    const FrameBuffer reference = Draw({.Time = 1.5f, .Params = MakeParams(PolarWarpParams{})});
    EXPECT_EQ(Draw({.Time = 1.5f}).Pixels, reference.Pixels);
    EXPECT_EQ(Draw({.Time = 1.5f, .Params = MakeParams(RotoZoomParams{})}).Pixels, reference.Pixels);
}

TEST(PolarWarpSourceEffectTest, AngularTilesBelowOneActAsOne) {
    PolarWarpParams one;
    one.SpiralAmount = 0.3f;
    for (int tiles : {0, -3}) {
        PolarWarpParams p = one;
        p.AngularTiles = tiles;
        EXPECT_EQ(Draw({.Time = 0.8f, .Params = MakeParams(p)}).Pixels, Draw({.Time = 0.8f, .Params = MakeParams(one)}).Pixels);
    }
}

// Flash 1 with FlashBrightness 1 adds 1 to every channel before the clamp: the fire, ice and
// mono palettes (channels ≥ 0) turn white. The plasma's value runs from −0.1, so its
// channels can fall to −0.1 and come out at 0.9 (229) rather than white.
TEST(PolarWarpSourceEffectTest, FullFlashWhitensThePalettes) {
    PolarWarpParams p;
    p.FlashBrightness = 1.0f;
    for (int mode : {0, 1, 2, 3}) {
        p.ColorMode = mode;
        for (uint32_t px : Draw({.Time = 0.3f, .Params = MakeParams(p), .Flash = 1.0f}).Pixels) {
            if (mode == 0) {
                ASSERT_GE(std::min({Red(px), Green(px), Blue(px)}), 229);
            } else {
                ASSERT_EQ(px, 0xFFFFFFFFu) << mode;
            }
        }
    }
}

// At the centre of an even frame r = 0.0001, angle 0, so r′ = sin(t) × amp + 0.0001. With
// t = π/2 and amp = −0.0001, r′ is exactly 0: the depth is infinite, the palette NaN, and
// the pixel comes out opaque black even under a flash.
TEST(PolarWarpSourceEffectTest, InfiniteDepthGivesBlackNotGarbage) {
    PolarWarpParams p;
    p.RadiusWarpAmp = -0.0001f;
    const float halfPi = Orvanti::Core::Num::kHalfPi;
    ASSERT_EQ(std::sin(halfPi), 1.0f);
    const FrameBuffer fb = Draw({.Time = halfPi, .Params = MakeParams(p), .Flash = 1.0f});
    EXPECT_EQ(fb.Row(24)[32], 0xFF000000u);
    EXPECT_NE(fb.Row(24)[40], 0xFF000000u);
}

TEST(PolarWarpSourceEffectTest, EmptyTargetsAndHostileValues) {
    FrameBuffer none(10, 0);
    PolarWarpSourceEffect effect;
    effect.Render(SourceContext({}, UnsetFrameParams::Defaults), none);
    const std::vector<std::function<void(PolarWarpParams&)>> hostile = {
        [](auto& p) { p.Speed = kInf; },
        [](auto& p) { p.RadiusWarpFreq = kNaN; },
        [](auto& p) { p.SpiralAmount = 3e38f; p.AngularTiles = 1 << 30; },
        [](auto& p) { p.ColorSpeed = kNaN; p.ColorMode = 1; },
        [](auto& p) { p.FlashBrightness = -kInf; p.ColorMode = 2; },
    };
    for (size_t i = 0; i < hostile.size(); ++i) {
        PolarWarpParams p;
        hostile[i](p);
        for (float t : {0.0f, kNaN})
            EXPECT_TRUE(AllOpaque(Draw({.Time = t, .Params = MakeParams(p), .Flash = 0.5f}, 16, 70))) << i;
    }
}

// The 4-lane radius and angle must give the one-pixel pixels: odd sizes (scalar tails, part
// spans, the centre on a pixel or between two), every palette, hostile values. The wobble's
// sine, summed from a table rather than taken whole, may tip a truncated byte by one level;
// within 0.2 half-heights of the centre the depth 0.5 / r is so steep that the pixels are
// left to the agreement test below.
TEST(PolarWarpSourceEffectTest, FourLaneRowsMatchTheScalarKernelWithinOneLevel) {
    const std::vector<std::function<void(PolarWarpParams&)>> records = {
        [](PolarWarpParams&) {},
        [](PolarWarpParams& p) { p.SpiralAmount = 1.0f; p.Twist = 0.5f; p.AngularTiles = 6; p.ColorMode = 1; },
        [](PolarWarpParams& p) { p.RadiusWarpAmp = 0.3f; p.RadiusWarpFreq = 7.0f; p.ColorMode = 2; },
        [](PolarWarpParams& p) { p.ColorMode = 3; p.ZoomPulse = 4.0f; p.FlashBrightness = 0.7f; },
        [](PolarWarpParams& p) { p.RadiusWarpAmp = kNaN; p.Twist = kInf; },
        [](PolarWarpParams& p) { p.Speed = -kInf; p.ColorSpeed = 1e30f; p.AngularTiles = -3; },
    };
    const int sizes[][2] = {{1, 1}, {3, 5}, {67, 9}, {130, 4}, {64, 48}};
    const bool saved = PolarWarpSourceEffect::UseSimd.load();
    for (size_t ri = 0; ri < records.size(); ++ri) {
        PolarWarpParams p;
        records[ri](p);
        for (const auto& size : sizes)
            for (float time : {0.0f, 2.7f, kNaN}) {
                const SourceSpec spec{.Time = time, .Params = MakeParams(p), .Flash = 0.4f};
                PolarWarpSourceEffect::UseSimd = true;
                const FrameBuffer fast = Draw(spec, size[0], size[1]);
                PolarWarpSourceEffect::UseSimd = false;
                const FrameBuffer slow = Draw(spec, size[0], size[1]);
                for (int y = 0; y < size[1]; ++y)
                    for (int x = 0; x < size[0]; ++x) {
                        if (std::hypot(x - 0.5 * size[0], y - 0.5 * size[1]) <= 0.2 * 0.5 * size[1]) continue;
                        const uint32_t a = fast.Row(y)[x], b = slow.Row(y)[x];
                        ASSERT_LE(std::max({std::abs(Red(a) - Red(b)), std::abs(Green(a) - Green(b)),
                                            std::abs(Blue(a) - Blue(b))}), 1)
                            << "record " << ri << " " << size[0] << "x" << size[1] << " at " << x << "," << y;
                        ASSERT_EQ(a >> 24, 0xFFu);
                    }
            }
    }
    PolarWarpSourceEffect::UseSimd = saved;
}

// The geometry of every pixel is kept for the last frame size and wobble frequency: one
// effect drawing frames of changing sizes (48×64 has as many groups of four as 64×48) and
// frequencies (NaN too) draws each as a fresh one.
TEST(PolarWarpSourceEffectTest, OneEffectAcrossFrameSizesAndFrequenciesDrawsAsFreshOnes) {
    PolarWarpSourceEffect effect;
    struct Case {
        int Width, Height;
        float Frequency;
    };
    for (const Case& c : {Case{64, 48, 6.0f}, Case{30, 17, 6.0f}, Case{64, 48, 6.0f}, Case{48, 64, 6.0f},
                          Case{48, 64, 2.5f}, Case{48, 64, kNaN}, Case{48, 64, 6.0f}, Case{5, 3, 6.0f}}) {
        PolarWarpParams p;
        p.RadiusWarpFreq = c.Frequency;
        const SourceSpec spec{.Time = 1.3f, .Params = MakeParams(p)};
        FrameBuffer fb(c.Width, c.Height);
        effect.Render(SourceContext(spec, UnsetFrameParams::Defaults), fb);
        EXPECT_EQ(fb.Pixels, Draw(spec, c.Width, c.Height).Pixels) << c.Width << "x" << c.Height << " " << c.Frequency;
    }
}

// At frame size the fine sines may still tip a truncated byte: against the exact path no
// channel moves by more than one level outside 0.2 half-heights of the centre (inside, the
// depth coordinate 0.5 / r is steep and the palette aliases in both paths), and under one
// pixel in two thousand differs at all — but for the plasma, whose hue colours come from a
// table of 4096 steps (≈ 0.3 of a level each): there under one pixel in twenty (3.3 % measured).
TEST(PolarWarpSourceEffectTest, FourLaneFrameAgreesWithTheExactPathWithinOneLevelAwayFromTheCentre) {
    const int w = 640, h = 360;
    for (int mode : {0, 1}) {
        PolarWarpParams p;
        p.ColorMode = mode;
        for (float time : {1.0f, 1.5f, 2.0f}) {
            const SourceSpec spec{.Time = time, .Params = MakeParams(p)};
            const FrameBuffer fast = Draw(spec, w, h);
            const FrameBuffer exact = [&] {
                const TestFrames::ScopedValue<std::atomic<bool>> scalar(PolarWarpSourceEffect::UseSimd, false);
                return Draw(spec, w, h);
            }();
            int differing = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint32_t a = exact.Row(y)[x], b = fast.Row(y)[x];
                    if (a == b) continue;
                    ++differing;
                    const int worst = std::max({std::abs(Red(a) - Red(b)), std::abs(Green(a) - Green(b)),
                                                std::abs(Blue(a) - Blue(b))});
                    if (std::hypot(x - 0.5 * w, y - 0.5 * h) > 0.2 * 0.5 * h) {
                        EXPECT_LE(worst, 1) << "mode " << mode << " at " << x << "," << y;
                    }
                }
            EXPECT_LT(differing, w * h / (mode == 0 ? 20 : 2000)) << "mode " << mode << " t " << time;
        }
    }
}

} // namespace PolarWarpSourceEffectTestFile
