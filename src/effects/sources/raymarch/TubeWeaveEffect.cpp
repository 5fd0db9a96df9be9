// The woven tube's frame (record, time, eye, constants, tentacle table, rows on the pool),
// its rows, the march of one ray and the shading of what it meets.
#include "effects/sources/raymarch/TubeWeaveEffect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/MathConstants.h"
#include "core/Numeric.h"
#include "effects/sources/TrigLut.h"
#include "effects/sources/raymarch/LinearArgb.h"
#include "rendering/ParallelRender.h"
#include "rendering/SimdSwitch.h"
#include "rendering/SimdMath.h"

namespace Orvanti::Effects::Sources {

namespace Num = Core::Num;

namespace {
using Core::Num::kTwoPi;
// The distance along the ray where March takes its first sample.
constexpr float kStartDistance = 0.01f;

// Linear interpolation: k = 0 gives a, k = 1 gives b, and k is not clamped.
SdfVec3 Mix(SdfVec3 a, SdfVec3 b, float k) { return a + (b - a) * k; }
} // namespace

// The four table buffers are sized once for the largest table, so a frame's table fits them
// without growing them.
TubeWeaveEffect::TubeWeaveEffect() : slots_(kMaxTableSlots), laneSlots_(kMaxTableSlots), around_(kMaxTableSlots),
      edges_(kMaxTableSlots) {}

// Steps here is only the record's steps under the hard cap. Render replaces it with the budgeted
// count from StepsFor.
TubeWeaveEffect::Scene::Scene(const Params& p, float t)
    : Record(&p), Frame(t, p), Blend(p.SmoothUnionRadius), Steps(std::min(p.MaxSteps, kMaxStepsCap)) {
    // Below the smallest blend the union is a hard minimum: tentacles at or beyond the walls
    // leave them as they are. A NaN or infinite blend switches the skipping off.
    const float blend = Blend.K < SdfOps::kMinSmoothness ? 0.0f : Blend.K;
    // A NaN blend fails the comparison and an infinite one equals infinity, so both give a NaN
    // CullOffset and disable the skip.
    CullOffset = blend < std::numeric_limits<float>::infinity() ? blend : std::numeric_limits<float>::quiet_NaN();
    Light = {p.LightX, p.LightY, p.LightZ};
    const float lightLength = Light.Length();
    // A light vector shorter than 0.001 (or with a NaN length) is left as given rather than
    // divided by a near-zero length.
    if (lightLength >= 0.001f) Light = Light * (1.0f / lightLength);
    // MissFog is the fog fraction at MarchLimit. MissPixel uses it as the fog weight of every
    // miss.
    MissFog = 1.0f - std::exp(-Frame.MarchLimit * p.FogDensity);
    using Core::Float4;
    // Brace-initialised in declaration order, so this list must follow LaneConstants' fields one
    // for one. Sag4 is four times the record's sag.
    Lanes = {Float4(p.InnerRadius),     Float4(p.InnerThickness), Float4(Frame.OuterPulsed),
             Float4(p.OuterThickness),  Float4(Frame.MidRadius),  Float4(Frame.BandHalfWidth),
             Float4(p.StepScale),       Float4(p.StepScaleOuter), Float4(CullOffset),
             Float4(Frame.InvRingSpacing), Float4(Frame.SectorAngle), Float4(static_cast<float>(Frame.SectorCount)),
             Float4(4.0f * p.TentacleSag)};
}

// x sits midway across the gap between the walls, swaying by CenterSwayAmp. z advances with time
// at CamForwardSpeed, so the eye flies along the tube axis.
SdfVec3 TubeWeaveEffect::EyePosition(const Params& p, float t) {
    return {p.InnerRadius + (p.OuterRadius - p.InnerRadius) * 0.5f + p.CenterSwayAmp * TrigLut::Sin(t * 0.5f), 0.0f,
            t * p.CamForwardSpeed};
}

void TubeWeaveEffect::Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) {
    // Every pixel is written below, opaque, so a plain frame needs no clear first.
    const int W = target.Width, H = target.Height;
    // An empty target returns before the record is read or the table built.
    if (W <= 0 || H <= 0) return;
    const Params& p = context.ParamsOrDefault<Params>();
    const float t = context.LocalTime();
    const SdfVec3 eye = EyePosition(p, t);
    Scene scene(p, t);
    // Caps steps by the ray budget. For example, at 3840 × 2160 the budget works out to 32, which
    // is raised to 56.
    scene.Steps = StepsFor(p.MaxSteps, target.Width, target.Height);
    // The table points into this effect's buffers, so it stays valid only until the next
    // BuildTable call on this object.
    scene.Table = BuildTable(p, scene.Frame, eye.z);

    struct Job {
        const Scene* Frame;
        SdfVec3 Eye;
        uint32_t* Pixels;
        int Width, Height;
        bool Lanes;
    };
    // The SIMD switch is read once per frame, so every row of one frame takes the same path.
    const Job job{&scene, eye, target.Data(), W, H, Rendering::UseSimdKernels.load(std::memory_order_relaxed)};
    if (job.Lanes) {
        // The near-miss slope depends only on the target's height.
        const float slope = GrazeSlope(H);
        refined_.Render(
            W, H, target.Data(), kRefineTolerance,
            [&job, slope](TraceBatch& batch) { TraceLanes(*job.Frame, job.Eye, job.Width, job.Height, slope, batch); },
            kRefineCoarseTolerance);
        return;
    }
    // Only reached with Lanes false, so every row here marches one ray at a time.
    Rendering::ParallelRender::For(H, [&job](int start, int end) {
        for (int y = start; y < end; ++y)
            RenderRow(*job.Frame, job.Eye, job.Pixels, job.Width, job.Height, y, job.Lanes);
    });
}

