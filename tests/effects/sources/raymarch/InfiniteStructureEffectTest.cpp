// The infinite structure effect: which record it uses, step counts by quality, trace sizes
// by resolution scale, the inside fill, misses, the dot grid, the integrating camera, the
// four-ray rows against the scalar rows, and frames that hostile records cannot stall.
#include "effects/sources/raymarch/InfiniteStructureEffect.h"

#include <gtest/gtest.h>

#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "effects/sources/tunnel/TunnelParams.h"
#include "rendering/SimdSwitch.h"
#include "support/TestNumbers.h"

namespace InfiniteStructureEffectTestFile {

using namespace Orvanti::Effects::Sources;
using Orvanti::Core::Effects::Params::InfiniteStructureParams;
using Orvanti::Core::Effects::Params::MakeParams;
using Orvanti::Core::Effects::Params::ParamsPtr;
using Orvanti::Core::Effects::Params::StructurePreset;
using Orvanti::Core::Effects::Params::StructureRepeatMode;
using Orvanti::Core::Effects::Params::StructureShapeType;
using Orvanti::Rendering::EffectContext;
using Orvanti::Rendering::FrameBuffer;

namespace {

using TestNumbers::kNaN;
using Orvanti::Effects::Sources::kTagNearMiss;
using Orvanti::Effects::Sources::TraceBatch;

EffectContext Ctx(float time, ParamsPtr params, float quality = 1.0f, float scale = 1.0f, bool layered = false,
                  float clipLocal = kNaN) {
    return EffectContext{.Time = time, .DeltaTime = 1.0f / 60.0f, .PreviousFrame = nullptr, .State = Orvanti::Sequencing::SequencerState{}, .Params = std::move(params), .FrameParams = std::nullopt, .IsLayered = layered, .ClipLocalSeconds = clipLocal, .InputTexture = nullptr, .RenderedTargets = nullptr, .ModifierId = std::nullopt, .RaymarchQuality = quality, .ResolutionScale = scale};
}

// Restores the process-wide 4-lane switch when a test ends.
class SimdSwitch {
public:
    explicit SimdSwitch(bool on) : saved_(Orvanti::Rendering::UseSimdKernels.load()) {
        Orvanti::Rendering::UseSimdKernels = on;
    }
    ~SimdSwitch() { Orvanti::Rendering::UseSimdKernels = saved_; }

private:
    bool saved_;
};

// simd with refine off: the plain four-ray rows; with it on, the refined trace over them.
std::vector<uint32_t> RenderPixels(const InfiniteStructureParams* p, float t, int w, int h, bool simd,
                                   float quality = 1.0f, float scale = 1.0f, bool refine = true) {
    SimdSwitch lanes(simd);
    InfiniteStructureEffect effect;
    effect.Refine = refine;
    FrameBuffer target(w, h);
    effect.Render(Ctx(t, p ? MakeParams(*p) : nullptr, quality, scale), target);
    return target.Pixels;
}

// A single sphere of radius 1 at the origin, nothing else moving: hand-checkable scenes.
InfiniteStructureParams LoneSphere() {
    InfiniteStructureParams p;
    p.RepeatMode = StructureRepeatMode::None;
    p.PrimaryScale = 1.0f;
    p.SecondaryScale = 0.0f;
    p.TertiaryScale = 0.0f;
    p.OpenSpaceBias = 0.0f;
    p.WarpStrength = 0.0f;
    p.NoiseLikeOffsetAmount = 0.0f;
    p.BreathingAmount = 0.0f;
    p.PulseAmount = 0.0f;
    p.CamSpeed = 0.0f;
    p.CamPosZ = -5.0f;  // outside, looking at it along +z
    return p;
}

uint32_t Pack(float r, float g, float b) {
    auto c = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

int ChannelDifference(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int s : {0, 8, 16}) worst = std::max(worst, std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)));
    return worst;
}

} // namespace

TEST(InfiniteStructureEffectTest, StepCountFollowsQualityWithinItsBounds) {
    struct Case {
        int maxSteps;
        float quality;
        int expected;
    } cases[] = {
        {56, 0.5f, 28}, {56, 0.3f, 24}, {56, 0.999f, 56}, {56, 1.0f, 56}, {56, kNaN, 56},
        {100, 0.5f, 50}, {100, 0.1f, 24}, {100, 1.0f, 100},
        {101, 0.5f, 50},                  // 50.5 rounds to even
        {18, 0.5f, 18}, {16, 0.3f, 16},   // below the floor of 24: never raised, never lowered
        {0, 0.5f, 0}, {-3, 0.5f, -3},
        {INT_MAX, 1.0f, InfiniteStructureEffect::kMaxStepsCap},
        {INT_MAX, 0.5f, InfiniteStructureEffect::kMaxStepsCap},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InfiniteStructureEffect::StepsForQuality(c.maxSteps, c.quality), c.expected)
            << c.maxSteps << " at " << c.quality;
}

