#include "effects/sources/landscape/MountainLandscapeSourceEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "support/SourceEffectTestContext.h"
#include "support/SourceEffectTestSupport.h"
#include "support/TestFrames.h"
#include "rendering/ParallelRender.h"

namespace MountainLandscapeSourceEffectTestFile {

using namespace Orvanti::Effects::Sources;
using Orvanti::Core::Effects::Params::MakeParams;
using Orvanti::Core::Effects::Params::MountainLandscapeParams;
using Orvanti::Rendering::EffectContext;
using Orvanti::Rendering::FrameBuffer;
using Orvanti::Tests::SourceContext;
using Orvanti::Tests::UnsetFrameParams;

namespace {
constexpr uint32_t kMarker = 0x12345678u;

EffectContext Ctx(float time, const MountainLandscapeParams* p, float flash = 0.0f) {
    return SourceContext({.Time = time, .Params = Orvanti::Tests::ParamsOrNull(p), .Flash = flash},
                         UnsetFrameParams::None);
}

std::vector<uint32_t> Render(const MountainLandscapeParams* p, int w, int h, float time = 1.0f) {
    FrameBuffer fb(w, h);
    std::fill(fb.Pixels.begin(), fb.Pixels.end(), kMarker);
    MountainLandscapeSourceEffect fx;
    fx.Render(Ctx(time, p), fb);
    return fb.Pixels;
}
std::vector<uint32_t> Render(MountainLandscapeParams p, int w, int h) { return Render(&p, w, h); }

uint32_t Pack(float r, float g, float b) {
    auto c = [](float v) { return static_cast<uint32_t>(std::clamp(static_cast<int>(v * 255.0f), 0, 255)); };
    return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}
uint32_t Lerp(uint32_t a, uint32_t b, float t) {
    const uint32_t w = static_cast<uint32_t>(t * 256.0f);
    auto ch = [&](int s) { return ((((a >> s) & 0xFF) * (256 - w) + ((b >> s) & 0xFF) * w) >> 8) << s; };
    return 0xFF000000u | ch(16) | ch(8) | ch(0);
}
} // namespace

TEST(MountainLandscapeSourceEffectTest, HeightAndColourHelpersWorkedByHand) {
    // One octave at the origin: (sin 0 + sin 0) / 2 + 0.5.
    EXPECT_FLOAT_EQ(MountainLandscapeSourceEffect::SampleHeight(0, 0, 1), 0.5f);
    // Two octaves at the origin: (sin 1.3 + sin 0.7) × 0.55 / (2 + 1.1) + 0.5.
    EXPECT_NEAR(MountainLandscapeSourceEffect::SampleHeight(0, 0, 2), (std::sin(1.3) + std::sin(0.7)) * 0.55 / 3.1 + 0.5, 1e-6);
    EXPECT_EQ(MountainLandscapeSourceEffect::LerpColor(0xFF000000u, 0xFFFFFFFFu, 0.5f), 0xFF7F7F7Fu);
    EXPECT_EQ(MountainLandscapeSourceEffect::LerpColor(0x00102030u, 0x00102030u, 0.0f), 0xFF102030u);
    EXPECT_EQ(MountainLandscapeSourceEffect::LerpColor(0xFF000000u, 0xFFFFFFFFu, std::nanf("")), 0xFF000000u);
    // Band tests are strict: 0.8 is rock, just above is snow; brightness clamps at 2.
    EXPECT_EQ(MountainLandscapeSourceEffect::GetTerrainColor(0.8f, 0, 0, 1), Pack(0.5f, 0.45f, 0.4f));
    EXPECT_EQ(MountainLandscapeSourceEffect::GetTerrainColor(0.81f, 7, 0, 5), 0xFFFFFFFFu);
    EXPECT_EQ(MountainLandscapeSourceEffect::GetTerrainColor(0.1f, 0, 0, 1), Pack(0.2f, 0.3f, 0.5f));
    // Palette 3 turns a full circle of hue with a shift of 1.
    EXPECT_EQ(MountainLandscapeSourceEffect::GetTerrainColor(0.3f, 3, 1.0f, 1), MountainLandscapeSourceEffect::GetTerrainColor(0.3f, 3, 0.0f, 1));
    uint32_t top, horizon, top0, horizon0;
    MountainLandscapeSourceEffect::GetSkyColors(3, top, horizon);
    EXPECT_EQ(top, Pack(0.25f, 0.45f, 0.85f));
    MountainLandscapeSourceEffect::GetSkyColors(0, top0, horizon0);
    MountainLandscapeSourceEffect::GetSkyColors(-1, top, horizon);
    EXPECT_EQ(top, top0);
    EXPECT_EQ(horizon, Pack(0.8f, 0.25f, 0.05f));
}

TEST(MountainLandscapeSourceEffectTest, FlatGroundInPerspectiveNearerRowsShowNearerGround) {
    MountainLandscapeParams p;
    p.HeightScale = 0; // flat ground 28 below the camera
    const int W = 64, H = 100, hr = 42;
    const std::vector<uint32_t> fb = Render(&p, W, H);

    // Flat ground is lit the same everywhere (normal straight up, k = 0: water band); only the
    // haze, A / 300 × 0.6, tells the distance.
    const float le = 0.6f, la = 0.7f;
    float lx = std::cos(le) * std::cos(la), ly = std::sin(le), lz = std::cos(le) * std::sin(la);
    const float hy = ly + 1, hl = std::sqrt(lx * lx + hy * hy + lz * lz);
    const float brightness = 0.18f + ly * 0.72f + std::pow(hy / hl, 8.0f) * 0.5f;
    const uint32_t terrain = Pack(brightness * 0.2f, brightness * 0.3f, brightness * 0.5f);
    const uint32_t top = Pack(0.05f, 0.03f, 0.15f), horizon = Pack(0.8f, 0.25f, 0.05f);
    auto groundAt = [&](float A) { return Lerp(terrain, horizon, A / 300.0f * 0.6f); };

    // Slow reference: a row shows the nearest sample of the march (1, 2, 3, … growing by 0.8 %
    // past 125, up to 300) that projects, at 28 / A × 70 + 42, onto or above that row.
    std::vector<float> march;
    for (float A = 1; A <= 300; A += std::max(1.0f, 0.008f * A)) march.push_back(A);
    auto nearestAt = [&](int y) {
        for (float A : march)
            if (static_cast<int>((28.0f / A) * (H * 0.7f) + hr) <= y) return A;
        return -1.0f;
    };
    // Worked by hand: the bottom row is A = 34 (1960 / 33 + 42 = 101.4 is off the frame,
    // 1960 / 34 + 42 = 99.6), the next one A = 35 (98); the farthest samples reach row 48
    // (1960 / 300 + 42 = 48.5), so rows 42..47 lie beyond the view distance.
    EXPECT_EQ(nearestAt(99), 34.0f);
    EXPECT_EQ(nearestAt(98), 35.0f);
    EXPECT_EQ(nearestAt(47), -1.0f);
    EXPECT_GT(nearestAt(48), 280.0f);
    for (int y = 0; y < H; ++y) {
        const float A = nearestAt(y);
        const uint32_t expected = y < hr ? Lerp(top, horizon, static_cast<float>(y) / hr) : (A < 0 ? horizon : groundAt(A));
        for (int x = 0; x < W; ++x) ASSERT_EQ(fb[y * W + x], expected) << x << "," << y;
    }
    EXPECT_NE(fb[99 * W], fb[60 * W]); // not one colour smeared down the column

    // Camera under the ground: the nearest sample (A = 1) already reaches the horizon row and
    // hides everything behind it.
    p.FlyHeight = -1000;
    const std::vector<uint32_t> under = Render(&p, W, H);
    for (int y = hr; y < H; ++y)
        for (int x = 0; x < W; ++x) ASSERT_EQ(under[y * W + x], groundAt(1.0f)) << x << "," << y;
}

TEST(MountainLandscapeSourceEffectTest, HorizonAndDistanceEdges) {
    MountainLandscapeParams p;
    p.Horizon = 1;
    std::vector<uint32_t> fb = Render(&p, 20, 10);
    for (int x = 0; x < 20; ++x) EXPECT_EQ(fb[9 * 20 + x], Lerp(Pack(0.05f, 0.03f, 0.15f), Pack(0.8f, 0.25f, 0.05f), 0.9f));
    // Out of range or NaN horizons stay inside the frame: all sky, or no sky.
    for (float h : {5.0f, 1e30f}) {
        p.Horizon = h;
        fb = Render(&p, 20, 10);
        EXPECT_EQ(fb, Render(MountainLandscapeParams{.Horizon = 1}, 20, 10));
    }
    for (float h : {-3.0f, std::nanf("")}) {
        p.Horizon = h;
        fb = Render(&p, 20, 10);
        EXPECT_EQ(fb, Render(MountainLandscapeParams{.Horizon = 0}, 20, 10));
    }
    // No sample within a view distance below 1: below the horizon only the haze colour.
    p = {};
    p.ViewDistance = 0.5f;
    fb = Render(&p, 20, 10);
    for (int i = 4 * 20; i < 200; ++i) EXPECT_EQ(fb[i], Pack(0.8f, 0.25f, 0.05f));
    // One row: t = 0 gives the top colour.
    p = {};
    p.Horizon = 1;
    fb = Render(&p, 5, 1);
    EXPECT_EQ(fb[0], Pack(0.05f, 0.03f, 0.15f));
}

TEST(MountainLandscapeSourceEffectTest, ClampsAndFallbacks) {
    struct Case { MountainLandscapeParams a, b; const char* name; };
    const Case cases[] = {
        {{.Octaves = 0}, {.Octaves = 1}, "octaves 0 as 1"},
        {{.Octaves = -4}, {.Octaves = 1}, "negative octaves as 1"},
        {{.Octaves = 9}, {.Octaves = 5}, "octaves 9 as 5"},
        {{.SkyMode = 4}, {.SkyMode = 0}, "sky 4 as 0"},
        {{.SkyMode = -1}, {.SkyMode = 0}, "sky -1 as 0"},
        {{.ColorPalette = 7}, {.ColorPalette = 0}, "palette 7 as 0"},
        {{.TerrainColorShift = 0.3f}, {}, "shift ignored outside palette 3"},
    };
    for (const Case& c : cases) EXPECT_EQ(Render(&c.a, 48, 30), Render(&c.b, 48, 30)) << c.name;
    const MountainLandscapeParams defaults;
    EXPECT_EQ(Render(nullptr, 48, 30), Render(&defaults, 48, 30));
}

TEST(MountainLandscapeSourceEffectTest, SerialAndParallelColumnsAgreeAndHostileValuesFinish) {
    MountainLandscapeParams p;
    p.ColorPalette = 3;
    const bool was = Orvanti::Rendering::ParallelRender::UseParallel.exchange(false);
    const auto a = Render(&p, 320, 180, 3.0f);
    Orvanti::Rendering::ParallelRender::UseParallel = true;
    const auto b = Render(&p, 320, 180, 3.0f);
    Orvanti::Rendering::ParallelRender::UseParallel = was;
    EXPECT_EQ(a, b);

    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (float v : {nan, inf, -inf, 3e38f, -3e38f}) {
        MountainLandscapeParams h;
        h.FlySpeed = h.FlyHeight = h.HeightScale = h.ViewDistance = h.HazeDensity = h.SpecularPower = v;
        h.LightAngle = h.AmbientLight = v;
        h.Octaves = std::numeric_limits<int>::max();
        const auto fb = Render(&h, 33, 21);
        for (uint32_t px : fb) EXPECT_EQ(px >> 24, 0xFFu); // every pixel written
        Render(&h, 0, 7);
        Render(&h, 7, 0);
    }
}

// The four-column march (fine sines turned on by angle addition, slopes by angle addition,
// vectorised light) against the scalar formula: over 60 default frames at 1280×720 the worst
// channel differed by 4 levels in 2,115 of 55.3 M pixels; the bound here leaves room for other
// settings. A height a hair off may also move the edge of a run by one row: such a pixel shows
// the colour of its neighbour above or below in the exact frame.
TEST(MountainLandscapeSourceEffectTest, FourColumnMarchAgreesWithTheScalarFormula) {
    // Far from the origin (x·f in the thousands) both paths round the wave angles to ~1e-4, so
    // the slopes jitter by a level or two in more pixels.
    struct Case { MountainLandscapeParams p; float time; int permille; };
    const Case cases[] = {
        {{}, 1.0f, 2},
        {{.Octaves = 5, .ColorPalette = 3}, 7.5f, 2},
        {{.FlyHeight = 60.0f, .Horizon = 0.1f, .ViewDistance = 1000.0f, .SpecularPower = 7.3f, .ColorPalette = 1}, 2.0f, 2},
        {{.FlySpeed = 400.0f, .SkyMode = 2, .ColorPalette = 2}, 30.0f, 30},
    };
    constexpr int w = 322, h = 181; // not a whole number of four-column groups
    for (const Case& c : cases) {
        FrameBuffer fast(w, h), exact(w, h);
        MountainLandscapeSourceEffect fx;
        fx.Render(Ctx(c.time, &c.p, 0.3f), fast);
        {
            const TestFrames::ScopedValue<std::atomic<bool>> scalar(MountainLandscapeSourceEffect::UseSimd, false);
            fx.Render(Ctx(c.time, &c.p, 0.3f), exact);
        }
        int differing = 0, worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t a = fast.Row(y)[x], b = exact.Row(y)[x];
                if (a == b) continue;
                ++differing;
                const bool shiftedRun = (y > 0 && exact.Row(y - 1)[x] == a) || (y + 1 < h && exact.Row(y + 1)[x] == a);
                if (shiftedRun) continue;
                for (int shift = 0; shift < 32; shift += 8)
                    worst = std::max(worst, std::abs(int((a >> shift) & 255u) - int((b >> shift) & 255u)));
            }
        EXPECT_LE(worst, 3) << "t " << c.time;
        EXPECT_LE(differing, w * h * c.permille / 1000) << "t " << c.time;
    }
}

} // namespace MountainLandscapeSourceEffectTestFile
