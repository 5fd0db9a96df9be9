#include "effects/sources/landscape/VoxelLandscapeSourceEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "support/SourceEffectTestContext.h"
#include "rendering/ParallelRender.h"

namespace VoxelLandscapeSourceEffectTestFile {

using namespace Orvanti::Effects::Sources;
using Orvanti::Core::Effects::Params::MakeParams;
using Orvanti::Core::Effects::Params::VoxelLandscapeParams;
using Orvanti::Rendering::EffectContext;
using Orvanti::Rendering::FrameBuffer;
using Orvanti::Tests::SourceContext;
using Orvanti::Tests::UnsetFrameParams;

namespace {
constexpr uint32_t kMarker = 0x12345678u;

EffectContext Ctx(float time, const VoxelLandscapeParams* p, float flash = 0.0f) {
    return SourceContext({.Time = time, .Params = Orvanti::Tests::ParamsOrNull(p), .Flash = flash},
                         UnsetFrameParams::None);
}

std::vector<uint32_t> Render(VoxelLandscapeSourceEffect& fx, const VoxelLandscapeParams* p, int w, int h, float t = 1.0f) {
    FrameBuffer fb(w, h);
    std::fill(fb.Pixels.begin(), fb.Pixels.end(), kMarker);
    fx.Render(Ctx(t, p), fb);
    return fb.Pixels;
}
std::vector<uint32_t> Render(VoxelLandscapeParams p, int w, int h, float t = 1.0f) {
    VoxelLandscapeSourceEffect fx;
    return Render(fx, &p, w, h, t);
}
int Byte(float v) { return v < 0 ? 0 : (v > 255 ? 255 : static_cast<int>(v)); }
} // namespace

TEST(VoxelLandscapeSourceEffectTest, HashAndNoiseWorkedByHand) {
    // n = 127x + 311y; n ^= n << 13; (n (n² 15731 + 789221) + 1376312589) & 0x7FFFFFFF, over 2^31.
    EXPECT_FLOAT_EQ(VoxelLandscapeSourceEffect::Hash2(0, 0), 1376312589.0f / 2147483648.0f);
    EXPECT_FLOAT_EQ(VoxelLandscapeSourceEffect::Hash2(1, 0), 1128281013.0f / 2147483648.0f);
    EXPECT_FLOAT_EQ(VoxelLandscapeSourceEffect::Hash2(0, 1), 1865220101.0f / 2147483648.0f);
    EXPECT_FLOAT_EQ(VoxelLandscapeSourceEffect::Hash2(-1, -1), 525323127.0f / 2147483648.0f);
    // Lattice points give the hash; the midpoint of an edge is the mean of its ends.
    EXPECT_FLOAT_EQ(VoxelLandscapeSourceEffect::SmoothNoise(1, 0), VoxelLandscapeSourceEffect::Hash2(1, 0));
    EXPECT_FLOAT_EQ(VoxelLandscapeSourceEffect::SmoothNoise(0.5f, 0),
                    (VoxelLandscapeSourceEffect::Hash2(0, 0) + VoxelLandscapeSourceEffect::Hash2(1, 0)) * 0.5f);
    // Far-out coordinates neither trap nor overflow.
    (void)VoxelLandscapeSourceEffect::SmoothNoise(3e38f, -3e38f);
    (void)VoxelLandscapeSourceEffect::SmoothNoise(std::nanf(""), 2.0f);
}

TEST(VoxelLandscapeSourceEffectTest, FourLaneHeightEqualsScalarHeightBitForBit) {
    uint32_t seed = 12345;
    auto next = [&] { seed = seed * 1664525u + 1013904223u; return static_cast<float>(seed >> 8) / 16777216.0f; };
    for (int i = 0; i < 20000; ++i) {
        const float x = (next() - 0.5f) * 400.0f, z = next() * 3000.0f - 100.0f, t = next() * 50.0f;
        const float ts = i % 7 == 0 ? 0.0f : next() * 3.0f;
        EXPECT_EQ(VoxelLandscapeSourceEffect::SampleHeightSimd(x, z, t, 1.0f, 1.3f, 2.5f, ts),
                  VoxelLandscapeSourceEffect::SampleHeight(x, z, t, 1.0f, 1.3f, 2.5f, ts)) << x << " " << z;
    }
    for (float far : {3e9f, -3e9f, 3e38f}) {
        const float a = VoxelLandscapeSourceEffect::SampleHeightSimd(far, far, 1, 1, 1, 1, 1);
        const float b = VoxelLandscapeSourceEffect::SampleHeight(far, far, 1, 1, 1, 1, 1);
        EXPECT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << far;
    }
}

TEST(VoxelLandscapeSourceEffectTest, FlatGroundInPerspectiveNearerRowsShowNearerGround) {
    VoxelLandscapeParams p;
    p.HeightScale = 0;
    p.NaturalColors = false;
    const int W = 40, H = 50;
    const float t = 2.0f;
    const auto px = Render(p, W, H, t);

    // Flat ground, camera 3 above it. hr = trunc(0.42 × 50) = 21; proj = 45, so a step at
    // distance d projects to 135 / d + 21.
    const int hr = 21;
    auto distance = [](int i) { return 0.5f * std::exp((1.0f - i / 200.0f) * std::log(300.0f)); };
    // Slow reference: a row shows the nearest of the 200 steps that projects onto or above it.
    auto nearestStep = [&](int y) {
        for (int i = 199; i >= 0; --i)
            if (static_cast<int>(3.0f / distance(i) * 45.0f + hr) <= y) return i;
        return -1;
    };
    // Worked by hand: the bottom row takes step 121 (d = 4.76 → 49.4; step 122, d = 4.62,
    // lands on 50, off the frame); the horizon row step 3 (d = 137.7 → 21.98; step 4, d = 133.8,
    // gives 22.01).
    EXPECT_EQ(nearestStep(49), 121);
    EXPECT_EQ(nearestStep(21), 3);
    const double phase = t * 0.04;
    auto ground = [&](int i) {
        const double d = distance(i);
        const double pp = d * 0.02 + phase;
        const double a = std::sin(2.1 * pp) * 85 + 90, b = std::sin(1.7 * pp + 1.1) * 80 + 130, c = std::sin(3.3 * pp + 2.2) * 60 + 190;
        const double fg = std::exp(-d * 0.5 * 0.03); // no warm lift (k = 0) at a clearance of 3
        auto fog = [&](double ch, double f) { return Byte(static_cast<float>(Byte(static_cast<float>(ch)) * fg + (1 - fg) * f)); };
        return 0xFF000000u | fog(a, 135) << 16 | fog(b, 170) << 8 | fog(c, 210);
    };
    for (int y = 0; y < H; ++y) {
        uint32_t expected;
        if (y < hr) {
            const float dy = 1.0f - static_cast<float>(y) / hr;
            const float gl = std::max(0.0f, 1 - 6 * dy), gl2 = gl * gl * 0.6f;
            const float sh = std::sin(dy * 3.5f + static_cast<float>(phase) * 2.1f) * 0.1f;
            const int r1 = Byte(Byte(dy * 55 + 80) + gl2 * 200), g1 = Byte(Byte(dy * 40 + 130) + gl2 * 120);
            const int b1 = Byte(Byte(dy * 50 + 190) + gl2 * 60);
            expected = 0xFF000000u | Byte(Byte(r1 + sh * 30)) << 16 | g1 << 8 | Byte(Byte(b1 - sh * 12));
        } else {
            expected = ground(nearestStep(y));
        }
        for (int x = 0; x < W; ++x)
            for (int shift : {0, 8, 16})
                ASSERT_NEAR(static_cast<double>((px[y * W + x] >> shift) & 0xFF), (expected >> shift) & 0xFF, 1)
                    << x << "," << y << " channel " << shift;
    }
    EXPECT_NE(px[49 * W], px[30 * W]); // not one colour smeared down the column
}

TEST(VoxelLandscapeSourceEffectTest, ColumnBufferFollowsTheWidth) {
    VoxelLandscapeSourceEffect fx;
    EXPECT_EQ(fx.ColumnCapacity(), 2048);
    const VoxelLandscapeParams p;
    const auto px = Render(fx, &p, 2560, 1440);
    EXPECT_GE(fx.ColumnCapacity(), 2560);
    for (uint32_t v : px) ASSERT_EQ(v >> 24, 0xFFu); // every pixel written, the last columns too
    // A narrower frame afterwards reuses the buffer and draws the same as a fresh instance.
    EXPECT_EQ(Render(fx, &p, 64, 36), Render(p, 64, 36));
    EXPECT_GE(fx.ColumnCapacity(), 2560);
}

TEST(VoxelLandscapeSourceEffectTest, EquivalentRecordsAndFallbacks) {
    struct Case { VoxelLandscapeParams a, b; const char* name; };
    const Case cases[] = {
        {{.TwistAmount = -1}, {.TwistAmount = 0}, "negative twist is off"},
        {{.TerrainScale = 0}, {.TerrainScale = 0.01f}, "terrain scale 0 as 0.01"},
        {{.TerrainScale = -5}, {.TerrainScale = 0.01f}, "negative terrain scale as 0.01"},
        {{.CameraPitch = 1e6f}, {.CameraPitch = 1e6f}, "deterministic"},
    };
    for (const Case& c : cases) EXPECT_EQ(Render(c.a, 48, 30), Render(c.b, 48, 30)) << c.name;
    VoxelLandscapeSourceEffect fx;
    const VoxelLandscapeParams defaults;
    EXPECT_EQ(Render(fx, nullptr, 48, 30), Render(defaults, 48, 30));
}

TEST(VoxelLandscapeSourceEffectTest, ZeroHeightScaleWithNaturalColoursIsGroundLevel) {
    int r, g, b, r0, g0, b0;
    VoxelLandscapeSourceEffect::NaturalPalette(0.0f, 0.0f, 0.0f, 0.0f, r, g, b);
    VoxelLandscapeSourceEffect::NaturalPalette(0.0f, 1.0f, 0.0f, 0.0f, r0, g0, b0); // e = 0.5
    EXPECT_EQ(std::tie(r, g, b), std::tie(r0, g0, b0));
    EXPECT_EQ(VoxelLandscapeSourceEffect::ClampToByte(std::nanf("")), 0);
    EXPECT_EQ(VoxelLandscapeSourceEffect::ClampToByte(300.0f), 255);
    EXPECT_EQ(VoxelLandscapeSourceEffect::ClampToByte(-1.0f), 0);
    EXPECT_EQ(VoxelLandscapeSourceEffect::ClampToByte(12.9f), 12);
}

TEST(VoxelLandscapeSourceEffectTest, OneRowAndEmptyTargets) {
    const auto px = Render(VoxelLandscapeParams{}, 16, 1);
    // hr = 0: no sky; every pixel is terrain.
    for (uint32_t v : px) EXPECT_EQ(v >> 24, 0xFFu);
    Render(VoxelLandscapeParams{}, 0, 10);
    Render(VoxelLandscapeParams{}, 10, 0);
}

TEST(VoxelLandscapeSourceEffectTest, SerialAndParallelAgreeAndHostileValuesFinish) {
    VoxelLandscapeParams p;
    p.TwistAmount = 2;
    p.NaturalColors = false;
    const bool was = Orvanti::Rendering::ParallelRender::UseParallel.exchange(false);
    const auto a = Render(p, 300, 170, 4.0f);
    Orvanti::Rendering::ParallelRender::UseParallel = true;
    const auto b = Render(p, 300, 170, 4.0f);
    Orvanti::Rendering::ParallelRender::UseParallel = was;
    EXPECT_EQ(a, b);

    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (float v : {nan, inf, -inf, 3e38f, -3e38f}) {
        VoxelLandscapeParams h;
        h.Speed = h.HeightScale = h.WaveFrequency = h.WaveAmplitude = h.FogAmount = h.CameraPitch = v;
        h.PerspectiveStrength = h.BeatPulse = h.TwistAmount = h.TerrainScale = h.ColorShift = v;
        for (bool natural : {true, false}) {
            h.NaturalColors = natural;
            for (uint32_t px : Render(h, 33, 21)) EXPECT_EQ(px >> 24, 0xFFu);
        }
    }
}

// The four-column march does the scalar float operations per lane, but for the x wave's sine (a
// polynomial a few 1e-7 off libm) and the noise's order of rounding where a tile spans few
// lattice cells, and skips only samples that cannot show, so the frames differ only in single
// pixels, a run's colour a step off or its edge a row: twisted and not, both palettes, looking
// down and up, a width not a multiple of four, and the hostile values the march must survive.
// A wrong lane, cell, step or skip would change whole runs.
TEST(VoxelLandscapeSourceEffectTest, FourColumnMarchAgreesWithTheScalarMarch) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { VoxelLandscapeParams p; float time; };
    const Case cases[] = {
        {{}, 1.0f},
        {{.TwistAmount = 2.0f, .NaturalColors = false}, 4.0f},
        {{.Speed = 3.0f, .HeightScale = 6.0f, .CameraHeight = 12.0f, .CameraPitch = -1.0f}, 9.0f},
        {{.WaveFrequency = 4.0f, .CameraPitch = 0.8f, .TerrainScale = 0.05f}, 2.5f},
        {{.Speed = nan, .TwistAmount = 3e38f, .TerrainScale = nan}, 1.0f},
        // The show's night flight, steep waves under a low camera (samples that barely show
        // beside hidden ones), and a negative height scale.
        {{.Speed = 0.6f, .ColorShift = 2.0f, .FogAmount = 0.8f, .CameraHeight = 3.5f, .CameraPitch = 0.25f,
          .NaturalColors = false}, 12.0f},
        {{.WaveFrequency = 3.0f, .WaveAmplitude = 4.0f, .CameraHeight = 0.2f, .CameraPitch = 0.5f}, 6.0f},
        {{.HeightScale = -2.0f, .CameraHeight = 0.5f}, 3.0f},
    };
    for (const Case& c : cases) {
        const auto fast = Render(c.p, 302, 171, c.time);
        const bool was = VoxelLandscapeSourceEffect::UseSimd.exchange(false);
        const auto exact = Render(c.p, 302, 171, c.time);
        VoxelLandscapeSourceEffect::UseSimd = was;
        // Over 60 frames of 1280 × 720 at most 663 pixels differed (about 11 a frame); here at
        // most 14 of these 51 642 did.
        int differing = 0;
        for (size_t i = 0; i < fast.size(); ++i) differing += fast[i] != exact[i];
        EXPECT_LE(differing, 40) << "t " << c.time;
    }
}