TEST(InfiniteStructureEffectTest, ReducedQualityRendersLikeTheLoweredRecord) {
    InfiniteStructureParams p = InfiniteStructureParams::FromPreset(StructurePreset::CrystalLattice);
    p.StepScale = 0.2f;  // short steps, so the step budget shows in the picture
    InfiniteStructureParams lowered = p;
    lowered.MaxSteps = 32;  // 64 × 0.5
    EXPECT_EQ(RenderPixels(&p, 2.0f, 48, 32, true, 0.5f), RenderPixels(&lowered, 2.0f, 48, 32, true, 1.0f));
    EXPECT_NE(RenderPixels(&p, 2.0f, 48, 32, true, 0.5f), RenderPixels(&p, 2.0f, 48, 32, true, 1.0f));
}

TEST(InfiniteStructureEffectTest, TraceSizeFollowsTheResolutionScale) {
    struct Case {
        int w, h;
        float scale;
        int ew, eh;
    } cases[] = {
        {1280, 720, 0.5f, 640, 360}, {1280, 720, 0.1f, 320, 180}, {1280, 720, 0.9995f, 1280, 720},
        {1280, 720, 1.0f, 1280, 720}, {1280, 720, 3.0f, 1280, 720}, {1280, 720, kNaN, 1280, 720},
        {20, 20, 0.25f, 8, 8}, {1282, 3, 0.5f, 641, 8},
    };
    for (const Case& c : cases) {
        int w = 0, h = 0;
        InfiniteStructureEffect::TraceSize(c.w, c.h, c.scale, w, h);
        EXPECT_EQ(w, c.ew) << c.scale;
        EXPECT_EQ(h, c.eh) << c.scale;
    }
}

TEST(InfiniteStructureEffectTest, ReducedSizeFillsEveryPixelOpaque) {
    InfiniteStructureEffect effect;
    FrameBuffer target(101, 57);  // layered: starts transparent, so an unwritten pixel shows
    effect.Render(Ctx(1.5f, nullptr, 1.0f, 0.5f, true), target);
    const std::vector<uint32_t>& px = target.Pixels;
    // The shared bilinear upscale truncates its weighted sums, so opaque can come out as 254.
    for (uint32_t c : px) ASSERT_GE(c >> 24, 254u);
    EXPECT_GT(std::set<uint32_t>(px.begin(), px.end()).size(), 50u);  // a picture, not one colour
}

TEST(InfiniteStructureEffectTest, WithoutItsRecordItUsesTheFirstPreset) {
    const InfiniteStructureParams preset = InfiniteStructureParams::FromPreset(StructurePreset::OrganicBlobField);
    const InfiniteStructureParams memberDefaults;
    const auto none = RenderPixels(nullptr, 2.5f, 40, 24, true);
    EXPECT_EQ(none, RenderPixels(&preset, 2.5f, 40, 24, true));
    EXPECT_NE(none, RenderPixels(&memberDefaults, 2.5f, 40, 24, true));

    InfiniteStructureEffect effect;
    FrameBuffer other(40, 24);
    effect.Render(Ctx(2.5f, MakeParams(Orvanti::Core::Effects::Params::TunnelParams{})), other);  // another record
    EXPECT_EQ(other.Pixels, none);
}

TEST(InfiniteStructureEffectTest, ClipLocalTimeDrivesTheStructure) {
    InfiniteStructureEffect a, b;
    FrameBuffer fa(32, 20), fb(32, 20);
    a.Render(Ctx(9.0f, nullptr, 1, 1, false, 1.25f), fa);
    b.Render(Ctx(1.25f, nullptr), fb);
    EXPECT_EQ(fa.Pixels, fb.Pixels);
}

TEST(InfiniteStructureEffectTest, CameraInsideFillsWithAccentMixedTowardFog) {
    InfiniteStructureParams p = LoneSphere();
    p.CamPosZ = 0.8f;  // distance −0.2: k = 0.4
    for (bool simd : {false, true}) {
        const std::vector<uint32_t> px = RenderPixels(&p, 1.0f, 16, 9, simd);
        const uint32_t expected = Pack(0.6f * p.AccentColorR + 0.4f * p.FogColorR,
                                       0.6f * p.AccentColorG + 0.4f * p.FogColorG,
                                       0.6f * p.AccentColorB + 0.4f * p.FogColorB);
        for (uint32_t c : px) ASSERT_EQ(c, expected);
    }
}