// Splits kStepBudget over the frame's rays and clamps the share to 56..512. A 1920 × 1080 target
// gets exactly 128. A 640 × 360 target would get 1152 and is capped to 512. The record's MaxSteps
// then lowers the result further.
int TubeWeaveEffect::StepsFor(int maxSteps, int width, int height) {
    const double rays = std::max(1.0, static_cast<double>(width) * static_cast<double>(height));
    const int budget = static_cast<int>(std::clamp(kStepBudget / rays, 56.0, static_cast<double>(kMaxStepsCap)));
    return std::min(maxSteps, budget);
}

SdfVec3 TubeWeaveEffect::UnitNormal(SdfVec3 n) {
    const float length = n.Length();
    // The negated test also catches a NaN length, which falls back to straight up.
    if (!(length >= 0.0001f)) return {0.0f, 1.0f, 0.0f};
    return n * (1.0f / length);
}

TubeWeaveEffect::MarchResult TubeWeaveEffect::March(SdfVec3 origin, SdfVec3 direction, const Scene& scene) {
    const Params& p = *scene.Record;
    const FrameConstants& f = scene.Frame;
    const int steps = scene.Steps;
    MarchResult m;
    m.Distance = kStartDistance;
    // Every scene evaluation counts as a step. When steps run out without a hit, m.Hit stays false
    // and Distance is where the last step left it.
    while (m.Steps < steps) {
        const SdfVec3 point = origin + direction * m.Distance;
        const float d = EvalScene(point, scene);
        ++m.Steps;
        if (d < p.HitEpsilon) {
            m.Hit = true;
            return m;
        }
        const float offset = std::fabs(std::sqrt(point.x * point.x + point.y * point.y) - f.MidRadius);
        // Points outside the tentacle band (farther than BandHalfWidth from MidRadius) step by
        // StepScaleOuter; inside it they use StepScale.
        m.Distance += d * (offset > f.BandHalfWidth ? p.StepScaleOuter : p.StepScale);
        // Past the limit, or NaN: then every later sample is at a NaN point and misses too.
        if (m.Distance > f.MarchLimit || std::isnan(m.Distance)) break;
    }
    return m;
}

uint32_t TubeWeaveEffect::TraceAndShade(SdfVec3 origin, SdfVec3 direction, const Scene& scene) {
    return ShadeMarch(origin, direction, March(origin, direction, scene), scene);
}

uint32_t TubeWeaveEffect::ShadeMarch(SdfVec3 origin, SdfVec3 direction, const MarchResult& m, const Scene& scene) {
    const FrameConstants& f = scene.Frame;
    if (m.Hit) {
        const SdfVec3 point = origin + direction * m.Distance;
        // Beyond 60% of the march limit, a hit takes the four-sample normal and Shade skips
        // occlusion, saving seven scene evaluations.
        const bool cheap = m.Distance > 0.6f * f.MarchLimit;
        const SdfVec3 normal = cheap ? CalcNormalCheap(point, scene) : CalcNormal(point, scene);
        const SdfVec3 c = Shade(point, direction, normal, m.Distance, scene, cheap);
        return LinearToArgb(c.x, c.y, c.z);
    }
    return MissPixel(direction, scene);
}