// One instance keeps scratch between frames: a run of sizes (a size again after others, a width
// not a multiple of four, a taller frame, the scalar path in between) and times draws what a
// fresh instance on the same path draws.
TEST(VoxelLandscapeSourceEffectTest, ReusedInstanceAcrossSizesEqualsFreshFrames) {
    struct Case { int w, h; float time; bool simd; };
    const Case cases[] = {{302, 171, 1.0f, true}, {302, 171, 7.5f, true}, {128, 300, 2.0f, true},
                          {302, 171, 3.0f, false}, {302, 171, 4.0f, true}, {66, 40, 5.0f, true}, {302, 171, 1.0f, true}};
    VoxelLandscapeParams p;
    p.CameraPitch = 0.4f;
    VoxelLandscapeSourceEffect reused;
    for (const Case& c : cases) {
        const bool was = VoxelLandscapeSourceEffect::UseSimd.exchange(c.simd);
        const auto got = Render(reused, &p, c.w, c.h, c.time);
        const auto exact = Render(p, c.w, c.h, c.time);
        VoxelLandscapeSourceEffect::UseSimd = was;
        EXPECT_TRUE(got == exact) << c.w << "x" << c.h << " t " << c.time;
    }
}

} // namespace VoxelLandscapeSourceEffectTestFile