TEST(InfiniteStructureEffectTest, NoStepsMakeEveryPixelAMissWithItsSkyGlow) {
    InfiniteStructureParams p = LoneSphere();
    p.MaxSteps = 0;
    p.FogColorR = 0.2f;
    p.GlowColorG = 1.0f;
    const int W = 22, H = 10;  // 22 = one four-ray block of 16, one of 4, two scalar tail columns
    // Scalar rows, four-ray rows, and the refined trace, which blends the middle row from the
    // rows above and below it (their means are within a level of it).
    const struct { bool Simd, Refine; int Blend; } paths[] = {{false, false, 0}, {true, false, 0}, {true, true, 1}};
    for (const auto [simd, refine, blend] : paths) {
        const std::vector<uint32_t> px = RenderPixels(&p, 1.0f, W, H, simd, 1.0f, 1.0f, refine);
        // Middle row of a level camera: no vertical component, h = 0.05.
        const float a = 1.0f - std::exp(-p.MaxDistance * p.FogDensity);
        auto miss = [&](float h) {
            const float sky[3] = {p.FogColorR + p.GlowColorR * 0.4f * h, p.FogColorG + p.GlowColorG * 0.4f * h,
                                  p.FogColorB + p.GlowColorB * 0.4f * h};
            const float fog[3] = {p.FogColorR, p.FogColorG, p.FogColorB};
            return Pack(sky[0] + (fog[0] - sky[0]) * a, sky[1] + (fog[1] - sky[1]) * a, sky[2] + (fog[2] - sky[2]) * a);
        };
        for (int x = 0; x < W; ++x) EXPECT_LE(ChannelDifference(px[(H / 2) * W + x], miss(0.05f)), blend) << x;
        // Row 0 looks up: a tilt of tan(40°)/2 before normalising.
        const float tanHalf = std::tan(80.0f * 3.14159274f / 360.0f);
        const float w = 0.5f * tanHalf, u = -0.5f * (W / float(H)) * tanHalf;
        const float dirY = w / std::sqrt(1.0f + u * u + w * w);
        EXPECT_LE(ChannelDifference(px[0], miss(0.3f * dirY + 0.05f)), 1) << simd;
    }
}

TEST(InfiniteStructureEffectTest, DotGridWritesOnlyItsCrosses) {
    InfiniteStructureParams p = LoneSphere();
    p.MaxSteps = 0;  // every dot is the (non-black) sky
    p.FogColorR = 0.5f;
    p.DotSpacing = 4;
    for (int size : {1, 3, 0, INT_MAX}) {
        p.DotSize = size;
        const int arms = std::clamp(size, 1, 11) - 1;
        std::set<std::pair<int, int>> expected;
        for (int y = 0; y < 10; y += 4)
            for (int x = 0; x < 10; x += 4) {
                expected.insert({x, y});
                for (int i = 1; i <= arms; ++i)
                    for (auto [dx, dy] : {std::pair{-i, 0}, {i, 0}, {0, -i}, {0, i}})
                        if (x + dx >= 0 && x + dx < 10 && y + dy >= 0 && y + dy < 10) expected.insert({x + dx, y + dy});
            }
        for (bool layered : {false, true}) {
            InfiniteStructureEffect effect;
            FrameBuffer target(10, 10);
            std::fill(target.Pixels.begin(), target.Pixels.end(), 0x12345678u);
            effect.Render(Ctx(1.0f, MakeParams(p), 1, 0.5f, layered), target);
            const uint32_t background = layered ? 0x12345678u : 0xFF000000u;
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 10; ++x) {
                    const bool dot = expected.count({x, y}) != 0;
                    EXPECT_EQ(target.Pixels[y * 10 + x] != background, dot) << size << " " << x << "," << y;
                }
        }
    }
}

TEST(InfiniteStructureEffectTest, DotGridOfSpacingOneTracesEveryPixelAtFullSize) {
    InfiniteStructureParams p = InfiniteStructureParams::FromPreset(StructurePreset::Hybrid);
    p.DotSpacing = 1;
    InfiniteStructureParams plain = p;
    plain.DotSpacing = 0;
    EXPECT_EQ(RenderPixels(&p, 3.0f, 30, 18, true, 1.0f, 0.5f), RenderPixels(&plain, 3.0f, 30, 18, false));
}

TEST(InfiniteStructureEffectTest, PlotDotClipsAtTheEdges) {
    std::vector<uint32_t> px(5 * 5, 0);
    InfiniteStructureEffect::PlotDot(px.data(), 5, 5, 0, 2, 7, 3);
    const std::set<int> written = {2 * 5 + 0, 2 * 5 + 1, 2 * 5 + 2, 1 * 5, 0 * 5, 3 * 5, 4 * 5};
    for (int i = 0; i < 25; ++i) EXPECT_EQ(px[i], written.count(i) ? 7u : 0u) << i;
    std::vector<uint32_t> none(4, 0);
    InfiniteStructureEffect::PlotDot(none.data(), 2, 2, -1, 5, 9, 1);
    EXPECT_EQ(none, std::vector<uint32_t>(4, 0));
}

