// The woven tube: per-frame constants (march limit from fog, sector count, density and
// jitter rules), the sector hash, the tentacle field against a slow reference and its
// per-frame table, the slot rules, camera and rays, misses, shading switches, whole frames
// (opaque, same as a serial row loop, hostile records) and the record's JSON form.
#include "effects/sources/raymarch/TubeWeaveEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/MathConstants.h"
#include "core/json/SceneJson.h"
#include "core/json/TimelineJsonContext.h"
#include "effects/sources/TrigLut.h"
#include "effects/sources/raymarch/LinearArgb.h"
#include "rendering/SimdMath.h"
#include "rendering/SimdSwitch.h"
#include "sequencing/ManualSequencer.h"
#include "support/TestNumbers.h"

namespace TubeWeaveEffectTestFile {

using namespace Orvanti::Effects::Sources;
using namespace Orvanti::Sequencing::Timeline;
using Orvanti::Core::Effects::Params::MakeParams;
using Orvanti::Core::Effects::Params::TubeWeaveParams;
using Orvanti::Rendering::EffectContext;
using Orvanti::Rendering::FrameBuffer;
using Scene = TubeWeaveEffect::Scene;

namespace {

using TestNumbers::kNaN;
using TestNumbers::kInf;
using Orvanti::Core::Num::kTwoPi;
const float kTan35 = std::tan(0.6108653f);

// The tentacle distance worked out directly from the description: no table, no
// precomputed reciprocals, every sector index by plain modulo.
float ReferenceTentacles(SdfVec3 P, const TubeWeaveParams& p, float t) {
    float theta = Orvanti::Rendering::SimdMath::Atan2Fast(P.y, P.x);
    if (theta < 0.0f) theta += kTwoPi;
    const float spacing = std::max(0.1f, p.RingSpacingZ);
    const long i = static_cast<long>(std::floor(P.z / spacing));
    const long C = std::max(1, p.TentaclesPerRing);
    const float angleStep = kTwoPi / static_cast<float>(C);
    const long j = static_cast<long>(std::floor(theta / angleStep));
    const float Ro = p.OuterRadius + p.OuterPulseAmount * std::sin(t * p.OuterPulseFrequency);
    float best = 1000.0f;
    for (long n = i; n <= i + 1; ++n) {
        const float zc = (static_cast<float>(n) + 0.5f) * p.RingSpacingZ;
        const float w = zc * p.InnerTwistRate + t * p.InnerTwistSpeed - static_cast<float>(n) * p.TentacleLagPerSegment;
        for (long s0 = j - 1; s0 <= j + 1; ++s0) {
            const long s = ((s0 % C) + C) % C;
            const float h = TubeWeaveEffect::SegHash(static_cast<int32_t>(n), static_cast<int32_t>(s));
            if (h < 1.0f - std::clamp(p.TentacleDensity, 0.0f, 1.0f)) continue;
            const float alpha = (static_cast<float>(s) + 0.5f) * angleStep;
            const float h2 = TubeWeaveEffect::SegHash(static_cast<int32_t>(31 * n + 7), static_cast<int32_t>(s));
            const float z = zc + (h2 - 0.5f) * spacing * std::clamp(p.TentacleJitterZ, 0.0f, 1.0f);
            const float beta = alpha + w + 2.0f * (h - 0.5f) * p.TentacleNoiseAmount;
            const SdfVec3 A{p.InnerRadius * TrigLut::Cos(beta), p.InnerRadius * TrigLut::Sin(beta), z};
            const SdfVec3 B{Ro * TrigLut::Cos(alpha), Ro * TrigLut::Sin(alpha), z};
            const float rho = p.TentacleRadiusMin + (p.TentacleRadiusMax - p.TentacleRadiusMin) * h;
            const SdfVec3 ba = B - A, pa = P - A;
            const float baba = SdfVec3::Dot(ba, ba);
            const float k = baba > 0.0001f ? std::clamp(SdfVec3::Dot(pa, ba) / baba, 0.0f, 1.0f) : 0.0f;
            SdfVec3 q = pa - ba * k;
            q.y += 4.0f * p.TentacleSag * k * (1.0f - k);
            const float rA = rho * p.TentacleTaperInner, rB = rho * p.TentacleTaperOuter;
            best = std::min(best, q.Length() - (rA + (rB - rA) * k));
        }
    }
    return best;
}

// Points spread through the gap between the walls, over several rings and all angles.
std::vector<SdfVec3> GapPoints(const TubeWeaveParams& p) {
    std::vector<SdfVec3> points;
    for (int a = 0; a < 29; ++a)
        for (int r = 0; r < 7; ++r)
            for (int z = 0; z < 9; ++z) {
                const float angle = 0.2168f * static_cast<float>(a) + 0.01f;
                const float radius = p.InnerRadius + (p.OuterRadius - p.InnerRadius) * (static_cast<float>(r) + 0.5f) / 7.0f;
                points.push_back({radius * std::cos(angle), radius * std::sin(angle), 2.0f + 0.73f * static_cast<float>(z)});
            }
    return points;
}

EffectContext At(float t, const TubeWeaveParams& p, bool layered = false) {
    return EffectContext::Simple(t, 1.0f / 60.0f, MakeParams(p), layered);
}

// The scalar switch set for one scope: off draws every pixel exactly, on through the refined trace.
class LanesSwitch {
public:
    explicit LanesSwitch(bool on) : saved_(Orvanti::Rendering::UseSimdKernels.load()) {
        Orvanti::Rendering::UseSimdKernels = on;
    }
    ~LanesSwitch() { Orvanti::Rendering::UseSimdKernels = saved_; }

private:
    bool saved_;
};

// As assets/scenes/demo-drop2-weave.json sets it.
TubeWeaveParams ShowRecord() {
    TubeWeaveParams p;
    p.CamForwardSpeed = 4.0f;
    p.MaxSteps = 32;
    p.MaxDistance = 18.0f;
    p.FogDensity = 0.12f;
    p.AoStrength = 0.0f;
    p.EmissivePulseSpeed = 5.5f;
    return p;
}

int WorstChannel(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 255u) - static_cast<int>((b >> shift) & 255u)));
    return worst;
}

} // namespace