uint32_t TubeWeaveEffect::MissPixel(SdfVec3 direction, const Scene& scene) {
    // A miss (past the march limit or out of steps): the fog with a faint upward glow,
    // fogged as far as the march reaches.
    const Params& p = *scene.Record;
    const SdfVec3 fog{p.FogColorR, p.FogColorG, p.FogColorB};
    const SdfVec3 glow{p.GlowColorR, p.GlowColorG, p.GlowColorB};
    // Straight up (y = 1) gives h = 0.35 and a glow weight of 0.14. Any direction with y at or
    // below −1/6 gets no glow.
    const float h = std::max(0.0f, 0.3f * direction.y + 0.05f);
    const SdfVec3 background = fog + glow * (0.4f * h);
    // With MissFog = 1 (dense fog or a far limit) a miss is plain fog colour.
    const SdfVec3 c = Mix(background, fog, scene.MissFog);
    return LinearToArgb(c.x, c.y, c.z);
}

SdfVec3 TubeWeaveEffect::CalcNormal(SdfVec3 point, const Scene& scene) {
    const float e = scene.Record->NormalEpsilon;
    auto d = [&](SdfVec3 q) { return EvalScene(q, scene); };
    // Central differences on each axis: six scene evaluations, each component twice the gradient
    // times e, which UnitNormal rescales away.
    return UnitNormal({d(point + SdfVec3{e, 0, 0}) - d(point - SdfVec3{e, 0, 0}),
                       d(point + SdfVec3{0, e, 0}) - d(point - SdfVec3{0, e, 0}),
                       d(point + SdfVec3{0, 0, e}) - d(point - SdfVec3{0, 0, e})});
}

SdfVec3 TubeWeaveEffect::CalcNormalCheap(SdfVec3 point, const Scene& scene) {
    const float e = scene.Record->NormalEpsilon;
    const float f1 = EvalScene(point + SdfVec3{e, -e, -e}, scene);
    const float f2 = EvalScene(point + SdfVec3{-e, -e, e}, scene);
    const float f3 = EvalScene(point + SdfVec3{-e, e, -e}, scene);
    const float f4 = EvalScene(point + SdfVec3{e, e, e}, scene);
    // Tetrahedral gradient from four corners (+,−,−), (−,−,+), (−,+,−), (+,+,+). Each component
    // sums the samples signed by that corner's coordinate, using four evaluations instead of six.
    return UnitNormal({f1 - f2 - f3 + f4, -f1 - f2 + f3 + f4, -f1 + f2 - f3 + f4});
}

SdfVec3 TubeWeaveEffect::SampleEnv(SdfVec3 r, float scroll) {
    const float a = TrigLut::Sin(3.2f * r.x + 1.3f * scroll);
    const float b = TrigLut::Sin(2.8f * r.z - 0.9f * scroll);
    const float c = TrigLut::Sin(0.6f * scroll + 4.5f * r.y);
    const float m = 0.5f * c + 0.5f * a * b;
    // The bright band peaks at a reflection with y = 0 and falls to e^−14 at y = ±1.
    const float band = std::exp(-14.0f * r.y * r.y);
    const float lit = std::max(a, 0.0f) * std::max(b, 0.0f);
    const float v = 0.8f * band + (0.55f * m + 0.45f) + 0.6f * lit * lit;
    // Grey level v, tinted toward blue by the fixed channel weights.
    return {0.5f * v, 0.82f * v, 1.05f * v};
}

float TubeWeaveEffect::Occlusion(float d1, float d2, float d3, const Params& p) {
    // Each sample is compared with its own offset: a distance equal to the offset adds nothing,
    // and all three at 0 remove 0.72 × AoStrength. Distances beyond the offsets push the factor
    // above 1, since only the lower end is clamped.
    return std::max(0.0f, 1.0f - p.AoStrength * ((0.12f - d1) + (0.24f - d2) + (0.36f - d3)));
}

SdfVec3 TubeWeaveEffect::Shade(SdfVec3 point, SdfVec3 direction, SdfVec3 normal, float distance,
                               const Scene& scene, bool cheap) {
    const Params& p = *scene.Record;
    const FrameConstants& f = scene.Frame;
    float occlusion = 1.0f;
    // Occlusion costs three extra evaluations. It is skipped for cheap hits and for a strength at
    // or below 0.001.
    if (!cheap && p.AoStrength > 0.001f)
        occlusion = Occlusion(EvalScene(point + normal * 0.12f, scene), EvalScene(point + normal * 0.24f, scene),
                              EvalScene(point + normal * 0.36f, scene), p);
    // The pulses light points on a tentacle: nearer to one than to the walls' hard minimum.
    bool onTentacle = false;
    if (p.EmissivePulseStrength > 0.001f) {
        const float r = std::sqrt(point.x * point.x + point.y * point.y);
        // Outside the band no tentacle can be the nearest surface, so the test stays false there.
        if (std::fabs(r - f.MidRadius) <= f.BandHalfWidth) {
            const float inner = std::fabs(r - p.InnerRadius) - p.InnerThickness;
            const float outer = std::fabs(r - f.OuterPulsed) - p.OuterThickness;
            // The point is on a tentacle when the hard minimum of the walls is farther than the
            // nearest tentacle.
            onTentacle = std::min(inner, outer) > EvalTentacles(point, scene);
        }
    }
    return ShadeLit(point, direction, normal, distance, scene, occlusion, onTentacle);
}