TEST(InfiniteStructureEffectTest, IntegratingCameraAdvancesByWholeFramesAndResetsOnJumps) {
    InfiniteStructureParams p;
    p.CamSpeed = 2.0f;
    p.RealCamSpeed = 6.0f;
    p.CamYaw = 0.1f;
    p.RealCamYaw = 0.3f;
    p.CamPitch = 0.05f;
    p.RealCamPitch = 0.2f;
    p.CamRoll = 0.01f;
    p.RealCamRoll = 0.4f;
    const float f = 1.0f / 60.0f;
    auto frames = [&](float from, float to) {
        return static_cast<int>(std::floor(to / f)) - static_cast<int>(std::floor(from / f));
    };
    auto expectReset = [&](const InfiniteStructureEffect& e, float t) {
        EXPECT_FLOAT_EQ(e.IntegratedDistance(), 8.0f * t);
        EXPECT_FLOAT_EQ(e.IntegratedYaw(), 0.4f * t);
        EXPECT_FLOAT_EQ(e.IntegratedPitch(), 0.25f * t);
        EXPECT_FLOAT_EQ(e.IntegratedRoll(), 0.41f * t);
        EXPECT_EQ(e.LastTime(), t);
    };

    InfiniteStructureEffect e;
    EXPECT_TRUE(std::isnan(e.LastTime()));
    e.UpdateCamera(p, 1.0f);
    expectReset(e, 1.0f);

    const int n = frames(1.0f, 1.3f);
    EXPECT_TRUE(n == 17 || n == 18) << n;
    e.UpdateCamera(p, 1.3f);
    EXPECT_FLOAT_EQ(e.IntegratedDistance(), 8.0f + 6.0f * (n * f));
    EXPECT_FLOAT_EQ(e.IntegratedYaw(), 0.4f + 0.3f * (n * f));
    EXPECT_FLOAT_EQ(e.IntegratedRoll(), 0.41f + 0.4f * (n * f));

    const float before = e.IntegratedDistance();
    e.UpdateCamera(p, 1.3f);             // same 1/60 s frame
    EXPECT_EQ(e.IntegratedDistance(), before);
    e.UpdateCamera(p, 1.3f - 0.03f);     // a little back: no reset, no motion
    EXPECT_EQ(e.IntegratedDistance(), before);

    e.UpdateCamera(p, 1.17f);            // back by more than 0.05 s
    expectReset(e, 1.17f);
    e.UpdateCamera(p, 1.8f);             // ahead by more than 0.5 s
    expectReset(e, 1.8f);
    e.UpdateCamera(p, 0.0005f);          // restart
    expectReset(e, 0.0005f);
}

TEST(InfiniteStructureEffectTest, CameraIntegratesOnlyTheRatesThatAreSet) {
    InfiniteStructureParams p;
    p.CamSpeed = 1.0f;
    p.RealCamSpeed = 6.0f;
    p.CamYaw = 0.2f;
    InfiniteStructureEffect e;
    e.UpdateCamera(p, 2.0f);
    const InfiniteStructureEffect::Camera cam = e.UpdateCamera(p, 2.25f);
    EXPECT_NEAR(cam.Forward.x, std::sin(0.2f * 2.25f), 1e-6f);  // yaw follows CamYaw × t
    EXPECT_NEAR(cam.Forward.z, std::cos(0.2f * 2.25f), 1e-6f);
    const float f = 1.0f / 60.0f;
    const int n = static_cast<int>(std::floor(2.25f / f)) - static_cast<int>(std::floor(2.0f / f));
    EXPECT_FLOAT_EQ(e.IntegratedDistance(), 14.0f + 6.0f * (n * f));

    InfiniteStructureParams plain;  // no real rates: distance and time simply follow
    InfiniteStructureEffect following;
    following.UpdateCamera(plain, 3.5f);
    EXPECT_FLOAT_EQ(following.IntegratedDistance(), 7.0f);
    EXPECT_EQ(following.LastTime(), 3.5f);
}

TEST(InfiniteStructureEffectTest, CameraBasisHandlesRollAndStraightUp) {
    InfiniteStructureEffect e;
    InfiniteStructureParams p;
    p.CamRoll = 0.0005f;  // below the threshold even at large t
    const auto level = e.UpdateCamera(p, 1000.0f);
    EXPECT_EQ(level.Up.y, 1.0f);
    EXPECT_EQ(level.Right.x, -1.0f);

    p.CamRoll = 0.5f;
    const auto rolled = e.UpdateCamera(p, 1.0f);
    EXPECT_NEAR(rolled.Right.x, -std::cos(0.5f), 1e-6f);
    EXPECT_NEAR(rolled.Right.y, std::sin(0.5f), 1e-6f);

    InfiniteStructureParams up;
    up.CamPitch = -1.57079637f;
    const auto cam = e.UpdateCamera(up, 1.0f);
    EXPECT_EQ(cam.Right.x, 1.0f);
    EXPECT_EQ(cam.Right.y, 0.0f);
    EXPECT_NEAR(cam.Forward.y, 1.0f, 1e-6f);
}