TEST(TubeWeaveEffectTest, FrameConstantsFollowTheClampsOfTheRecord) {
    struct Case {
        const char* What;
        void (*Change)(TubeWeaveParams&);
        float MarchLimit, InvRingSpacing, DensityThreshold, JitterZ;
        int Sectors;
    };
    const float defaultJitter = 1.3f * 0.35f;
    const Case cases[] = {
        {"defaults: MaxDistance 30 below the fog limit 43.8", [](TubeWeaveParams&) {}, 30.0f, 1.0f / 1.3f, 0.45f,
         defaultJitter, 8},
        {"dense fog: −ln 0.03 / 0.5", [](TubeWeaveParams& p) { p.FogDensity = 0.5f; }, 7.0131158f, 1.0f / 1.3f, 0.45f,
         defaultJitter, 8},
        {"no fog counts as 0.0005 for the limit", [](TubeWeaveParams& p) { p.FogDensity = 0.0f; }, 30.0f, 1.0f / 1.3f,
         0.45f, defaultJitter, 8},
        {"exit alpha clamped to 0.5", [](TubeWeaveParams& p) { p.FogEarlyExitAlpha = 0.9f; p.FogDensity = 1.0f; },
         0.6931472f, 1.0f / 1.3f, 0.45f, defaultJitter, 8},
        {"zero sectors count as one", [](TubeWeaveParams& p) { p.TentaclesPerRing = 0; }, 30.0f, 1.0f / 1.3f, 0.45f,
         defaultJitter, 1},
        {"negative sectors count as one", [](TubeWeaveParams& p) { p.TentaclesPerRing = -5; }, 30.0f, 1.0f / 1.3f,
         0.45f, defaultJitter, 1},
        {"density above one fills every sector", [](TubeWeaveParams& p) { p.TentacleDensity = 1.5f; }, 30.0f,
         1.0f / 1.3f, 0.0f, defaultJitter, 8},
        {"density below zero", [](TubeWeaveParams& p) { p.TentacleDensity = -1.0f; }, 30.0f, 1.0f / 1.3f, 1.0f,
         defaultJitter, 8},
        {"ring spacing 0 raised to 0.1 for index and jitter",
         [](TubeWeaveParams& p) { p.RingSpacingZ = 0.0f; p.TentacleJitterZ = 3.0f; }, 30.0f, 10.0f, 0.45f, 0.1f, 8},
    };
    for (const Case& c : cases) {
        TubeWeaveParams p;
        c.Change(p);
        const TubeWeaveEffect::FrameConstants f(0.0f, p);
        EXPECT_NEAR(f.MarchLimit, c.MarchLimit, 1e-4f) << c.What;
        EXPECT_FLOAT_EQ(f.InvRingSpacing, c.InvRingSpacing) << c.What;
        EXPECT_FLOAT_EQ(f.DensityThreshold, c.DensityThreshold) << c.What;
        EXPECT_FLOAT_EQ(f.JitterZ, c.JitterZ) << c.What;
        EXPECT_EQ(f.SectorCount, c.Sectors) << c.What;
        EXPECT_FLOAT_EQ(f.SectorAngle, kTwoPi / static_cast<float>(c.Sectors)) << c.What;
    }

    // The pulse moves the outer wall, the mid radius and the tentacle band with it.
    TubeWeaveParams p;
    const float t = 3.0f;
    const TubeWeaveEffect::FrameConstants f(t, p);
    const float Ro = 5.0f + 0.1f * std::sin(0.75f);
    EXPECT_FLOAT_EQ(f.OuterPulsed, Ro);
    EXPECT_FLOAT_EQ(f.MidRadius, (Ro + 1.5f) / 2.0f);
    EXPECT_FLOAT_EQ(f.BandHalfWidth, (Ro - 1.5f) / 2.0f + 0.24f * 1.4f + 0.18f + 0.015f + 0.15f + 0.1f);
    EXPECT_FLOAT_EQ(f.InvGap, 1.0f / (Ro - 1.5f));
    EXPECT_FLOAT_EQ(f.TwistPhase, 2.4f);
    EXPECT_FLOAT_EQ(f.EmissivePhase, 7.5f);
    EXPECT_FLOAT_EQ(f.EnvPhase, 0.45f);
}

