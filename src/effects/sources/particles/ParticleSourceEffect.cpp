/*
 * Places and colours a particle field analytically. Each particle's position and colour are pure
 * functions of its index, the params and the time, and nothing is kept between frames. Render
 * clamps the count, then for each index calls ComputePosition and ComputeColor, maps the position
 * to pixels around the centre, and hands both to DrawShape. Because nothing is integrated, jumping
 * to any time or changing the count gives the same picture as playing up to it.
 */
#include "effects/sources/particles/ParticleSourceEffect.h"

#include <cmath>

#include "core/MathConstants.h"
#include "core/Numeric.h"
#include "effects/sources/PixelMath.h"
#include "effects/sources/particles/ParticleShapes.h"

namespace Orvanti::Effects::Sources {

using Core::Effects::Params::ParticleColorMode;
using Core::Effects::Params::ParticleDistribution;
using Core::Effects::Params::ParticleParams;
using Rendering::EffectContext;
using Rendering::FrameBuffer;

namespace {

using ::Orvanti::Core::Num::kTwoPi;

using Core::Num::Fract;

// The per-particle seeds, all derived from the golden-ratio phase of the index.
struct Seeds {
    // All five values depend only on the index, and R1, R2, Rs and Rc lie in 0..1. For i = 1:
    // Phase 0.618, R1 0.847, R2 0.959, Rs 0.090, Rc 0.326.
    float Phase, R1, R2, Rs, Rc;
    explicit Seeds(int32_t i)
        : Phase(static_cast<float>(i) * 0.6180339f),
          R1(Fract(1.37f * Phase)),
          R2(Fract(3.17f * Phase)),
          Rs(Fract(5.0f * Phase)),
          Rc(Fract(7.0f * Phase)) {}
};

// Only these three get the radial and angular wobble in ComputePosition.
bool IsPolar(ParticleDistribution d) {
    return d == ParticleDistribution::Rings || d == ParticleDistribution::Disc || d == ParticleDistribution::Spiral;
}

} // namespace

int32_t ParticleSourceEffect::ParticleCount(const ParticleParams& p) {
    const float rate = Core::Num::Clamp01(p.SpawnRate);
    const float product = static_cast<float>(p.MaxParticles) * rate; // float, as drawn: 6400 × 0.475 is 3040
    const int32_t count = Core::Num::ToInt(product);
    // For example, MaxParticles −5 gives 0, and anything above kMaxDrawnParticles is cut to it.
    return count <= 0 ? 0 : (count < kMaxDrawnParticles ? count : kMaxDrawnParticles);
}

// The offsets are in frame units around the centre: x in frame widths and y in frame heights.
ParticleSourceEffect::Placement ParticleSourceEffect::ComputePosition(const ParticleParams& p, int32_t index,
                                                                      float time) {
    const Seeds r(index);
    const float t = time, s = p.Spread, v = p.Velocity;
    // Each particle's angular speed is (0.1..0.14) × Velocity, so neighbours drift apart slowly.
    const float sp = (0.04f * r.R2 + 0.1f) * v;
    float x = 0.0f, y = 0.0f, a = 0.0f;
    switch (p.Distribution) {
    case ParticleDistribution::Disc: {
        a = 21.73f * r.Phase + t * sp;
        // The square root spreads radii evenly over the disc's area instead of crowding the
        // centre.
        const float rho = 0.4f * s * std::sqrt(r.R1);
        x = rho * std::cos(a);
        y = rho * std::sin(a);
        break;
    }
    case ParticleDistribution::Spiral: {
        const int32_t n = p.SpiralArms < 1 ? 1 : p.SpiralArms;
        // Arms are dealt round-robin by index. The R1 term both twists the angle and sets the
        // radius, so a tightness of 1 gives one full turn from centre to rim.
        const int32_t k = index % n;
        a = static_cast<float>(k) * kTwoPi / static_cast<float>(n) + kTwoPi * p.SpiralTightness * r.R1 + t * sp;
        const float rho = 0.4f * s * r.R1;
        x = rho * std::cos(a);
        y = rho * std::sin(a);
        break;
    }
    case ParticleDistribution::Explosion: {
        a = 21.73f * r.Phase;
        // A sawtooth: each particle flies out to 0.45 × Spread and restarts at the centre,
        // staggered by R1. At Velocity 1 the period is about 3.33 s.
        const float rho = 0.45f * s * Fract(0.3f * v * t + r.R1);
        x = rho * std::cos(a);
        y = rho * std::sin(a);
        break;
    }
    case ParticleDistribution::Fountain: {
        // u repeats every 2 / Velocity seconds. With Gravity 0.8, y reaches −0.2 at u = 0.5 and is
        // back at 0 at u = 1.
        const float u = Fract(0.5f * v * t + r.R1);
        x = 0.15f * s * (r.R2 - 0.5f);
        y = -0.4f * u + 0.5f * p.Gravity * u * u;
        // The angle follows the offset, so stars and streaks point along the particle's position.
        a = std::atan2(y, x);
        break;
    }
    case ParticleDistribution::Lissajous:
        a = 21.73f * r.Phase + v * t;
        x = 0.35f * s * std::sin(a);
        y = 0.35f * s * std::sin(1.5f * v * t + 13.37f * r.Phase);
        break;
    default: { // Rings and every number outside the list
        a = 21.73f * r.Phase + t * sp;
        const float rho = s * (0.18f + 0.22f * r.R1);
        x = rho * std::cos(a);
        y = rho * std::sin(a);
        break;
    }
    }

    const float wa = p.WobbleAmount, wb = p.WobbleSpeed;
    // aw and rw are used only in the polar step below.
    const float aw = 0.35f * wa * std::sin(11.0f * r.Phase + 0.55f * wb * t);
    const float rw = 0.22f * wa * std::cos(17.0f * r.Phase + 0.38f * wb * t);
    x += 0.05f * wa * std::sin(29.0f * r.Phase + 0.22f * wb * t);
    y += 0.05f * wa * std::cos(31.0f * r.Phase + 0.25f * wb * t);
    if (IsPolar(p.Distribution)) {
        // The wobble is added in polar form, nudging the radius by 0.06 × rw and the angle by aw.
        const float rho = std::sqrt(x * x + y * y) + 0.06f * rw;
        const float angle = std::atan2(y, x) + aw;
        x = rho * std::cos(angle);
        y = rho * std::sin(angle);
    }
    // A Turbulence of zero, a negative value or NaN adds nothing.
    if (p.Turbulence > 0.0f) {
        x += 0.1f * p.Turbulence * std::sin(1.3f * t + 29.0f * r.Phase);
        y += 0.1f * p.Turbulence * std::cos(1.1f * t + 31.0f * r.Phase);
    }
    // NaN passes this test and makes the position NaN, which Render places off the frame. For
    // example, Attraction 1 gives scale 0.7, and any value above 10/3 makes the scale negative,
    // mirroring the pattern through the centre.
    if (p.Attraction != 0.0f || std::isnan(p.Attraction)) {
        const float scale = 1.0f - 0.3f * p.Attraction;
        x *= scale;
        y *= scale;
    }
    return Placement{x, y, a};
}

uint32_t ParticleSourceEffect::ComputeColor(const ParticleParams& p, int32_t index, float time, float flash) {
    const Seeds r(index);
    const float t = time;
    float h = 0.0f, s = p.Saturation, v = p.Brightness;
    switch (p.ColorMode) {
    case ParticleColorMode::Rainbow: h = r.Phase + p.HueSpeed * t; break;
    case ParticleColorMode::Warm:
        h = 0.12f * r.Rc + 0.1f * p.HueSpeed * t;
        s = 0.8f + 0.2f * p.Saturation;
        break;
    case ParticleColorMode::Cool:
        h = 0.5f + 0.15f * r.Rc + 0.1f * p.HueSpeed * t;
        s = 0.7f + 0.3f * p.Saturation;
        break;
    case ParticleColorMode::Fire:
        h = 0.1f * r.R1;
        s = 1.0f;
        v = p.Brightness * (0.5f + 0.5f * r.R1);
        break;
    case ParticleColorMode::Neon:
        h = Fract(3.0f * r.Phase + p.HueSpeed * t);
        s = 1.0f;
        v = 1.0f;
        break;
    case ParticleColorMode::Monochrome:
        h = p.Hue;
        s = 0.0f;
        v = p.Brightness * (0.5f + 0.5f * r.Rc);
        break;
    default: h = p.Hue + p.HueRange * (r.Rc - 0.5f) + p.HueSpeed * t; break; // Fixed and unknown numbers
    }
    // For example, v 0.85 with flash 0.5 and FlashResponse 0.5 gives min(1, 1.1) = 1.
    if (flash > 0.0f) v = Core::Num::Min(1.0f, v + flash * p.FlashResponse);
    float red = 0.0f, green = 0.0f, blue = 0.0f;
    HsvToRgb(h, s, v, red, green, blue);
    // Components outside 0..1 (a record's saturation or brightness out of range) clamp.
    return PackOpaque(ChannelByte(red), ChannelByte(green), ChannelByte(blue));
}

void ParticleSourceEffect::Render(const EffectContext& context, FrameBuffer& target) {
    const ParticleParams& p = context.ParamsOrDefault<ParticleParams>();
    const int32_t count = ParticleCount(p);
    // With no particles the target is left as it is, without a clear.
    if (count <= 0) return;
    const float t = context.Time, flash = context.State.FlashIntensity;
    const float w = static_cast<float>(target.Width), h = static_cast<float>(target.Height);
    // Sizes follow the frame height: a 1080-pixel frame gives a unit of 5.4 pixels.
    const float unit = h / 200.0f;
    const float streak = unit * p.StreakLength;
    for (int32_t i = 0; i < count; ++i) {
        const Placement at = ComputePosition(p, i, t);
        // The same value as the Rs seed of index i.
        const float rs = Fract(5.0f * (static_cast<float>(i) * 0.6180339f));
        Particles::ShapeInput in;
        // NaN and far-out positions truncate to INT_MIN: off the frame, nothing plotted.
        in.Px = TruncOrMin(w * at.X + w * p.CenterX);
        in.Py = TruncOrMin(h * at.Y + h * p.CenterY);
        // This equals unit × Size × (1 + SizeVariation × (2 rs − 1)), so a variation of 1 spans 0
        // to twice the size.
        in.Radius = unit * (p.Size + p.Size * p.SizeVariation * (rs - 0.5f) * 2.0f);
        in.StreakLength = streak;
        in.Angle = at.Angle;
        in.GlowFalloff = p.GlowFalloff;
        in.Color = ComputeColor(p, i, t, flash);
        Particles::DrawShape(target, p.Shape, in);
    }
}

} // namespace Orvanti::Effects::Sources