// The four-ray rows may differ from the scalar rows only through the sine approximations
// and rounding inside the lane distances; measured here per preset.
TEST(InfiniteStructureEffectTest, FourRayRowsAgreeWithScalarRows) {
    const int W = 203, H = 64;  // 12 blocks of 16, 2 of 4, and 3 scalar tail columns per row
    for (int preset = 1; preset <= 7; ++preset) {
        const InfiniteStructureParams p = InfiniteStructureParams::FromPreset(static_cast<StructurePreset>(preset));
        const auto lanes = RenderPixels(&p, 4.2f, W, H, true, 1.0f, 1.0f, false);
        const auto scalar = RenderPixels(&p, 4.2f, W, H, false);
        int off = 0, worst = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const int d = ChannelDifference(lanes[y * W + x], scalar[y * W + x]);
                if (x >= 200) { ASSERT_EQ(d, 0) << "tail column " << x; } // the tail is the scalar march
                if (d > 8) ++off;
                worst = std::max(worst, d);
            }
        // A hit moved by the approximations changes a handful of edge pixels, never a region.
        EXPECT_LE(off, W * H / 1000) << "preset " << preset << " worst " << worst;
        RecordProperty("preset" + std::to_string(preset), std::to_string(off) + " px > 8, worst " + std::to_string(worst));
    }
}

// The refined trace draws the four-ray path. With a tolerance below 0 every pixel goes
// through the tracer and must be the pixel the four-ray rows draw there (rays, march,
// shading and the scalar last columns alike); with the effect's tolerances every pixel of
// any size is written, at the trace size when the resolution scale reduces it.
TEST(InfiniteStructureEffectTest, RefinedTraceDrawsTheFourRayRowsPixels) {
    InfiniteStructureParams hostile = InfiniteStructureParams::FromPreset(StructurePreset::AlienTunnel);
    hostile.CellSizeY = 0.0f;
    hostile.WarpFrequency = std::numeric_limits<float>::infinity();
    hostile.HitEpsilon = kNaN;
    const InfiniteStructureParams records[] = {
        InfiniteStructureParams::FromPreset(StructurePreset::OrganicBlobField),
        InfiniteStructureParams::FromPreset(StructurePreset::CrystalLattice),
        InfiniteStructureParams::FromPreset(StructurePreset::OrganicMesh),
        InfiniteStructureParams::FromPreset(StructurePreset::PsychedelicVeils), hostile};
    const struct { int W, H; float Scale; } sizes[] = {{41, 23, 1.0f}, {7, 5, 1.0f}, {1, 1, 1.0f}, {2, 9, 1.0f},
                                                       {96, 54, 0.5f}};
    for (const InfiniteStructureParams& p : records)
        for (const auto& size : sizes) {
            const std::string where = std::to_string(&p - records) + " at " + std::to_string(size.W) + "x" +
                                      std::to_string(size.H) + " scale " + std::to_string(size.Scale);
            SimdSwitch lanes(true);
            InfiniteStructureEffect rows, traced, refined;
            rows.Refine = false;
            traced.RefineTolerance = -1;
            FrameBuffer a(size.W, size.H), b(size.W, size.H), c(size.W, size.H);
            for (FrameBuffer* f : {&a, &b, &c}) std::fill(f->Pixels.begin(), f->Pixels.end(), 0x12345678u);
            // Layered, so that a pixel left unwritten keeps its transparent fill.
            rows.Render(Ctx(6.5f, MakeParams(p), 0.9f, size.Scale, true), a);
            traced.Render(Ctx(6.5f, MakeParams(p), 0.9f, size.Scale, true), b);
            refined.Render(Ctx(6.5f, MakeParams(p), 0.9f, size.Scale, true), c);
            EXPECT_EQ(a.Pixels, b.Pixels) << where;
            int traceW = 0, traceH = 0;
            InfiniteStructureEffect::TraceSize(size.W, size.H, size.Scale, traceW, traceH);
            EXPECT_EQ(traced.TracedLastFrame(), int64_t{traceW} * traceH) << where;
            EXPECT_LE(refined.TracedLastFrame(), int64_t{traceW} * traceH) << where;
            // The shared bilinear upscale truncates its weighted sums, so opaque can come out as 254.
            for (uint32_t px : c.Pixels) ASSERT_GE(px >> 24, 254u) << where;
        }
}

