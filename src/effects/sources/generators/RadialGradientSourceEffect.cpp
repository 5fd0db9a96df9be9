/*
 * Draws a glowing radial pattern whose centre drifts, whose radius breathes with time and swells
 * with the flash, and whose rings run outward. The colour depends only on the normalised distance
 * from the centre: three smoothsteps set a core, a halo and a fade, and a sine ring dims toward
 * the fade. Render computes the per-frame values, then shades row bands in parallel. The scalar
 * path shades every pixel exactly. The SIMD path first builds a distance-indexed colour table,
 * then looks up each pixel in groups of four.
 */
#include "effects/sources/generators/RadialGradientSourceEffect.h"

#include <cmath>

#include "core/ColorKit.h"
#include "rendering/ParallelRender.h"
#include "rendering/SimdMath.h"

namespace Orvanti::Effects::Sources {

using Core::Float4;
using Core::Int4;

namespace {
constexpr float kRingFrequency = 38.0f;
constexpr float kMaxGlow = 1.6f;

uint32_t ShadeScalar(float dx, float dy, float radiusScale, float ringPhase, float flash) {
    using E = RadialGradientSourceEffect;
    // Each axis is normalised by its own dimension, so rings stretch with the aspect ratio. A
    // larger radiusScale shrinks d and widens the glow.
    const float d = std::sqrt(dx * dx + dy * dy) / radiusScale;
    const float core = E::SmoothStep(0.0f, 0.38f, d);
    const float halo = E::SmoothStep(0.12f, 0.58f, d);
    const float fade = E::SmoothStep(0.08f, 0.62f, d);
    const float ring = (std::sin(kRingFrequency * d - ringPhase) * 0.5f + 0.5f) * (1.0f - fade);
    float glow = (1.0f - core) * 1.2f + (1.0f - halo) * 0.45f + ring * 0.55f + flash * 0.35f;
    // From d ≥ 0.62 onward all three steps are 1 and the ring is gone, so glow is flash × 0.35. At
    // flash 0 this gives the colour (40, 10, 90).
    glow = glow < 0.0f ? 0.0f : (glow > kMaxGlow ? kMaxGlow : glow);
    const uint32_t r = static_cast<uint32_t>(E::ClampToByte(glow * 120.0f + 40.0f + ring * 35.0f));
    const uint32_t g = static_cast<uint32_t>(E::ClampToByte(glow * 45.0f + 10.0f));
    const uint32_t b = static_cast<uint32_t>(E::ClampToByte(glow * 170.0f + 90.0f + (1.0f - halo) * 25.0f));
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// Clamps each lane to [0, 255] and truncates, the lane-wise counterpart of ClampToByte.
Int4 ToByte(Float4 v) {
    // max(NaN, 0) gives 0 with SSE operand order.
    return Core::TruncateToInt(Float4::Min(Float4(255.0f), Float4::Max(v, Float4(0.0f))));
}
} // namespace

int RadialGradientSourceEffect::ClampToByte(float value) { return Core::ColorKit::ByteTruncated(value); }

// Expects e1 > e0: at or below e0 it returns 0, and at or above e1 it returns 1.
float RadialGradientSourceEffect::SmoothStep(float e0, float e1, float v) {
    if (v <= e0) return 0.0f;
    if (v >= e1) return 1.0f;
    const float u = (v - e0) / (e1 - e0);
    return u * u * (3.0f - 2.0f * u);
}

Float4 RadialGradientSourceEffect::SmoothStepSimd(float e0, float e1, Float4 v) {
    // Clamps u in place of branching, which matches the scalar SmoothStep for e1 > e0.
    const Float4 u = Float4::Clamp((v - Float4(e0)) * Float4(1.0f / (e1 - e0)), Float4(0.0f), Float4(1.0f));
    return u * u * (Float4(3.0f) - Float4(2.0f) * u);
}

void RadialGradientSourceEffect::RenderScalar(Rendering::FrameBuffer& target, float cx, float cy, float radiusScale,
                                              float ringPhase, float flash, int rowStart, int rowEnd) {
    const float W = static_cast<float>(target.Width), H = static_cast<float>(target.Height);
    for (int y = rowStart; y < rowEnd; ++y) {
        uint32_t* row = target.Row(y);
        const float dy = (static_cast<float>(y) - cy) / H;
        for (int x = 0; x < target.Width; ++x)
            row[x] = ShadeScalar((static_cast<float>(x) - cx) / W, dy, radiusScale, ringPhase, flash);
    }
}

// Follows ShadeScalar lane by lane, with the polynomial SinPoly in place of std::sin.
Int4 RadialGradientSourceEffect::ShadeSimd(Float4 d, float ringPhase, float flash) {
    const Float4 one(1.0f), half(0.5f);
    const Float4 core = SmoothStepSimd(0.0f, 0.38f, d);
    const Float4 halo = SmoothStepSimd(0.12f, 0.58f, d);
    const Float4 fade = SmoothStepSimd(0.08f, 0.62f, d);
    const Float4 ring = (Rendering::SimdMath::SinPoly(Float4(kRingFrequency) * d - Float4(ringPhase)) * half + half) * (one - fade);
    Float4 glow = (one - core) * Float4(1.2f) + (one - halo) * Float4(0.45f) + ring * Float4(0.55f) + Float4(flash * 0.35f);
    glow = Float4::Clamp(glow, Float4(0.0f), Float4(kMaxGlow));
    const Int4 r = ToByte(glow * Float4(120.0f) + Float4(40.0f) + ring * Float4(35.0f));
    const Int4 g = ToByte(glow * Float4(45.0f) + Float4(10.0f));
    const Int4 b = ToByte(glow * Float4(170.0f) + Float4(90.0f) + (one - halo) * Float4(25.0f));
    return Int4(static_cast<int32_t>(0xFF000000u)) | r.ShiftLeft(16) | g.ShiftLeft(8) | b;
}

void RadialGradientSourceEffect::BuildTable(float ringPhase, float flash, Table& table) {
    // Entry i is the colour at d = i / kTableScale; from kTableSize on, d ≥ 0.62, where every
    // step has reached 1 and the ring has faded: one colour.
    const Float4 lanes(0.0f, 1.0f, 2.0f, 3.0f), invScale(1.0f / kTableScale);
    // Fills the table in groups of four. The final group covers entry kTableSize, which is the
    // largest index RenderSimd's clamp can produce.
    for (int i = 0; i < kTableSize + 4; i += 4) {
        const Float4 d = (Float4(static_cast<float>(i)) + lanes) * invScale;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(table.data() + i), ShadeSimd(d, ringPhase, flash).v);
    }
}

// The colour depends on the distance alone: a table of it per frame (4,096 steps to where the
// picture turns flat) stands in for the shading, each pixel taking the nearest step. Against
// the exact path (bench/KernelAgreementBench, 60 default frames at 1280×720): worst channel
// difference 1 level, 2,283,896 of 55.3 M pixels (4.1 %) differ.
void RadialGradientSourceEffect::RenderSimd(Rendering::FrameBuffer& target, float cx, float cy, float radiusScale,
                                            float ringPhase, float flash, const Table& table, int rowStart,
                                            int rowEnd) {
    const float W = static_cast<float>(target.Width), H = static_cast<float>(target.Height);
    const Float4 invW(1.0f / W), invK(1.0f / radiusScale), cx4(cx), lanes(0.0f, 1.0f, 2.0f, 3.0f);
    const Float4 scale(kTableScale), last(static_cast<float>(kTableSize));
    const uint32_t* const entries = table.data();
    for (int y = rowStart; y < rowEnd; ++y) {
        uint32_t* row = target.Row(y);
        const float dyScalar = (static_cast<float>(y) - cy) / H;
        const Float4 dy2(dyScalar * dyScalar);
        int x = 0;
        for (; x + 4 <= target.Width; x += 4) {
            // dy is the same for every pixel in a row, so its square is computed once per row.
            const Float4 dx = (Float4(static_cast<float>(x)) + lanes - cx4) * invW;
            const Float4 d = Float4::Sqrt(dx * dx + dy2) * invK;
            // Max first: a NaN distance becomes step 0, never an index outside the table.
            const Float4 step = Float4::Min(Float4::Max(d * scale, Float4(0.0f)), last);
            alignas(16) int32_t index[4];
            // Adding 0.5 before truncating rounds the non-negative step to the nearest table
            // entry.
            _mm_store_si128(reinterpret_cast<__m128i*>(index), Core::TruncateToInt(step + Float4(0.5f)).v);
            row[x] = entries[index[0]];
            row[x + 1] = entries[index[1]];
            row[x + 2] = entries[index[2]];
            row[x + 3] = entries[index[3]];
        }
        // Pixels left over when the width is not a multiple of 4 take the exact scalar shading.
        for (; x < target.Width; ++x)
            row[x] = ShadeScalar((static_cast<float>(x) - cx) / W, dyScalar, radiusScale, ringPhase, flash);
    }
}

void RadialGradientSourceEffect::Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) {
    // Returns before W and H can be zero divisors.
    if (target.Width <= 0 || target.Height <= 0) return;
    const float t = context.Time;
    const float flash = context.State.FlashIntensity;
    const float W = static_cast<float>(target.Width), H = static_cast<float>(target.Height);
    // Breathes between 0.92 and 1.08, plus 0.18 at full flash.
    const float radiusScale = std::sin(1.7f * t) * 0.08f + 1.0f + flash * 0.18f;
    const float ringPhase = 1.6f * t;
    // The centre drifts by up to 4% of each dimension.
    const float cx = W * 0.5f + std::sin(0.37f * t) * W * 0.04f;
    const float cy = H * 0.5f + std::cos(0.29f * t) * H * 0.04f;
    // Every pixel depends only on its own position, so row bands on the pool give the same bytes.
    const struct {
        Rendering::FrameBuffer& target;
        float cx, cy, radiusScale, ringPhase, flash;
        bool simd;
        const Table& table;
    } k{target, cx, cy, radiusScale, ringPhase, flash, UseSimd.load(), table_};
    // The table is filled before any band starts, since all bands read it.
    if (k.simd) BuildTable(ringPhase, flash, table_);
    Rendering::ParallelRender::RowRanges(target.Height, [&k](int start, int end) {
        if (k.simd) RenderSimd(k.target, k.cx, k.cy, k.radiusScale, k.ringPhase, k.flash, k.table, start, end);
        else RenderScalar(k.target, k.cx, k.cy, k.radiusScale, k.ringPhase, k.flash, start, end);
    });
}

} // namespace Orvanti::Effects::Sources