TEST(TubeWeaveEffectTest, SectorHashMatchesHandWorkedValues) {
    // x = (a·73856093) xor (b·19349663), x ^= x >> 13, x ·= 0x9E3779B1, x ^= x >> 16, low 24 bits / (2²⁴ − 1).
    EXPECT_FLOAT_EQ(TubeWeaveEffect::SegHash(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(TubeWeaveEffect::SegHash(1, 2), 15374026.0f / 16777215.0f);
    EXPECT_FLOAT_EQ(TubeWeaveEffect::SegHash(-3, 7), 13945627.0f / 16777215.0f);
    EXPECT_FLOAT_EQ(TubeWeaveEffect::SegHash(123456, 5), 8944848.0f / 16777215.0f);
}

TEST(TubeWeaveEffectTest, TentaclesMatchTheSlowReferenceWithAndWithoutTheTable) {
    TubeWeaveParams one;
    one.TentaclesPerRing = 1;
    one.TentacleDensity = 1.0f;
    TubeWeaveParams crowded;
    crowded.TentaclesPerRing = 13;
    crowded.TentacleDensity = 0.9f;
    crowded.RingSpacingZ = 0.6f;
    crowded.TentacleSag = -0.4f;
    crowded.TentacleNoiseAmount = 0.6f;
    TubeWeaveParams sparse;
    sparse.TentacleDensity = 0.1f;
    sparse.OuterPulseAmount = 0.8f;
    // Below 0.1 the ring index still steps by 0.1 while ring centres step by the spacing, so
    // a point's rings lie far behind it: the field is mostly empty there.
    TubeWeaveParams squeezed;
    squeezed.RingSpacingZ = 0.05f;
    squeezed.TentacleDensity = 1.0f;
    const TubeWeaveParams records[] = {TubeWeaveParams{}, one, crowded, sparse, squeezed};
    for (const TubeWeaveParams& p : records) {
        const float t = 2.7f;
        TubeWeaveEffect effect;
        Scene direct(p, t);
        Scene tabled(p, t);
        tabled.Table = effect.BuildTable(p, tabled.Frame, 0.0f);
        ASSERT_NE(tabled.Table.Slots, nullptr);
        int near = 0;
        for (const SdfVec3& P : GapPoints(p)) {
            const float want = ReferenceTentacles(P, p, t);
            const float got = TubeWeaveEffect::EvalTentacles(P, direct);
            EXPECT_NEAR(got, want, 2e-4f) << P.x << ' ' << P.y << ' ' << P.z;
            EXPECT_EQ(TubeWeaveEffect::EvalTentacles(P, tabled), got);  // the table only memoises
            if (want < 0.3f) ++near;
        }
        if (p.RingSpacingZ >= 0.1f) {
            EXPECT_GT(near, 0) << "the points should reach tentacles of record " << (&p - records);
        }
    }
}

TEST(TubeWeaveEffectTest, SlotRulesDecideWhichSectorsHoldTentacles) {
    TubeWeaveParams full;
    full.TentacleDensity = 1.0f;
    const TubeWeaveEffect::FrameConstants fFull(1.0f, full);
    TubeWeaveParams none;
    none.TentacleDensity = 0.0f;
    const TubeWeaveEffect::FrameConstants fNone(1.0f, none);
    int kept = 0;
    for (int32_t ring = -40; ring < 40; ++ring)
        for (int32_t s = 0; s < 8; ++s) {
            EXPECT_TRUE(TubeWeaveEffect::MakeTentacle(ring, s, full, fFull).Present);
            // Density 0 keeps only sectors whose hash has all 24 bits set.
            const bool present = TubeWeaveEffect::MakeTentacle(ring, s, none, fNone).Present;
            EXPECT_EQ(present, TubeWeaveEffect::SegHash(ring, s) == 1.0f);
            kept += present;
        }
    EXPECT_EQ(kept, 0);

    // One sector spans the whole circle; with eight, angles fall into eighths.
    TubeWeaveParams single;
    single.TentaclesPerRing = 0;
    const TubeWeaveEffect::FrameConstants fSingle(0.0f, single);
    const TubeWeaveEffect::FrameConstants fEight(0.0f, TubeWeaveParams{});
    for (float theta : {0.0f, 1.0f, 3.1f, 6.2f, kTwoPi}) EXPECT_EQ(TubeWeaveEffect::SectorOf(theta, fSingle), 0);
    EXPECT_EQ(TubeWeaveEffect::SectorOf(0.1f, fEight), 0);
    EXPECT_EQ(TubeWeaveEffect::SectorOf(0.8f, fEight), 1);
    EXPECT_EQ(TubeWeaveEffect::SectorOf(6.2f, fEight), 7);
    EXPECT_EQ(TubeWeaveEffect::SectorOf(kTwoPi, fEight), 0);  // the full turn wraps to the first
    EXPECT_EQ(TubeWeaveEffect::SectorOf(kNaN, fEight), 0);

    // The one tentacle of a single-sector ring sits at half a turn from x.
    single.TentacleDensity = 1.0f;
    const TubeWeaveEffect::Tentacle c = TubeWeaveEffect::MakeTentacle(3, 0, single, fSingle);
    ASSERT_TRUE(c.Present);
    EXPECT_NEAR(c.Ax + c.BaX, -fSingle.OuterPulsed, 0.02f);
}

TEST(TubeWeaveEffectTest, CameraSitsMidGapAndRaysSpreadByTheHeight) {
    const TubeWeaveParams p;
    const SdfVec3 eye = TubeWeaveEffect::EyePosition(p, 0.0f);
    EXPECT_FLOAT_EQ(eye.x, 3.25f);
    EXPECT_FLOAT_EQ(eye.y, 0.0f);
    EXPECT_FLOAT_EQ(eye.z, 0.0f);
    TubeWeaveParams sway;
    sway.CenterSwayAmp = 0.7f;
    const SdfVec3 moved = TubeWeaveEffect::EyePosition(sway, 4.0f);
    EXPECT_FLOAT_EQ(moved.x, 3.25f + 0.7f * TrigLut::Sin(2.0f));
    EXPECT_FLOAT_EQ(moved.z, 10.0f);

    // Pixel (W/2, H/2) looks straight along +z; the one row of a 1-pixel-high target looks
    // up at half the tangent; column 0 looks left by half the width over the height.
    const float t = 1.5f;
    const SdfVec3 at = TubeWeaveEffect::EyePosition(p, t);
    const Scene scene(p, t);
    auto dir = [](float u, float v) { const float k = 1.0f / std::sqrt(u * u + v * v + 1.0f); return SdfVec3{u * k, v * k, k}; };
    std::vector<uint32_t> pixels(16 * 10);
    TubeWeaveEffect::RenderRow(scene, at, pixels.data(), 16, 10, 5);
    EXPECT_EQ(pixels[16 * 5 + 8], TubeWeaveEffect::TraceAndShade(at, {0.0f, 0.0f, 1.0f}, scene));
    EXPECT_EQ(pixels[16 * 5], TubeWeaveEffect::TraceAndShade(at, dir(-0.8f * kTan35, 0.0f), scene));
    TubeWeaveEffect::RenderRow(scene, at, pixels.data(), 16, 1, 0);
    EXPECT_EQ(pixels[8], TubeWeaveEffect::TraceAndShade(at, dir(0.0f, 0.5f * kTan35), scene));
}

TEST(TubeWeaveEffectTest, MarchStopsOnTheWallItRunsInto) {
    // No tentacles: a ray straight out from the mid radius meets the outer wall's inner
    // face at Ro − OuterThickness, one straight in the inner wall's outer face at Ri + InnerThickness.
    TubeWeaveParams p;
    p.TentacleDensity = 0.0f;
    p.OuterPulseAmount = 0.0f;
    const Scene scene(p, 1.0f);
    const SdfVec3 eye = TubeWeaveEffect::EyePosition(p, 1.0f);
    const auto out = TubeWeaveEffect::March(eye, {1.0f, 0.0f, 0.0f}, scene);
    ASSERT_TRUE(out.Hit);
    EXPECT_NEAR(out.Distance, (5.0f - 0.25f) - 3.25f, 0.006f);
    const auto in = TubeWeaveEffect::March(eye, {-1.0f, 0.0f, 0.0f}, scene);
    ASSERT_TRUE(in.Hit);
    EXPECT_NEAR(in.Distance, 3.25f - (1.5f + 0.15f), 0.006f);
    EXPECT_LT(out.Steps, 30);
    // Along the axis nothing is met before the march limit.
    const auto along = TubeWeaveEffect::March(eye, {0.0f, 0.0f, 1.0f}, scene);
    EXPECT_FALSE(along.Hit);
    EXPECT_GT(along.Distance, 30.0f);

    // A field that is NaN (here every number huge: r² overflows) can never be met: the march
    // ends as a miss after the first sample instead of spending every step on NaN points.
    TubeWeaveParams huge;
    huge.InnerRadius = huge.OuterRadius = huge.HitEpsilon = huge.MaxDistance = huge.FogDensity = 1e30f;
    huge.MaxSteps = 1000000;
    const auto lost = TubeWeaveEffect::March(TubeWeaveEffect::EyePosition(huge, 1.0f), {0.0f, 0.0f, 1.0f},
                                             Scene(huge, 1.0f));
    EXPECT_FALSE(lost.Hit);
    EXPECT_EQ(lost.Steps, 1);
}

TEST(TubeWeaveEffectTest, MissesShowTheFoggedBackground) {
    // No steps at all, and steps that never come within a negative hit distance, both miss:
    // fog colour plus the upward glow, mixed toward the fog by the march limit's fog.
    TubeWeaveParams noSteps;
    noSteps.MaxSteps = 0;
    TubeWeaveParams neverHits;
    neverHits.HitEpsilon = -1.0e9f;
    neverHits.MaxSteps = 12;
    // The 4-lane path blends some pixels from their neighbours: the rounded mean of two
    // nearly equal levels is within one of the pixel's own.
    for (const TubeWeaveParams& p : {noSteps, neverHits})
        for (const bool lanes : {false, true}) {
        TubeWeaveEffect effect;
        FrameBuffer target(12, 9);
        {
            const LanesSwitch use(lanes);
            effect.Render(At(2.0f, p), target);
        }
        const float limit = TubeWeaveEffect::FrameConstants(2.0f, p).MarchLimit;
        const float f = 1.0f - std::exp(-limit * p.FogDensity);
        for (int y = 0; y < 9; ++y) {
            const float v = -(y - 4.5f) / 9.0f * kTan35;
            const float u = (3 - 6.0f) / 9.0f * kTan35;
            const float dy = v / std::sqrt(u * u + v * v + 1.0f);
            const float h = std::max(0.0f, 0.3f * dy + 0.05f);
            auto channel = [&](float fog, float glow) { const float b = fog + 0.4f * h * glow; return b + f * (fog - b); };
            EXPECT_LE(WorstChannel(target.Pixels[static_cast<size_t>(y) * 12 + 3],
                                   LinearToArgb(channel(p.FogColorR, p.GlowColorR), channel(p.FogColorG, p.GlowColorG),
                                                channel(p.FogColorB, p.GlowColorB))),
                      lanes ? 1 : 0)
                << y << (lanes ? " lanes" : "");
        }
    }
}

TEST(TubeWeaveEffectTest, ShadingSwitchesActOnlyWhereDescribed) {
    const TubeWeaveParams p;
    const float t = 0.5f;
    const Scene scene(p, t);
    // A point on the inner wall (no tentacle there) and one on a tentacle's axis.
    const SdfVec3 wall{1.65f * std::cos(0.3f), 1.65f * std::sin(0.3f), 5.0f};
    TubeWeaveEffect::Tentacle c;
    int32_t ring = 0, sector = 0;
    for (; !c.Present; ++sector) c = TubeWeaveEffect::MakeTentacle(ring, sector, p, scene.Frame);
    const SdfVec3 onTentacle{c.Ax + 0.5f * c.BaX, c.Ay + 0.5f * c.BaY - 4.0f * p.TentacleSag * 0.25f, c.Z};
    ASSERT_LT(TubeWeaveEffect::EvalTentacles(onTentacle, scene), 0.0f);
    const SdfVec3 down{0.0f, 0.0f, 1.0f}, n{0.0f, -1.0f, 0.0f};

    auto shade = [&](const TubeWeaveParams& q, SdfVec3 point, bool cheap) {
        return TubeWeaveEffect::Shade(point, down, n, 3.0f, Scene(q, t), cheap);
    };
    auto same = [](SdfVec3 a, SdfVec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; };

    TubeWeaveParams noAo = p;
    noAo.AoStrength = 0.001f;
    EXPECT_FALSE(same(shade(p, wall, false), shade(noAo, wall, false)));
    EXPECT_TRUE(same(shade(p, wall, true), shade(noAo, wall, true)));  // far hits skip occlusion

    TubeWeaveParams noPulse = p;
    noPulse.EmissivePulseStrength = 0.001f;
    EXPECT_TRUE(same(shade(p, wall, false), shade(noPulse, wall, false)));
    // On a tentacle the pulses add glow colour, never take any away, and run with time.
    TubeWeaveParams strongPulse = p;
    strongPulse.EmissivePulseStrength = 50.0f;
    int brighter = 0;
    for (float when = 0.0f; when < 2.5f; when += 0.25f) {
        const SdfVec3 pulsed = TubeWeaveEffect::Shade(onTentacle, down, n, 3.0f, Scene(strongPulse, when), false);
        const SdfVec3 plain = TubeWeaveEffect::Shade(onTentacle, down, n, 3.0f, Scene(noPulse, when), false);
        EXPECT_GE(pulsed.z, plain.z);
        brighter += pulsed.z > plain.z;
    }
    EXPECT_GT(brighter, 0);
    EXPECT_LT(brighter, 10);

    // A light of length 0 adds no diffuse: the same as a light behind the surface.
    TubeWeaveParams dark = p;
    dark.LightX = dark.LightY = dark.LightZ = 0.0f;
    dark.SpecularStrength = 0.0f;
    TubeWeaveParams behind = dark;
    behind.LightY = 1.0f;  // n points down
    EXPECT_TRUE(same(shade(dark, wall, true), shade(behind, wall, true)));

    // Dense fog turns any hit into the fog colour; none leaves it unfogged.
    TubeWeaveParams fogged = p;
    fogged.FogDensity = 1.0e6f;
    const SdfVec3 all = shade(fogged, wall, true);
    EXPECT_FLOAT_EQ(all.x, p.FogColorR);
    EXPECT_FLOAT_EQ(all.z, p.FogColorB);
}

TEST(TubeWeaveEffectTest, FramesAreOpaqueAndMatchTheSerialRowLoop) {
    TubeWeaveParams busy;
    busy.TentacleDensity = 1.0f;
    busy.CenterSwayAmp = 0.8f;
    busy.TentaclesPerRing = 5;
    TubeWeaveParams hostile;
    hostile.SmoothUnionRadius = 0.0f;
    hostile.MaxSteps = 2147483647;
    hostile.TentaclesPerRing = 2147483647;
    hostile.FogDensity = -3.0f;
    hostile.FogColorR = 9.0f;
    hostile.FogColorG = -4.0f;
    hostile.Glossiness = kNaN;
    hostile.RingSpacingZ = kInf;
    hostile.StepScale = 0.0f;
    TubeWeaveParams nanRadius;
    nanRadius.InnerRadius = kNaN;
    nanRadius.MaxDistance = kInf;
    const TubeWeaveParams records[] = {TubeWeaveParams{}, busy, hostile, nanRadius};
    for (const TubeWeaveParams& p : records) {
        for (bool layered : {false, true}) {
            TubeWeaveEffect effect;
            FrameBuffer target(37, 23);
            std::fill(target.Pixels.begin(), target.Pixels.end(), 0x12345678u);
            {
                const LanesSwitch exact(false);
                effect.Render(At(6.25f, p, layered), target);
            }
            for (uint32_t px : target.Pixels) ASSERT_EQ(px >> 24, 0xFFu);

            // Serially, without the table.
            const Scene scene(p, 6.25f);
            std::vector<uint32_t> serial(37 * 23);
            for (int y = 0; y < 23; ++y)
                TubeWeaveEffect::RenderRow(scene, TubeWeaveEffect::EyePosition(p, 6.25f), serial.data(), 37, 23, y);
            EXPECT_EQ(target.Pixels, serial);

            // The refined 4-lane frame writes every pixel of any size, opaque.
            for (auto [w, h] : {std::pair{37, 23}, {7, 5}, {1, 1}, {2, 3}, {9, 1}}) {
                FrameBuffer refined(w, h);
                std::fill(refined.Pixels.begin(), refined.Pixels.end(), 0x12345678u);
                effect.Render(At(6.25f, p, layered), refined);
                for (uint32_t px : refined.Pixels) ASSERT_EQ(px >> 24, 0xFFu) << w << "x" << h;
            }
        }
    }
    // The clip-local time leads; without a record of its type the effect uses Default().
    TubeWeaveEffect a, b;
    FrameBuffer ta(20, 12), tb(20, 12);
    a.Render(EffectContext{.Time = 50.0f, .ClipLocalSeconds = 2.0f}, ta);
    b.Render(At(2.0f, TubeWeaveParams::Default()), tb);
    EXPECT_EQ(ta.Pixels, tb.Pixels);
    FrameBuffer empty(0, 5);
    a.Render(At(1.0f, TubeWeaveParams{}), empty);
}

TEST(TubeWeaveEffectTest, LaneFieldEqualsTheScalarFieldBitForBit) {
    // The 4-lane field looks tentacles up once for a group whose points share ring and
    // sector, per lane otherwise, and leaves out tentacles that lie a blend radius beyond the
    // walls; none of it may move a single bit of the scene distance.
    TubeWeaveParams hardMinimum;
    hardMinimum.SmoothUnionRadius = 0.0f;
    TubeWeaveParams wideBlend;
    wideBlend.SmoothUnionRadius = 0.9f;
    wideBlend.TentacleDensity = 1.0f;
    TubeWeaveParams nanBlend;
    nanBlend.SmoothUnionRadius = kNaN;
    TubeWeaveParams infiniteBlend;
    infiniteBlend.SmoothUnionRadius = kInf;
    TubeWeaveParams thickWalls;  // the walls fill most of the gap, tentacles reach into them
    thickWalls.InnerThickness = 1.1f;
    thickWalls.OuterThickness = 1.2f;
    thickWalls.TentacleRadiusMax = 0.6f;
    TubeWeaveParams negativeRadii;
    negativeRadii.TentacleRadiusMin = -0.3f;
    negativeRadii.TentacleTaperOuter = -1.0f;
    const TubeWeaveParams records[] = {TubeWeaveParams{}, hardMinimum, wideBlend, nanBlend,
                                       infiniteBlend,     thickWalls,  negativeRadii};
    auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
    for (const TubeWeaveParams& p : records) {
        TubeWeaveEffect effect;
        Scene scene(p, 3.1f);
        scene.Table = effect.BuildTable(p, scene.Frame, 0.0f);
        ASSERT_NE(scene.Table.Lanes, nullptr);
        int checked = 0;
        for (const SdfVec3& P : GapPoints(p)) {
            // Four points a pixel's width apart (nearly always one ring and sector), and four
            // spread over sectors and rings.
            for (const float spread : {0.002f, 0.7f}) {
                alignas(16) float xs[4], ys[4], zs[4], got[4];
                for (int l = 0; l < 4; ++l) {
                    xs[l] = P.x + spread * static_cast<float>(l) * P.y * 0.3f;
                    ys[l] = P.y - spread * static_cast<float>(l) * P.x * 0.3f;
                    zs[l] = P.z + spread * static_cast<float>(l);
                }
                TubeWeaveEffect::EvalSceneLanes(Orvanti::Core::Float4::Load(xs), Orvanti::Core::Float4::Load(ys),
                                                Orvanti::Core::Float4::Load(zs), scene)
                    .Store(got);
                for (int l = 0; l < 4; ++l) {
                    const float want = TubeWeaveEffect::EvalScene({xs[l], ys[l], zs[l]}, scene);
                    ASSERT_EQ(bits(got[l]), bits(want)) << (&p - records) << ": " << xs[l] << ' ' << ys[l] << ' ' << zs[l];
                    ++checked;
                }
            }
        }
        EXPECT_GT(checked, 0);
    }
}

TEST(TubeWeaveEffectTest, HintedCellsLeaveTheLaneFieldBitForBit) {
    // A march carries its last cell to the next step and takes it without the arctangent
    // while the points stay well inside that cell's wedge. Points on either side of every
    // sector edge, closer to it than the arctangent's error and farther than the margin,
    // each evaluated right after a point in the middle of the sector (so the hint is that
    // sector), must give the scalar field's bits; so must points just across a ring (the
    // next ring's cell is taken from the hint too), also out of the table's last rows.
    TubeWeaveParams three;
    three.TentaclesPerRing = 3;
    three.TentacleDensity = 1.0f;
    TubeWeaveParams two;  // no edge shortcut: wedges of π
    two.TentaclesPerRing = 2;
    two.TentacleDensity = 1.0f;
    TubeWeaveParams many;
    many.TentaclesPerRing = 400;
    many.TentacleDensity = 1.0f;
    TubeWeaveParams axis;  // the band reaches the axis
    axis.InnerRadius = 0.0f;
    axis.OuterRadius = 1.0f;
    axis.TentacleDensity = 1.0f;
    const TubeWeaveParams records[] = {TubeWeaveParams{}, three, two, many, axis};
    auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
    for (const TubeWeaveParams& p : records) {
        TubeWeaveEffect effect;
        Scene scene(p, 2.3f);
        scene.Table = effect.BuildTable(p, scene.Frame, 0.0f);
        ASSERT_NE(scene.Table.Lanes, nullptr);
        const int count = scene.Frame.SectorCount;
        const double wedge = static_cast<double>(scene.Frame.SectorAngle);
        const float spacing = 1.0f / scene.Frame.InvRingSpacing;
        const float radius = p.InnerRadius == 0.0f ? 0.4f : scene.Frame.MidRadius;
        auto at = [](double angle, float r, float z) {
            return SdfVec3{r * static_cast<float>(std::cos(angle)), r * static_cast<float>(std::sin(angle)), z};
        };
        // Four points of one lane group: the given one and three a hair outward along the ray.
        auto check = [&](SdfVec3 P, TubeWeaveEffect::CellHint& hint) {
            alignas(16) float xs[4], ys[4], zs[4], got[4];
            for (int l = 0; l < 4; ++l) {
                xs[l] = P.x * (1.0f + 1.0e-4f * static_cast<float>(l));
                ys[l] = P.y * (1.0f + 1.0e-4f * static_cast<float>(l));
                zs[l] = P.z + 1.0e-4f * static_cast<float>(l);
            }
            Orvanti::Core::Float4 unused;
            TubeWeaveEffect::EvalSceneLanes(Orvanti::Core::Float4::Load(xs), Orvanti::Core::Float4::Load(ys),
                                            Orvanti::Core::Float4::Load(zs), scene, unused, hint)
                .Store(got);
            for (int l = 0; l < 4; ++l)
                ASSERT_EQ(bits(got[l]), bits(TubeWeaveEffect::EvalScene({xs[l], ys[l], zs[l]}, scene)))
                    << (&p - records) << ": " << xs[l] << ' ' << ys[l] << ' ' << zs[l];
        };
        const double offsets[] = {-3e-3, -1.1e-3, -9e-4, -2.5e-4, -1e-4, -1e-6, 0.0, 1e-6, 1e-4, 2.5e-4, 9e-4, 1.1e-3, 3e-3};
        const int step = std::max(1, count / 24);
        for (int s = 0; s < count; s += step)
            for (const float z : {1.0f + 0.5f * spacing, 1.0f + 2.5f * spacing}) {
                const double middle = (s + 0.5) * wedge;
                for (const int edge : {s, s + 1})
                    for (const double offset : offsets) {
                        TubeWeaveEffect::CellHint hint;
                        check(at(middle, radius, z), hint);
                        if (count >= TubeWeaveEffect::kMinEdgeSectors) {
                            ASSERT_GE(hint.Cell, 0);  // the shortcut is tried
                        }
                        check(at(edge * wedge + offset, radius, z), hint);
                    }
                for (const double offset : offsets) {  // across the next ring, and near the axis
                    TubeWeaveEffect::CellHint hint;
                    check(at(middle, radius, z), hint);
                    const float ringEdge = std::ceil(z / spacing) * spacing;
                    check(at(middle, radius, ringEdge + static_cast<float>(offset)), hint);
                    check(at(middle, static_cast<float>(std::fabs(offset)), z), hint);
                }
            }
        // Across into the table's last ring, whose next ring lies beyond the table.
        const float top = static_cast<float>(scene.Table.FirstRing + scene.Table.RingCount - 1) * spacing;
        for (const double offset : offsets) {
            TubeWeaveEffect::CellHint hint;
            check(at(0.5 * wedge, radius, top - 0.5f * spacing), hint);
            check(at(0.5 * wedge, radius, top + static_cast<float>(offset)), hint);
            check(at(0.5 * wedge, radius, top + 1.5f * spacing), hint);
        }
    }
}

TEST(TubeWeaveEffectTest, RecordReadsAbsentKeysAsDefaultsAndWritesEveryMember) {
    const json::object written = WriteRecord(TubeWeaveParams{});
    EXPECT_EQ(written.size(), 59u);
    EXPECT_EQ(written.begin()->key(), "innerRadius");
    EXPECT_EQ((written.end() - 1)->key(), "stepScaleOuter");
    EXPECT_TRUE(written.at("tentaclesPerRing").is_int64());
    EXPECT_TRUE(written.at("maxSteps").is_int64());

    EXPECT_TRUE(*ReadRecordText<TubeWeaveParams>("{}", "test") == TubeWeaveParams::Default());
    const auto read = ReadRecordText<TubeWeaveParams>(R"({"maxSteps": 80})", "test");
    ASSERT_TRUE(read.has_value());
    TubeWeaveParams want;
    want.MaxSteps = 80;
    EXPECT_TRUE(*read == want);
    EXPECT_FALSE(*read == TubeWeaveParams::Default());
    EXPECT_TRUE(*ReadRecord<TubeWeaveParams>(json::value(WriteRecord(want))) == want);

    TubeWeaveParams withNaN;
    withNaN.GlowAmount = kNaN;
    TubeWeaveParams alsoNaN = withNaN;
    EXPECT_TRUE(withNaN == alsoNaN);
    TubeWeaveParams negativeZero;
    negativeZero.CenterSwayAmp = -0.0f;
    EXPECT_TRUE(negativeZero == TubeWeaveParams::Default());
    EXPECT_NE(TimelineJsonContext::Default().GetTypeInfo(std::string("TubeWeaveParams")), nullptr);
}

TEST(TubeWeaveEffectTest, ManualBuilderReplacesOnlyItsThirteenSettings) {
    Orvanti::Sequencing::ManualSequencer manual;
    EXPECT_TRUE(manual.BuildTubeWeaveParams() == TubeWeaveParams::Default());
    manual.TubeWeaveBlock.InnerTwistRate = 0.9f;
    manual.TubeWeaveBlock.EmissivePulseDensity = 2.0f;
    manual.TubeWeaveBlock.GlowAmount = 0.9f;  // not a manual setting
    const TubeWeaveParams built = manual.BuildTubeWeaveParams();
    EXPECT_FLOAT_EQ(built.InnerTwistRate, 0.9f);
    EXPECT_FLOAT_EQ(built.EmissivePulseDensity, 2.0f);
    EXPECT_FLOAT_EQ(built.GlowAmount, TubeWeaveParams{}.GlowAmount);
}

TEST(TubeWeaveEffectTest, StepCountsStayWithinTheFramesBudget) {
    // Budget: 1920 × 1080 rays at 128 steps; never below the default 56, never above 512.
    struct Case {
        int maxSteps, width, height, expected;
    };
    const Case cases[] = {
        {56, 1280, 720, 56},         {1000000, 1280, 720, 288}, {1000000, 1920, 1080, 128},
        {1000000, 2560, 1440, 72},   {1000000, 7680, 4320, 56}, {1000000, 64, 36, 512},
        {INT32_MAX, 1, 1, 512},      {-5, 1280, 720, -5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TubeWeaveEffect::StepsFor(c.maxSteps, c.width, c.height), c.expected)
            << c.maxSteps << " at " << c.width << "x" << c.height;
}

} // namespace TubeWeaveEffectTestFile

namespace TubeWeaveEffectTestFile {

TEST(TubeWeaveEffectTest, TracedPixelsAreTheRowsPixelsWithTheSurfaceAsTag) {
    // Batches of pixels in any order and any rows, short tails included, trace exactly what
    // the rows' 4-lane groups draw; the tag says miss, inner or outer wall, or tentacle, as
    // the one-ray march and the field at the hit point find it.
    TubeWeaveParams busy;
    busy.TentacleDensity = 1.0f;
    busy.TentaclesPerRing = 5;
    busy.CenterSwayAmp = 0.8f;
    const TubeWeaveParams records[] = {TubeWeaveParams{}, ShowRecord(), busy};
    constexpr int W = 44, H = 13;  // five blocks of eight and a group of four per row
    for (const TubeWeaveParams& p : records) {
        const float t = 6.25f;
        TubeWeaveEffect effect;
        Scene scene(p, t);
        scene.Steps = TubeWeaveEffect::StepsFor(p.MaxSteps, W, H);
        const SdfVec3 eye = TubeWeaveEffect::EyePosition(p, t);
        scene.Table = effect.BuildTable(p, scene.Frame, eye.z);
        std::vector<uint32_t> rows(W * H);
        for (int y = 0; y < H; ++y) TubeWeaveEffect::RenderRow(scene, eye, rows.data(), W, H, y, true);

        int at = 0, kinds[3] = {};
        for (const int count : {64, 37, 5, 1, 64, 64, 64, 64, 64, 64, 64, 1000}) {
            TraceBatch batch;
            for (batch.Count = 0; batch.Count < std::min(count, TraceBatch::kCapacity) && at < W * H; ++batch.Count, ++at) {
                const int i = (at * 7) % (W * H);  // scattered over the rows
                batch.Xs[batch.Count] = i % W;
                batch.Ys[batch.Count] = i / W;
            }
            TubeWeaveEffect::TraceLanes(scene, eye, W, H, TubeWeaveEffect::GrazeSlope(H), batch);
            for (int k = 0; k < batch.Count; ++k) {
                const int x = batch.Xs[k], y = batch.Ys[k];
                ASSERT_EQ(batch.Colours[k], rows[y * W + x]) << (&p - records) << ": " << x << "," << y;
                const float v = -(y - H * 0.5f) / H * kTan35, u = (x - W * 0.5f) / H * kTan35;
                const SdfVec3 d = SdfVec3{u, v, 1.0f} * (1.0f / std::sqrt(u * u + v * v + 1.0f));
                const auto m = TubeWeaveEffect::March(eye, d, scene);
                const uint8_t surface = batch.Tags[k] & ~kTagNearMiss;
                EXPECT_EQ(surface != TubeWeaveEffect::kTagMiss, m.Hit) << x << "," << y;
                if (!m.Hit || surface == TubeWeaveEffect::kTagMiss) continue;
                const SdfVec3 P = eye + d * m.Distance;
                const float r = std::sqrt(P.x * P.x + P.y * P.y);
                const float walls = std::min(std::fabs(r - p.InnerRadius) - p.InnerThickness,
                                             std::fabs(r - scene.Frame.OuterPulsed) - p.OuterThickness);
                const bool onTentacle = std::fabs(r - scene.Frame.MidRadius) <= scene.Frame.BandHalfWidth &&
                                        ReferenceTentacles(P, p, t) < walls;
                const uint8_t wall = r > scene.Frame.MidRadius ? TubeWeaveEffect::kTagOuterWall : TubeWeaveEffect::kTagInnerWall;
                if (onTentacle) {
                    EXPECT_EQ(surface & TubeWeaveEffect::kTagTentacle, TubeWeaveEffect::kTagTentacle) << x << "," << y;
                } else {
                    EXPECT_EQ(surface, wall) << x << "," << y;
                }
                ++kinds[onTentacle ? 2 : 1];
            }
            ++kinds[0];
        }
        EXPECT_EQ(at, W * H);
        EXPECT_GT(kinds[1], 0) << "walls hit";
    }
}

TEST(TubeWeaveEffectTest, RefinedFrameStaysWithinTheMeasuredBoundOfTheExactOne) {
    // The 4-lane frame blends pixels between traced ones where they show one smooth surface.
    // Against the exact frame (measured, four frames at 320×180 each, where shading changes
    // four times as fast per pixel as at 1280×720, from every fourth pixel): at most 4.1 % of
    // the pixels off by more than a level and 120 by more than 24, on silhouettes and creases.
    // The thin tentacles' record needs the near-miss tags: without them 122 pixels are off by
    // more than 24 levels (tentacles dropped between traced rays; from every other pixel), with
    // them 38 (18 from every other pixel, with a near miss at four pixels' angle).
    TubeWeaveParams thin = ShowRecord();
    thin.TentacleRadiusMin = 0.004f;
    thin.TentacleRadiusMax = 0.01f;
    thin.TentacleDensity = 1.0f;
    struct Case {
        const char* Name;
        TubeWeaveParams Record;
        double MaxShareOverOne;
        long MaxOver24;
    };
    const Case cases[] = {{"show", ShowRecord(), 0.045, 105}, {"thin tentacles", thin, 0.01, 40},
                          {"defaults", TubeWeaveParams{}, 0.045, 125}};
    constexpr int W = 320, H = 180;
    for (const Case& c : cases) {
        long overOne = 0, over24 = 0, total = 0;
        for (const float t : {1.0f, 1.4f, 1.8f, 2.2f}) {
            TubeWeaveEffect exactEffect, refinedEffect;
            FrameBuffer exact(W, H), refined(W, H);
            {
                const LanesSwitch scalar(false);
                exactEffect.Render(At(t, c.Record), exact);
            }
            refinedEffect.Render(At(t, c.Record), refined);
            for (size_t i = 0; i < exact.Pixels.size(); ++i) {
                const int d = WorstChannel(exact.Pixels[i], refined.Pixels[i]);
                overOne += d > 1;
                over24 += d > 24;
                ++total;
            }
            // Blended where smooth: at this small size about half the pixels are traced.
            EXPECT_LT(refinedEffect.TracedLastFrame(), W * H * 3 / 4) << c.Name;
        }
        EXPECT_LE(static_cast<double>(overOne) / static_cast<double>(total), c.MaxShareOverOne) << c.Name;
        EXPECT_LE(over24, c.MaxOver24) << c.Name;
    }
}

} // namespace TubeWeaveEffectTestFile