// Against the exact scalar path, every preset over a few frames: blended pixels are means of
// smooth shading, so nearly all differ by a level or two; what differs more are single
// pixels on silhouettes and edges. The bounds are those measured here with some room (the
// kernel-agreement bench's figures at 1280×720 are in InfiniteStructureRows.cpp).
TEST(InfiniteStructureEffectTest, RefinedFrameKeepsCloseToTheExactOne) {
    constexpr int W = 320, H = 180;
    struct Bound {
        int Worst;
        long OverEight;       // pixels more than 8 levels off, over the three frames
        int TracedPercent;    // of the pixels of the three frames
    };
    const Bound bounds[8] = {{},          {45, 15, 30}, {90, 20, 30}, {20, 10, 25},
                             {12, 5, 20}, {30, 15, 35}, {180, 700, 85}, {30, 15, 15}};
    for (int preset = 1; preset <= 7; ++preset) {
        const InfiniteStructureParams p = InfiniteStructureParams::FromPreset(static_cast<StructurePreset>(preset));
        InfiniteStructureEffect exact, refined;
        FrameBuffer a(W, H), b(W, H);
        long differing = 0, overEight = 0;
        int worst = 0;
        int64_t traced = 0;
        for (float t : {1.0f, 1.4f, 1.8f}) {
            {
                SimdSwitch scalar(false);
                exact.Render(Ctx(t, MakeParams(p)), a);
            }
            SimdSwitch lanes(true);
            refined.Render(Ctx(t, MakeParams(p)), b);
            traced += refined.TracedLastFrame();
            for (size_t i = 0; i < a.Pixels.size(); ++i) {
                const int d = ChannelDifference(a.Pixels[i], b.Pixels[i]);
                differing += d > 0;
                overEight += d > 8;
                worst = std::max(worst, d);
            }
        }
        RecordProperty("preset" + std::to_string(preset),
                       std::to_string(differing) + " differ, " + std::to_string(overEight) + " > 8, worst " +
                           std::to_string(worst) + ", traced " + std::to_string(traced));
        EXPECT_LE(traced, int64_t{W} * H * 3 * bounds[preset].TracedPercent / 100) << preset;
        EXPECT_LE(worst, bounds[preset].Worst) << preset;
        EXPECT_LE(overEight, bounds[preset].OverEight) << preset;
        EXPECT_LE(differing, long{W} * H * 3 / 4) << preset;  // a quarter of the pixels of the frames
    }
}

// Each traced ray's tag: a lone sphere seen from 5 units away (radius 1, so its silhouette
// lies between columns 48 and 49 of a 66 × 64 buffer, whose middle column is 33) is a hit in the middle, a ray
// that passes it within the grazing reach and goes on is marked, one farther out is plain
// sky, and one out of steps first is a step-limit miss; the buffer's last width mod 4
// columns (the scalar march) are always marked.
TEST(InfiniteStructureEffectTest, TraceTagsNameWhatTheRayShows) {
    InfiniteStructureParams p = LoneSphere();
    constexpr int W = 66, H = 64;
    const InfiniteStructureEffect::FrameConstants frame(1.0f, p);
    InfiniteStructureEffect probe;
    const auto cam = probe.UpdateCamera(p, 1.0f);
    const float tanHalf = std::tan(p.FovDegrees * 3.14159274f / 360.0f);
    std::vector<uint32_t> pixels(W * H);
    const struct { int X, MaxSteps; int Tag; } cases[] = {
        {33, 56, InfiniteStructureEffect::TagHit},
        {48, 56, InfiniteStructureEffect::TagHit},
        {49, 56, InfiniteStructureEffect::TagSky | kTagNearMiss},  // 0.027 off the sphere at t ≈ 4.9
        {50, 56, InfiniteStructureEffect::TagSky | kTagNearMiss},  // 0.088 off: within two pixels (0.128)
        {52, 56, InfiniteStructureEffect::TagSky},                 // 0.21 off
        {60, 3, InfiniteStructureEffect::TagStepLimit},
        {64, 56, kTagNearMiss},
        {65, 56, kTagNearMiss},
    };
    for (const auto& c : cases) {
        p.MaxSteps = c.MaxSteps;
        const auto rows = InfiniteStructureEffect::MakeSimdRowContext(pixels.data(), W, H, 1.0f / H, tanHalf,
                                                                      cam.Position, cam.Forward, cam.Right, cam.Up,
                                                                      1.0f, p, frame, p.StepScale, 0.0f);
        TraceBatch batch;
        batch.Count = 1;
        batch.Xs[0] = c.X;
        batch.Ys[0] = H / 2;
        InfiniteStructureEffect::TraceBatchOf(rows, batch);
        EXPECT_EQ(batch.Tags[0], c.Tag) << c.X << " with " << c.MaxSteps << " steps";
        if (c.X < 64) {
            std::vector<uint32_t> row(W * H);
            auto plain = InfiniteStructureEffect::MakeSimdRowContext(row.data(), W, H, 1.0f / H, tanHalf, cam.Position,
                                                                     cam.Forward, cam.Right, cam.Up, 1.0f, p, frame,
                                                                     p.StepScale, 0.0f);
            InfiniteStructureEffect::RenderRowSimd(plain, H / 2);
            EXPECT_EQ(batch.Colours[0], row[(H / 2) * W + c.X]) << c.X;  // the rows' pixel
        }
    }
}

