// March and shading of one ray of the infinite structure: the scalar march, the two
// normal estimates, the lighting (diffuse, specular, fresnel, occlusion, glow, fog), the
// sky of a miss, the packing to a pixel and the dot stamp. Everything here reads only its
// arguments, so any number of rows may call it at once.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "effects/sources/raymarch/InfiniteStructureScene.h"
#include "effects/sources/raymarch/LinearArgb.h"

namespace Orvanti::Effects::Sources {

namespace {
// Hits beyond this fraction of MaxDistance skip occlusion and use CalcNormalCheap. With
// MaxDistance 28, that is hits past 16.8.
constexpr float kCheapNormalBeyond = 0.6f;  // of MaxDistance: four-sample normal, no occlusion
// NormalisedOrUp turns any gradient shorter than this into straight up.
constexpr float kDegenerateNormal = 0.0001f;
// Distances along the normal at which occlusion samples the field.
constexpr float kAoProbes[3] = {0.12f, 0.24f, 0.36f};
// Glow decay per unit of distance: at distance 10, glow is GlowAmount × e^−1.8, about 0.165 ×
// GlowAmount.
constexpr float kGlowFalloff = 0.18f;

SdfVec3 NormalisedOrUp(SdfVec3 n) {
    const float len = n.Length();
    // The negated test also sends a NaN length to straight up.
    if (!(len >= kDegenerateNormal)) return {0.0f, 1.0f, 0.0f};
    return {n.x / len, n.y / len, n.z / len};
}

SdfVec3 Mix(SdfVec3 a, SdfVec3 b, float f) { return a + (b - a) * f; }
SdfVec3 FogColor(const InfiniteStructureEffect::Params& p) { return {p.FogColorR, p.FogColorG, p.FogColorB}; }
} // namespace

// Sphere trace that starts at kStartDistance and advances by distance × stepScale. It stops as a
// hit when a sample falls below HitEpsilon, keeping the t it sampled at. It stops as a miss once t
// passes MaxDistance or MaxSteps run out, and MaxSteps ≤ 0 means a miss. A NaN distance never
// hits, and the NaN t never exceeds MaxDistance, so that ray runs to the step limit.
uint32_t InfiniteStructureEffect::TraceAndShade(SdfVec3 origin, SdfVec3 direction, float time, const Params& p,
                                                const FrameConstants& frame, float stepScale, float fade) {
    float t = kStartDistance;
    bool hit = false;
    for (int step = 0; step < p.MaxSteps; ++step) {
        const float d = InfiniteStructureScene::Eval(origin + direction * t, time, p, frame);
        if (d < p.HitEpsilon) {
            hit = true;
            break;
        }
        t += d * stepScale;
        if (t > p.MaxDistance) break;
    }
    // On a miss the shading ignores t.
    return ShadeFromMarchResult(origin, direction, t, hit, time, p, frame, fade);
}

uint32_t InfiniteStructureEffect::ShadeFromMarchResult(SdfVec3 origin, SdfVec3 direction, float distance, bool hit,
                                                       float time, const Params& p, const FrameConstants& frame,
                                                       float fade) {
    const SdfVec3 fog = FogColor(p);
    SdfVec3 colour;
    if (hit) {
        const SdfVec3 point = origin + direction * distance;
        // For the example limit of 28, a hit at 20 gets four normal samples and no occlusion,
        // while a hit at 10 gets six plus three probes.
        const bool cheap = distance > kCheapNormalBeyond * p.MaxDistance;
        const SdfVec3 normal = cheap ? CalcNormalCheap(point, time, p, frame) : CalcNormal(point, time, p, frame);
        colour = Shade(point, direction, normal, distance, time, p, frame, cheap);
    } else {
        // The sky brightens toward the glow colour as rays point up. At direction.y = 0.5, h is
        // 0.2 and the glow weight is 0.08. Rays with direction.y below about −0.167 get none.
        const float h = std::max(0.0f, 0.3f * direction.y + 0.05f);
        const SdfVec3 sky = fog + SdfVec3{p.GlowColorR, p.GlowColorG, p.GlowColorB} * (0.4f * h);
        // A miss is fogged as if it sat at MaxDistance.
        const float a = 1.0f - std::exp(-p.MaxDistance * p.FogDensity);
        colour = sky + (fog - sky) * a;
    }
    // Fade blends toward the fog colour, where 1 gives pure fog. Zero or negative fade leaves the
    // colour as it is.
    if (fade > 0.0f) colour = colour * (1.0f - fade) + fog * fade;
    return ToArgb(colour.x, colour.y, colour.z);
}

// Central differences, six evaluations. Their common 2e scale drops out in normalisation.
SdfVec3 InfiniteStructureEffect::CalcNormal(SdfVec3 point, float time, const Params& p, const FrameConstants& frame) {
    const float e = p.NormalEpsilon;
    auto f = [&](SdfVec3 q) { return InfiniteStructureScene::Eval(q, time, p, frame); };
    return NormalisedOrUp({f(point + SdfVec3{e, 0, 0}) - f(point - SdfVec3{e, 0, 0}),
                       f(point + SdfVec3{0, e, 0}) - f(point - SdfVec3{0, e, 0}),
                       f(point + SdfVec3{0, 0, e}) - f(point - SdfVec3{0, 0, e})});
}

// Four samples at alternating corners of a cube. Each sum cancels the other axes' terms, leaving
// the gradient times 4e.
SdfVec3 InfiniteStructureEffect::CalcNormalCheap(SdfVec3 point, float time, const Params& p,
                                                 const FrameConstants& frame) {
    const float e = p.NormalEpsilon;
    auto f = [&](SdfVec3 q) { return InfiniteStructureScene::Eval(q, time, p, frame); };
    const float d1 = f(point + SdfVec3{e, -e, -e});
    const float d2 = f(point + SdfVec3{-e, -e, e});
    const float d3 = f(point + SdfVec3{-e, e, -e});
    const float d4 = f(point + SdfVec3{e, e, e});
    return NormalisedOrUp({d1 - d2 - d3 + d4, -d1 - d2 + d3 + d4, -d1 + d2 - d3 + d4});
}

SdfVec3 InfiniteStructureEffect::Shade(SdfVec3 point, SdfVec3 direction, SdfVec3 normal, float distance, float time,
                                       const Params& p, const FrameConstants& frame, bool cheap) {
    float ao = 1.0f;
    // Only near hits with a non-negligible strength pay for the three extra evaluations.
    if (!cheap && p.AoStrength > 0.001f) {
        float occlusion = 0.0f;
        // Each probe adds how far the field at h falls short of h. Open space adds zero or less,
        // so ao can exceed 1.
        for (float h : kAoProbes) occlusion += h - InfiniteStructureScene::Eval(point + normal * h, time, p, frame);
        ao = std::max(0.0f, 1.0f - occlusion * p.AoStrength);
    }
    return ShadeLit(direction, normal, distance, p, ao);
}

// Lighting that makes no scene evaluation. HitPixel shades from a normal and occlusion found
// elsewhere through it.
SdfVec3 InfiniteStructureEffect::ShadeLit(SdfVec3 direction, SdfVec3 normal, float distance, const Params& p,
                                          float ao) {
    // Maps normal.y from [−1, 1] to [0, 1], so up-facing surfaces take colour A and down-facing
    // ones colour B.
    const float g = 0.5f * normal.y + 0.5f;
    const SdfVec3 colourA{p.BaseColorAR, p.BaseColorAG, p.BaseColorAB};
    const SdfVec3 colourB{p.BaseColorBR, p.BaseColorBG, p.BaseColorBB};
    const SdfVec3 base = colourB + (colourA - colourB) * g;

    SdfVec3 light{p.LightX, p.LightY, p.LightZ};
    const float lightLength = light.Length();
    // A near-zero light is left unscaled, so its diffuse term is about zero.
    light = light * (1.0f / (lightLength < 0.001f ? 1.0f : lightLength));
    const float diffuse = std::max(0.0f, SdfVec3::Dot(normal, light));
    // Half vector between the light and the view direction (−direction).
    const SdfVec3 half = NormalisedOrUp(light - direction);
    const float specular = std::pow(std::max(0.0f, SdfVec3::Dot(normal, half)), p.Glossiness) * p.SpecularStrength;
    // 0 for a surface seen head-on, 1 at grazing angles or for normals facing away.
    const float facing = 1.0f - std::max(0.0f, -SdfVec3::Dot(direction, normal));
    const float fresnel = facing * facing * p.FresnelStrength;
    const float lit = (diffuse + p.AmbientStrength) * ao + specular + fresnel;
    const float glow = p.GlowAmount * std::exp(-kGlowFalloff * distance);
    const SdfVec3 colour = base * lit + SdfVec3{p.GlowColorR, p.GlowColorG, p.GlowColorB} * glow +
                           SdfVec3{p.AccentColorR, p.AccentColorG, p.AccentColorB} * (specular * 0.5f);
    const float fogAmount = 1.0f - std::exp(-distance * p.FogDensity);
    return Mix(colour, FogColor(p), fogAmount);
}

// Same fade and packing as ShadeFromMarchResult for a hit.
uint32_t InfiniteStructureEffect::HitPixel(SdfVec3 direction, float distance, SdfVec3 normal, float ao,
                                           const Params& p, float fade) {
    SdfVec3 colour = ShadeLit(direction, normal, distance, p, ao);
    if (fade > 0.0f) colour = colour * (1.0f - fade) + FogColor(p) * fade;
    return ToArgb(colour.x, colour.y, colour.z);
}

void InfiniteStructureEffect::PlotDot(uint32_t* pixels, int width, int height, int x, int y, uint32_t pixel,
                                      int size) {
    auto put = [&](int64_t px, int64_t py) {
        // The unsigned casts turn negative coordinates into huge values, so one comparison per
        // axis rejects both sides.
        if (static_cast<uint64_t>(px) >= static_cast<uint64_t>(width) ||
            static_cast<uint64_t>(py) >= static_cast<uint64_t>(height))
            return;
        // Relaxed atomic stores: dots of neighbouring rows may share pixels while rows run in
        // parallel; which colour remains there is not fixed, but no write is torn or racy.
        std::atomic_ref<uint32_t>(pixels[py * width + px]).store(pixel, std::memory_order_relaxed);
    };
    put(x, y);
    // Arms longer than the frame write nothing more, so a huge size costs no more than that.
    const int64_t arms = std::min<int64_t>(size, int64_t(std::max(width, height)) + 1);
    for (int64_t i = 1; i < arms; ++i) {
        put(x - i, y);
        put(x + i, y);
        put(x, y - i);
        put(x, y + i);
    }
}

// All packing goes through LinearToArgb.
uint32_t InfiniteStructureEffect::ToArgb(float r, float g, float b) { return LinearToArgb(r, g, b); }

} // namespace Orvanti::Effects::Sources