SdfVec3 TubeWeaveEffect::ShadeLit(SdfVec3 point, SdfVec3 direction, SdfVec3 normal, float distance,
                                  const Scene& scene, float occlusion, bool onTentacle) {
    const Params& p = *scene.Record;
    const FrameConstants& f = scene.Frame;
    const SdfVec3 colourA{p.BaseColorAR, p.BaseColorAG, p.BaseColorAB};
    const SdfVec3 colourB{p.BaseColorBR, p.BaseColorBG, p.BaseColorBB};
    const SdfVec3 accent{p.AccentColorR, p.AccentColorG, p.AccentColorB};
    const SdfVec3 glowColour{p.GlowColorR, p.GlowColorG, p.GlowColorB};
    const SdfVec3 fog{p.FogColorR, p.FogColorG, p.FogColorB};
    const SdfVec3& n = normal;
    const SdfVec3& D = direction;

    // An upward normal (n.y = 1) shows colour A, a downward one colour B, and a sideways one an
    // even mix.
    const SdfVec3 surface = Mix(colourB, colourA, 0.5f * n.y + 0.5f);
    const SdfVec3& light = scene.Light;
    const float diffuse = std::max(0.0f, SdfVec3::Dot(n, light));
    const SdfVec3 half = light - D;
    const float halfDot = std::max(0.0f, SdfVec3::Dot(half, n) / half.Length());  // NaN → 0
    const float specular = std::pow(halfDot, p.Glossiness) * p.SpecularStrength;
    // facing is 0 when looking straight at the surface and 1 at grazing angles. rim squares it, so
    // a view at 60° off the normal (facing 0.5) gives 0.25 × FresnelStrength.
    const float facing = 1.0f - std::max(0.0f, -SdfVec3::Dot(D, n));
    const float rim = facing * facing * p.FresnelStrength;

    // Mirror reflection of the view direction about the normal, which picks the environment
    // sample.
    const SdfVec3 reflection = D - n * (2.0f * SdfVec3::Dot(D, n));
    const SdfVec3 environment = SampleEnv(reflection, f.EnvPhase);
    const float environmentWeight = (0.75f * rim + 0.25f) * p.EnvMapStrength;
    const float lightSum = (diffuse + p.AmbientStrength) * occlusion + specular + rim;
    // Glow fades with distance: at distance 10 it is about 0.17 of GlowAmount.
    const float glow = p.GlowAmount * std::exp(-0.18f * distance);
    SdfVec3 colour = surface * lightSum + glowColour * glow + accent * (0.5f * specular) + environment * environmentWeight;

    if (onTentacle) colour = colour + glowColour * PulseGlow(point, scene);

    // Distance fog is applied last, over the pulses too. At distance 1 / FogDensity the fog weight
    // is about 0.63.
    return Mix(colour, fog, 1.0f - std::exp(-distance * p.FogDensity));
}

float TubeWeaveEffect::PulseGlow(SdfVec3 point, const Scene& scene) {
    const Params& p = *scene.Record;
    const FrameConstants& f = scene.Frame;
    const float r = std::sqrt(point.x * point.x + point.y * point.y);
    // along runs from 0 at the inner radius to 1 a gap's width out, scaled by InvGap and clamped.
    const float along = Num::Clamp((r - p.InnerRadius) * f.InvGap, 0.0f, 1.0f);
    float theta = Rendering::SimdMath::Atan2Fast(point.y, point.x);
    // The angle is brought into 0..2π, the range SectorOf expects.
    if (theta < 0.0f) theta += kTwoPi;
    const int32_t ring = Num::FloorToInt(point.z * f.InvRingSpacing);
    // The hash of the point's ring (scaled and offset) and sector gives each cell its own pulse
    // phase.
    const float h = SegHash(Num::WrapAdd(Num::WrapMul(17, ring), 3), SectorOf(theta, f));
    const float pulse = std::max(0.0f, TrigLut::Sin(kTwoPi * h + along * p.EmissivePulseDensity - f.EmissivePhase));
    // Cubing the clamped sine narrows each pulse into a short bright peak.
    return pulse * pulse * pulse * p.EmissivePulseStrength;
}

} // namespace Orvanti::Effects::Sources