TEST(InfiniteStructureEffectTest, PerCellVariationAlwaysUsesTheScalarRows) {
    InfiniteStructureParams p = InfiniteStructureParams::FromPreset(StructurePreset::Hybrid);
    p.PerCellShapeVariation = true;
    EXPECT_EQ(RenderPixels(&p, 1.0f, 36, 20, true), RenderPixels(&p, 1.0f, 36, 20, false));
}

TEST(InfiniteStructureEffectTest, OneThreadAndAllThreadsDrawTheSameFrame) {
    const InfiniteStructureParams p = InfiniteStructureParams::FromPreset(StructurePreset::PsychedelicVeils);
    for (bool simd : {false, true}) {
        std::vector<uint32_t> serial;
        tbb::task_arena one(1);
        one.execute([&] { serial = RenderPixels(&p, 6.0f, 96, 70, simd); });
        EXPECT_EQ(serial, RenderPixels(&p, 6.0f, 96, 70, simd));
    }
}

// Values a scene file may carry must neither stall a frame nor leave pixels unwritten.
TEST(InfiniteStructureEffectTest, HostileRecordsStillFinishTheFrame) {
    const float inf = std::numeric_limits<float>::infinity();
    auto with = [](auto change) {
        InfiniteStructureParams p = InfiniteStructureParams::FromPreset(StructurePreset::AlienTunnel);
        change(p);
        return p;
    };
    const InfiniteStructureParams cases[] = {
        with([](auto& p) { p.MaxSteps = INT_MAX; }),
        with([](auto& p) { p.MaxSteps = INT_MAX; p.StepScale = 0.0f; }),
        with([](auto& p) { p.MaxSteps = INT_MAX; p.StepScale = -1.0f; }),
        with([&](auto& p) { p.MaxSteps = INT_MAX; p.StepScale = kNaN; }),
        with([](auto& p) { p.MaxSteps = INT_MAX; p.HitEpsilon = -1.0f; }),
        with([&](auto& p) { p.MaxDistance = inf; p.HitEpsilon = 0.0f; }),
        with([&](auto& p) { p.FovDegrees = kNaN; p.CellSizeX = 0.0f; }),
        with([&](auto& p) { p.CamSpeed = inf; p.PrimaryScale = -2.0f; p.SecondaryScale = -1.0f; }),
        with([](auto& p) { p.DotSpacing = 1; p.DotSize = INT_MAX; }),
        with([](auto& p) { p.DotSpacing = INT_MAX; p.DotSize = -5; }),
        with([](auto& p) { p.PrimaryShape = static_cast<StructureShapeType>(99); p.PerCellShapeVariation = true; p.CellSizeY = kNaN; }),
    };
    for (const InfiniteStructureParams& p : cases)
        for (bool simd : {false, true}) {
            const auto px = RenderPixels(&p, 3.0f, 40, 24, simd);
            for (uint32_t c : px) ASSERT_EQ(c >> 24, 0xFFu);
        }
}

// The row workers on plain threads, one thread per row in one go (so a race checker sees
// every pair of rows overlap): plain and four-ray rows give the serial picture; dot rows
// whose crosses overlap their neighbours' (size 4, spacing 2) write exactly the crosses.
TEST(InfiniteStructureEffectTest, RowWorkersShareNothingButTheirRows) {
    const int W = 40, H = 24;
    InfiniteStructureParams p = InfiniteStructureParams::FromPreset(StructurePreset::BioMechanicalCells);
    InfiniteStructureEffect effect;
    const float t = 2.0f;
    const auto cam = effect.UpdateCamera(p, t);
    const InfiniteStructureEffect::FrameConstants frame(t, p);
    FrameBuffer threaded(W, H), serial(W, H);
    InfiniteStructureEffect::RowContext rows;
    rows.Record = &p;
    rows.TargetPixels = threaded.Data();
    rows.OutputPixels = threaded.Data();
    rows.TargetWidth = rows.RenderWidth = W;
    rows.TargetHeight = rows.RenderHeight = H;
    rows.InvTargetHeight = rows.InvRenderHeight = 1.0f / H;
    rows.TanHalfFov = std::tan(p.FovDegrees * 3.14159274f / 360.0f);
    rows.Time = t;
    rows.StepScale = p.StepScale;
    rows.Forward = cam.Forward;
    rows.Right = cam.Right;
    rows.Up = cam.Up;
    rows.CameraPosition = cam.Position;
    rows.Frame = frame;
    auto onThreads = [](int count, const auto& body) {
        std::vector<std::thread> threads;
        for (int i = 0; i < count; ++i) threads.emplace_back([&body, i] { body(i); });
        for (std::thread& th : threads) th.join();
    };

    onThreads(H, [&](int y) { InfiniteStructureEffect::RenderRow(rows, y); });
    InfiniteStructureEffect::RowContext serialRows = rows;
    serialRows.TargetPixels = serialRows.OutputPixels = serial.Data();
    for (int y = 0; y < H; ++y) InfiniteStructureEffect::RenderRow(serialRows, y);
    EXPECT_EQ(threaded.Pixels, serial.Pixels);

    std::fill(threaded.Pixels.begin(), threaded.Pixels.end(), 0u);
    InfiniteStructureEffect::SimdRowContext lanes;  // what RenderRowsSimd builds, filled by hand
    lanes.Record = &p;
    lanes.OutputPixels = threaded.Data();
    lanes.RenderWidth = W;
    lanes.RenderHeight = H;
    lanes.InvRenderHeight = 1.0f / H;
    lanes.TanHalfFov = rows.TanHalfFov;
    lanes.Time = t;
    lanes.StepScale = p.StepScale;
    lanes.MaxSteps = p.MaxSteps;
    lanes.CameraPosition = cam.Position;
    lanes.Forward = cam.Forward;
    lanes.Right = cam.Right;
    lanes.Up = cam.Up;
    lanes.Frame = frame;
    lanes.HalfWidth4 = Orvanti::Core::Float4(W * 0.5f);
    lanes.InvRenderHeight4 = Orvanti::Core::Float4(1.0f / H);
    lanes.TanHalfFov4 = Orvanti::Core::Float4(rows.TanHalfFov);
    lanes.ForwardX4 = Orvanti::Core::Float4(cam.Forward.x);
    lanes.ForwardY4 = Orvanti::Core::Float4(cam.Forward.y);
    lanes.ForwardZ4 = Orvanti::Core::Float4(cam.Forward.z);
    lanes.RightX4 = Orvanti::Core::Float4(cam.Right.x);
    lanes.RightY4 = Orvanti::Core::Float4(cam.Right.y);
    lanes.RightZ4 = Orvanti::Core::Float4(cam.Right.z);
    lanes.UpX4 = Orvanti::Core::Float4(cam.Up.x);
    lanes.UpY4 = Orvanti::Core::Float4(cam.Up.y);
    lanes.UpZ4 = Orvanti::Core::Float4(cam.Up.z);
    onThreads(H, [&](int y) { InfiniteStructureEffect::RenderRowSimd(lanes, y); });
    std::vector<uint32_t> lanePicture = threaded.Pixels;
    FrameBuffer viaPool(W, H);
    InfiniteStructureEffect::RenderRowsSimd(viaPool.Data(), W, H, 1.0f / H, rows.TanHalfFov, cam.Position, cam.Forward,
                                            cam.Right, cam.Up, t, p, frame, p.StepScale, 0.0f);
    EXPECT_EQ(lanePicture, viaPool.Pixels);

    std::fill(threaded.Pixels.begin(), threaded.Pixels.end(), 0u);
    const InfiniteStructureEffect::DotGridContext dots{&rows, 2, 4};
    onThreads((H + 1) / 2, [&](int r) { InfiniteStructureEffect::RenderDotRow(dots, r); });
    // Crosses centred on even (x, y) cover every pixel with an even x or an even y, several
    // times over; the odd-odd pixels between them stay untouched.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            ASSERT_EQ(threaded.Pixels[y * W + x] >> 24, (x % 2 == 0 || y % 2 == 0) ? 0xFFu : 0u) << x << "," << y;
}

TEST(InfiniteStructureEffectTest, StoredOnlyMembersChangeNoPixel) {
    const InfiniteStructureParams base = InfiniteStructureParams::FromPreset(StructurePreset::Hybrid);
    InfiniteStructureParams stored = base;
    stored.Preset = StructurePreset::PsychedelicVeils;
    stored.Density = -40.0f;
    stored.ShadowStrength = kNaN;
    EXPECT_EQ(RenderPixels(&base, 1.7f, 32, 18, true), RenderPixels(&stored, 1.7f, 32, 18, true));
}

} // namespace InfiniteStructureEffectTestFile
