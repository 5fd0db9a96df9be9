#include "effects/sources/tunnel/TunnelSourceEffect.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

#include "core/ColorKit.h"
#include "core/Float4.h"
#include "core/Numeric.h"
#include "effects/sources/TrigLut.h"
#include "rendering/ParallelRender.h"
#include "rendering/SimdMath.h"
#include "core/MathConstants.h"

namespace Orvanti::Effects::Sources {

using Core::Effects::Params::TunnelParams;
namespace Num = Core::Num;

namespace {
using ::Orvanti::Core::Num::kPi;
using ::Orvanti::Core::Num::kTwoPi;
constexpr float kMinRadiusSquared = 0.0001f;
constexpr float kMaxDepth = 6.0f;
constexpr float kThird = 0.33333334f;
constexpr float kRedFlash = 0.3137255f;   // 80/255
constexpr float kGreenFlash = 0.627451f;  // 160/255

float Frac(float t) { return t - std::floor(t); }

bool IsOdd(int32_t v) { return (v & 1) != 0; }
} // namespace

namespace {
// The brightness fall-off with the radius and the dark centre disc with its soft edge.
struct Falloff {
    float Fall, Edge;
};
Falloff FalloffExact(const TunnelSourceEffect::FrameConstants& k, float r) {
    float edge;
    if (r <= k.Radius) edge = 0.0f;
    else if (k.Darkness > 0.001f) edge = 1.0f - std::exp(-(r - k.Radius) * k.Darkness);
    else edge = 1.0f;
    return {std::exp(-2.5f * r), edge};
}

// One tunnel's contribution to one pixel, from its offset (dx, dy), angle, capped depth and
// fall-off; both row kernels share it so they cannot drift apart.
inline void ShadeTunnel(const TunnelSourceEffect::FrameConstants& k, const TunnelSourceEffect::TunnelInstance& inst,
                        float angleTurn, float scrollTime, float spinTime, float dx, float dy, float a, float z,
                        float fall, float edge, float& accR, float& accG, float& accB) {
    using Rgb = TunnelSourceEffect::Rgb;
    float noise = 0.0f;
    if (k.Breakup > 0.0f) {
        const float s = 43758.5f * std::sin(127.1f * dx + 311.7f * dy);
        noise = (s - std::floor(s) - 0.5f) * k.Breakup * 0.3f;
    }
    const float depth = scrollTime * inst.SpeedScale + z + noise;

    float u = angleTurn + (a / kTwoPi + 0.5f) + spinTime + inst.TextureOffset + 0.5f * noise;
    if (k.Swirl > 0.0f) u += k.Swirl * depth * 0.5f;
    u = u - std::floor(u);
    if (k.Kaleidoscope > 1) {
        const float s = static_cast<float>(k.Kaleidoscope) * u;
        const int32_t seg = Num::ToInt(s);
        const float f = s - static_cast<float>(seg);
        u = IsOdd(seg) ? 1.0f - f : f;
    }
    const float v = depth - std::floor(depth);

    float D = 0.0f;
    if (k.Blur > 0.0f) D = Num::Clamp(k.Blur * std::fabs(z - k.FocusDepth) * 0.12f, 0.0f, 0.25f);
    Rgb c;
    if (D < 0.001f) {
        c = TunnelSourceEffect::SampleTexture(k.TextureA, k.TextureB, k.Mix, v, u, k.HueTime);
    } else {
        const Rgb s0 = TunnelSourceEffect::SampleTexture(k.TextureA, k.TextureB, k.Mix, Frac(depth - D), u, k.HueTime);
        const Rgb s1 = TunnelSourceEffect::SampleTexture(k.TextureA, k.TextureB, k.Mix, v, u, k.HueTime);
        const Rgb s2 = TunnelSourceEffect::SampleTexture(k.TextureA, k.TextureB, k.Mix, Frac(depth + D), u, k.HueTime);
        c = {(s0.R + s1.R + s2.R) * kThird, (s0.G + s1.G + s2.G) * kThird,
             (s0.B + s1.B + s2.B) * kThird};
    }

    const float lum = 0.2126f * c.R + 0.7152f * c.G + 0.0722f * c.B;
    const float shade = (0.7f * lum + 0.3f) * fall * edge;
    accR += (0.7f * c.R + 0.3f) * shade * 80.0f;
    accG += lum * fall * 20.0f + (0.7f * c.G + 0.3f) * shade * 160.0f;
    accB += (0.7f * c.B + 0.3f) * shade * 255.0f;
}
} // namespace

int TunnelSourceEffect::ClampToByte(float value) { return Core::ColorKit::ByteTruncated(value); }

TunnelSourceEffect::Rgb TunnelSourceEffect::HsvToRgb(float hue, float s, float v) {
    return Core::ColorKit::HsvToRgbFloorWrappedSixLast(hue, s, v);
}

float TunnelSourceEffect::Checker(float v, float u) {
    return IsOdd(Num::ToInt(8.0f * v)) != IsOdd(Num::ToInt(16.0f * u)) ? 1.0f : 0.0f;
}

float TunnelSourceEffect::Rings(float v) { return 0.5f + 0.5f * TrigLut::Sin(16.0f * kPi * v); }

float TunnelSourceEffect::SineGrid(float v, float u) {
    return (0.5f + 0.5f * TrigLut::Sin(24.0f * kPi * u)) * (0.5f + 0.5f * TrigLut::Sin(16.0f * kPi * v));
}

TunnelSourceEffect::Rgb TunnelSourceEffect::Plasma(float v, float u, float hueTime) {
    const float a = kTwoPi * v, b = kTwoPi * u;
    const float s1 = TrigLut::Sin(2.0f * a + b);
    const float s2 = TrigLut::Sin(3.0f * a - 2.0f * b);
    const float s3 = TrigLut::Sin(4.0f * b);
    float hue = 0.5f + hueTime + 0.25f * s1 + 0.2f * s2;
    hue = hue - std::floor(hue);
    const float saturation = 0.7f + 0.3f * s2;
    const float value = 0.6f + 0.4f * (0.5f * s3 + 0.5f);
    return HsvToRgb(hue, saturation, value);
}

TunnelSourceEffect::Rgb TunnelSourceEffect::SampleSingle(int index, float v, float u, float hueTime) {
    float grey;
    switch (index) {
    case 0: grey = Checker(v, u); break;
    case 1: grey = Rings(v); break;
    case 2: grey = SineGrid(v, u); break;
    default: return Plasma(v, u, hueTime);
    }
    return {grey, grey, grey};
}

TunnelSourceEffect::Rgb TunnelSourceEffect::SampleTexture(int a, int b, float mix, float v, float u, float hueTime) {
    const Rgb ca = SampleSingle(a, v, u, hueTime);
    if (mix < 0.001f) return ca;
    const Rgb cb = SampleSingle(b, v, u, hueTime);
    return {ca.R + (cb.R - ca.R) * mix, ca.G + (cb.G - ca.G) * mix, ca.B + (cb.B - ca.B) * mix};
}

void TunnelSourceEffect::Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) {
    const int W = target.Width, H = target.Height;
    if (W <= 0 || H <= 0) return;
    const TunnelParams& p = context.ParamsOrDefault<TunnelParams>();
    // The context type always carries a state, so the FrameParams fallback never applies.
    const float flash = context.State.FlashIntensity;
    const float t = context.Time;

    FrameConstants k;
    k.Pixels = target.Data();
    k.Width = W;
    k.Height = H;
    k.Count = std::clamp(p.TunnelCount, 1, 4);
    const float spread = Num::Clamp(p.TunnelSpread, 0.0f, 1.0f);
    k.Swirl = Num::Clamp(p.SwirlAmount, 0.0f, 1.0f);
    k.Kaleidoscope = std::clamp(p.Kaleidoscope, 1, 12);
    k.Darkness = Num::Clamp(p.CenterDarkness, 0.0f, 30.0f);
    k.Radius = Num::Clamp(p.CenterRadius, 0.0f, 0.5f);
    float morph = p.TextureMorph;
    if (morph < 0.0f) morph = 0.0f;
    const float morphFloor = std::floor(morph);
    // Non-negative, so the remainder is too (a NaN morph converts to 0).
    k.TextureA = static_cast<int>(static_cast<uint32_t>(Num::ToInt(morphFloor)) % 4u);
    k.TextureB = (k.TextureA + 1) % 4;
    k.Mix = morph - morphFloor;
    k.Time = t;
    k.Scroll = p.Zoom * 0.4f * p.ScrollSpeed;
    k.Spin = p.SpinSpeed * 0.05f;
    k.HueTime = t * p.HueSpeed + p.HueShift;
    k.Breakup = p.BreakupAmount;
    k.Blur = p.BlurAmount;
    k.FocusDepth = p.FocusDepth;
    k.Flash = flash;

    const float wobble = 0.15f * (1.0f - p.CenterStability);
    for (int i = 0; i < k.Count; ++i) {
        const float w = k.Count > 1
                            ? (static_cast<float>(i) / static_cast<float>(k.Count - 1) - 0.5f) * spread
                            : 0.0f;
        TunnelInstance& inst = instances_[i];
        inst.TextureOffset = 0.5f * w;
        inst.SpeedScale = 1.0f + 0.8f * w;
        inst.WobblePhase = 1.7f * static_cast<float>(i);
        inst.AngleOffset = (kPi / 2.0f) * w;
        const float cx = 0.5f + 0.35f * p.CameraX + wobble * TrigLut::Sin(1.7f * t + inst.WobblePhase);
        const float cy = 0.5f + 0.35f * p.CameraY + wobble * TrigLut::Cos(1.3f * t + inst.WobblePhase);
        k.CenterX[i] = cx * static_cast<float>(W);
        k.CenterY[i] = cy * static_cast<float>(H);
    }
    k.Instances = instances_.data();

    if (UseSimd.load(std::memory_order_relaxed)) {
        GeometryTable table;
        const bool filling = PrepareGeometry(k, table);
        Rendering::ParallelRender::For(H, [&k](int start, int end) { RenderRows(k, start, end); });
        if (filling) geometry_.Filled();
    } else
        Rendering::ParallelRender::For(H, [&k](int start, int end) { RenderRowsScalar(k, start, end); });
}

bool TunnelSourceEffect::PrepareGeometry(FrameConstants& k, GeometryTable& table) {
    for (int i = 1; i < k.Count; ++i)
        if (std::bit_cast<uint32_t>(k.CenterX[i]) != std::bit_cast<uint32_t>(k.CenterX[0]) ||
            std::bit_cast<uint32_t>(k.CenterY[i]) != std::bit_cast<uint32_t>(k.CenterY[0]))
            return false;
    const GeometryKey key{k.Width,
                          k.Height,
                          std::bit_cast<uint32_t>(k.CenterX[0]),
                          std::bit_cast<uint32_t>(k.CenterY[0]),
                          std::bit_cast<uint32_t>(k.Radius),
                          std::bit_cast<uint32_t>(k.Darkness)};
    table.Stride = (k.Width + 3) / 4 * 4;
    int rows = k.Height;
    const float twice = 2.0f * k.CenterY[0];
    // Rows mirror about a centre on a whole or half row inside the frame (dy and −dy are exact).
    if (twice >= 0.0f && twice <= 2.0f * static_cast<float>(k.Height - 1) && twice == std::floor(twice)) {
        table.MirrorSum = static_cast<int>(twice);
        rows = std::max(table.MirrorSum, 2 * (k.Height - 1) - table.MirrorSum) / 2 + 1;
    }
    const auto use = geometry_.Decide(key, static_cast<size_t>(rows) * 4u * static_cast<size_t>(table.Stride));
    if (use == KeptPixelTable<GeometryKey>::Use::Compute) return false;
    table.Data = geometry_.Data();
    table.Fill = use == KeptPixelTable<GeometryKey>::Use::Fill;
    k.Geometry = &table;
    return table.Fill;
}

void TunnelSourceEffect::RenderRowsScalar(const FrameConstants& k, int start, int end) {
    const float W = static_cast<float>(k.Width), H = static_cast<float>(k.Height);
    const float scrollTime = k.Time * k.Scroll;
    const float spinTime = k.Time * k.Spin;
    const float flashBase = 0.3f * k.Flash * 255.0f;
    // Per-tunnel values that do not change along the frame or a row.
    std::array<float, 4> angleTurns{}, dys{}, dy2s{};
    for (int j = 0; j < k.Count; ++j) angleTurns[j] = k.Instances[j].AngleOffset / kTwoPi;
    for (int y = start; y < end; ++y) {
        uint32_t* row = k.Pixels + static_cast<size_t>(y) * static_cast<size_t>(k.Width);
        for (int j = 0; j < k.Count; ++j) {
            dys[j] = (static_cast<float>(y) - k.CenterY[j]) / H;
            dy2s[j] = dys[j] * dys[j];
        }
        for (int x = 0; x < k.Width; ++x) {
            float accR = 0.0f, accG = 0.0f, accB = 0.0f;
            for (int j = 0; j < k.Count; ++j) {
                const TunnelInstance& inst = k.Instances[j];
                const float dx = (static_cast<float>(x) - k.CenterX[j]) / W;
                const float dy = dys[j];
                float r2 = dx * dx + dy2s[j];
                if (r2 < kMinRadiusSquared) r2 = kMinRadiusSquared;
                const float r = std::sqrt(r2);

                // The shared polynomial (worst 2.03e-4 rad against double atan2, near the
                // diagonals) instead of libm's atan2f, which alone cost 40 % of the frame; a
                // shifts u by at most 3.3e-5 of a turn.
                const float a = Rendering::SimdMath::Atan2Fast(dy, dx);
                const float z = std::min(kMaxDepth, 0.08f / r);
                const Falloff fo = FalloffExact(k, r);
                ShadeTunnel(k, inst, angleTurns[j], scrollTime, spinTime, dx, dy, a, z, fo.Fall, fo.Edge, accR, accG,
                            accB);
            }
            const uint32_t red = static_cast<uint32_t>(ClampToByte(flashBase * kRedFlash + accR));
            const uint32_t green = static_cast<uint32_t>(ClampToByte(flashBase * kGreenFlash + accG));
            const uint32_t blue = static_cast<uint32_t>(ClampToByte(accB + flashBase));
            row[x] = 0xFF000000u | (red << 16) | (green << 8) | blue;
        }
    }
}

namespace {
// The 4-lane row kernel: geometry, textures and shading of four neighbouring pixels at a time,
// every lane doing the scalar kernel's float operations in its order, so the bytes are the
// same but for e^x (SimdMath::ExpFine, a few float ulps from libm's) and for the breakup
// noise, whose sine stays libm's one lane at a time. Against the exact path
// (bench/KernelAgreementBench, 60 frames at 1280×720, defaults): no pixel differs; the test
// FourLaneFrameAgreesWithTheExactPathWithinOneLevel bounds other records to one level.
using Core::Float4;
using Core::Int4;

struct Rgb4 {
    Float4 R, G, B;
};

Float4 Frac4(Float4 t) { return t - Float4::Floor(t); }

// Odd lanes of a truncated value as a mask. NaN converts to INT_MIN here and to 0 in
// Num::ToInt: both even.
Float4 OddMask(Float4 v) {
    return Core::BitsToFloat(Int4(0) - (Core::TruncateToInt(v) & Int4(1)));
}

Rgb4 Hsv4(Float4 hue, Float4 s, Float4 v) {
    const Float4 one(1.0f);
    const Float4 h = (hue - Float4::Floor(hue)) * Float4(6.0f);
    // Num::ToInt: NaN gives sector 0; h lies in [0, 6] otherwise.
    const Float4 i = Float4::Select(Float4::IsNumber(h), Float4::Truncate(h), Float4(0.0f));
    const Float4 f = h - i;
    const Float4 p = v * (one - s);
    const Float4 q = v * (one - s * f);
    const Float4 t = v * (one - (one - f) * s);
    const Core::ColorKit::Rgb4 c = Core::ColorKit::HsvSector4(i, v, p, q, t);
    return {c.R, c.G, c.B};
}

// Inline, with the sampler and the shading below: called out of line they cost more than
// the arithmetic they do.
[[gnu::always_inline]] inline Rgb4 SampleSingle4(int index, Float4 v, Float4 u, float hueTime) {
    const Float4 half(0.5f);
    switch (index) {
    case 0: {
        const Float4 grey = (OddMask(Float4(8.0f) * v) ^ OddMask(Float4(16.0f) * u)) & Float4(1.0f);
        return {grey, grey, grey};
    }
    case 1: {
        const Float4 grey = half + half * TrigLut::Sin(Float4(16.0f * kPi) * v);
        return {grey, grey, grey};
    }
    case 2: {
        const Float4 grey = (half + half * TrigLut::Sin(Float4(24.0f * kPi) * u)) *
                            (half + half * TrigLut::Sin(Float4(16.0f * kPi) * v));
        return {grey, grey, grey};
    }
    default: {
        const Float4 a = Float4(kTwoPi) * v, b = Float4(kTwoPi) * u;
        const Float4 s1 = TrigLut::Sin(Float4(2.0f) * a + b);
        const Float4 s2 = TrigLut::Sin(Float4(3.0f) * a - Float4(2.0f) * b);
        const Float4 s3 = TrigLut::Sin(Float4(4.0f) * b);
        Float4 hue = half + Float4(hueTime) + Float4(0.25f) * s1 + Float4(0.2f) * s2;
        hue = hue - Float4::Floor(hue);
        const Float4 saturation = Float4(0.7f) + Float4(0.3f) * s2;
        const Float4 value = Float4(0.6f) + Float4(0.4f) * (half * s3 + half);
        return Hsv4(hue, saturation, value);
    }
    }
}

[[gnu::always_inline]] inline Rgb4 SampleTexture4(const TunnelSourceEffect::FrameConstants& k, Float4 v, Float4 u) {
    const Rgb4 ca = SampleSingle4(k.TextureA, v, u, k.HueTime);
    if (k.Mix < 0.001f) return ca;
    const Rgb4 cb = SampleSingle4(k.TextureB, v, u, k.HueTime);
    const Float4 mix(k.Mix);
    return {ca.R + (cb.R - ca.R) * mix, ca.G + (cb.G - ca.G) * mix, ca.B + (cb.B - ca.B) * mix};
}

// Num::Clamp on four lanes: NaN stays NaN.
Float4 ClampKeepNaN(Float4 x, float lo, float hi) {
    return Float4::Select(Float4::IsNumber(x), Float4::Min(Float4::Max(x, Float4(lo)), Float4(hi)), x);
}

struct Accum4 {
    Float4 R, G, B;
};

// A wall colour lit by the fall-off and the dark disc's edge, added to the sums.
[[gnu::always_inline]] inline void ShadeColour4(const Rgb4& c, Float4 fall, Float4 edge, Accum4& acc) {
    const Float4 lum = Float4(0.2126f) * c.R + Float4(0.7152f) * c.G + Float4(0.0722f) * c.B;
    const Float4 k7(0.7f), k3(0.3f);
    const Float4 shade = (k7 * lum + k3) * fall * edge;
    acc.R += (k7 * c.R + k3) * shade * Float4(80.0f);
    acc.G += lum * fall * Float4(20.0f) + (k7 * c.G + k3) * shade * Float4(160.0f);
    acc.B += (k7 * c.B + k3) * shade * Float4(255.0f);
}

// The depth-of-field samples: rare, so out of line.
[[gnu::noinline]] Rgb4 SampleTextureAside(const TunnelSourceEffect::FrameConstants& k, Float4 v, Float4 u) {
    return SampleTexture4(k, v, u);
}

// ShadeTunnel for four pixels of one row.
[[gnu::always_inline]] inline void ShadeTunnel4(const TunnelSourceEffect::FrameConstants& k, const TunnelSourceEffect::TunnelInstance& inst,
                  float angleTurn, float scrollTime, float spinTime, Float4 dx, float dy, Float4 q, Float4 z,
                  Float4 fall, Float4 edge, Accum4& acc) {
    Float4 noise(0.0f);
    if (k.Breakup > 0.0f) {
        alignas(16) float x[4], n[4];
        dx.Store(x);
        for (int l = 0; l < 4; ++l) {
            const float s = 43758.5f * std::sin(127.1f * x[l] + 311.7f * dy);
            n[l] = (s - std::floor(s) - 0.5f) * k.Breakup * 0.3f;
        }
        noise = Float4::Load(n);
    }
    const Float4 depth = Float4(scrollTime * inst.SpeedScale) + z + noise;

    // q = a / 2π + 0.5, the scalar kernel's bracket.
    Float4 u = Float4(angleTurn) + q + Float4(spinTime) + Float4(inst.TextureOffset) + Float4(0.5f) * noise;
    if (k.Swirl > 0.0f) u += Float4(k.Swirl) * depth * Float4(0.5f);
    u = u - Float4::Floor(u);
    if (k.Kaleidoscope > 1) {
        const Float4 s = Float4(static_cast<float>(k.Kaleidoscope)) * u;
        // Num::ToInt: NaN gives segment 0 (even), and f stays NaN either way.
        const Float4 seg = Float4::Truncate(s);
        const Float4 f = s - seg;
        u = Float4::Select(OddMask(s), Float4(1.0f) - f, f);
    }
    const Float4 v = depth - Float4::Floor(depth);

    Rgb4 c = SampleTexture4(k, v, u);
    if (k.Blur > 0.0f) {
        const Float4 D = ClampKeepNaN(Float4(k.Blur) * Float4::Abs(z - Float4(k.FocusDepth)) * Float4(0.12f), 0.0f, 0.25f);
        const Float4 sharp = D < Float4(0.001f);
        if (sharp.MoveMask() != 0xF) {
            const Rgb4 s0 = SampleTextureAside(k, Frac4(depth - D), u);
            const Rgb4 s2 = SampleTextureAside(k, Frac4(depth + D), u);
            const Float4 third(kThird);
            c = {Float4::Select(sharp, c.R, (s0.R + c.R + s2.R) * third),
                 Float4::Select(sharp, c.G, (s0.G + c.G + s2.G) * third),
                 Float4::Select(sharp, c.B, (s0.B + c.B + s2.B) * third)};
        }
    }

    ShadeColour4(c, fall, edge, acc);
}

// The offset, angle in turns (a / 2π), capped depth and fall-off of one tunnel at four
// pixels of a row.
struct Geometry4 {
    Float4 Dx, T, Z, Fall, Edge;
};

[[gnu::always_inline]] inline Geometry4 Geometry(const TunnelSourceEffect::FrameConstants& k, Float4 xf, float centerX, float W, float dy,
                   float dy2) {
    using Rendering::SimdMath;
    const Float4 dx = (xf - Float4(centerX)) / Float4(W);
    Float4 r2 = dx * dx + Float4(dy2);
    r2 = Float4::Select(r2 < Float4(kMinRadiusSquared), Float4(kMinRadiusSquared), r2);
    const Float4 r = Float4::Sqrt(r2);
    const Float4 radius(k.Radius), one(1.0f);
    const Float4 edge = k.Darkness > 0.001f ? one - SimdMath::ExpFine(-(r - radius) * Float4(k.Darkness)) : one;
    return {dx, SimdMath::Atan2Fast(Float4(dy), dx) / Float4(kTwoPi),
            Float4::Min(Float4(0.08f) / r, Float4(kMaxDepth)),  // std::min(6, q): q < 6 ? q : 6
            SimdMath::ExpFine(Float4(-2.5f) * r), Float4::Select(r <= radius, Float4(0.0f), edge)};
}

// ClampToByte on four lanes: max(NaN, 0) gives 0 with SSE operand order.
Int4 Byte4(Float4 v) { return Core::TruncateToInt(Float4::Min(Float4(255.0f), Float4::Max(v, Float4(0.0f)))); }

// Four opaque pixels: the flash under the sums, each channel truncated to a byte.
Int4 Pack4(const Accum4& acc, Float4 flashR, Float4 flashG, Float4 flashB) {
    return Int4(static_cast<int32_t>(0xFF000000u)) | Byte4(flashR + acc.R).ShiftLeft(16) |
           Byte4(flashG + acc.G).ShiftLeft(8) | Byte4(acc.B + flashB);
}

// One tunnel with none of the optional paths (noise, swirl, kaleidoscope, depth of field,
// cross-fade) over a row whose geometry the table holds: ShadeTunnel4's operations without
// the noise terms, whose zeros change nothing once the fractions are taken. The texture is a
// template argument so its switch leaves the loop.
template <int Texture>
void ReadPlainRow(const TunnelSourceEffect::FrameConstants& k, const float* planes, size_t stride, bool flip,
                  uint32_t* row, int groups, float angleTurn, float scrollTime, float spinTime, Float4 flashR,
                  Float4 flashG, Float4 flashB) {
    const TunnelSourceEffect::TunnelInstance& inst = k.Instances[0];
    const Float4 depthBase(scrollTime * inst.SpeedScale), turn(angleTurn), spin(spinTime), offset(inst.TextureOffset);
    const Float4 half(0.5f);
    for (int x = 0; x < groups; x += 4) {
        const Float4 t = Float4::Load(planes + x);
        const Float4 q = flip ? half - t : t + half;
        const Float4 depth = depthBase + Float4::Load(planes + stride + x);
        Float4 u = turn + q + spin + offset;
        u = u - Float4::Floor(u);
        const Float4 v = depth - Float4::Floor(depth);
        Accum4 acc{Float4(0.0f), Float4(0.0f), Float4(0.0f)};
        ShadeColour4(SampleSingle4(Texture, v, u, k.HueTime), Float4::Load(planes + 2 * stride + x),
                     Float4::Load(planes + 3 * stride + x), acc);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), Pack4(acc, flashR, flashG, flashB).v);
    }
}
} // namespace

void TunnelSourceEffect::RenderRows(const FrameConstants& k, int start, int end) {
    const float W = static_cast<float>(k.Width), H = static_cast<float>(k.Height);
    const float scrollTime = k.Time * k.Scroll;
    const float spinTime = k.Time * k.Spin;
    const float flashBase = 0.3f * k.Flash * 255.0f;
    const Float4 flashR(flashBase * kRedFlash), flashG(flashBase * kGreenFlash), flashB(flashBase);
    const Float4 lanes(0.0f, 1.0f, 2.0f, 3.0f);
    std::array<float, 4> angleTurns{}, dys{}, dy2s{};
    for (int j = 0; j < k.Count; ++j) angleTurns[j] = k.Instances[j].AngleOffset / kTwoPi;
    const int groups = k.Width / 4 * 4;
    // One tunnel and no optional path: the plain read loop.
    const bool plain = k.Count == 1 && !(k.Breakup > 0.0f) && !(k.Swirl > 0.0f) && k.Kaleidoscope <= 1 &&
                       !(k.Blur > 0.0f) && k.Mix < 0.001f;
    for (int y = start; y < end; ++y) {
        uint32_t* row = k.Pixels + static_cast<size_t>(y) * static_cast<size_t>(k.Width);
        for (int j = 0; j < k.Count; ++j) {
            dys[j] = (static_cast<float>(y) - k.CenterY[j]) / H;
            dy2s[j] = dys[j] * dys[j];
        }
        // The table row of this row, whether its angles are the table's negated, and whether
        // this row stores what it computes (of two mirrored rows only one writes the shared
        // table row: the one at or below the centre, or the other when that lies off the frame).
        float* planes = nullptr;
        bool flip = false, store = false;
        if (const TunnelSourceEffect::GeometryTable* table = k.Geometry) {
            int index = y;
            if (table->MirrorSum >= 0) {
                const int d = 2 * y - table->MirrorSum;
                index = std::abs(d) >> 1;
                flip = d < 0;
            }
            planes = table->Data + static_cast<size_t>(index) * 4u * static_cast<size_t>(table->Stride);
            store = table->Fill && (!flip || table->MirrorSum - y > k.Height - 1);
            if (table->Fill && !store) planes = nullptr;
        }
        const bool read = planes != nullptr && !k.Geometry->Fill;
        const size_t stride = k.Geometry != nullptr ? static_cast<size_t>(k.Geometry->Stride) : 0u;
        int x = 0;
        if (read && plain) {
            switch (k.TextureA) {
            case 0: ReadPlainRow<0>(k, planes, stride, flip, row, groups, angleTurns[0], scrollTime, spinTime, flashR, flashG, flashB); break;
            case 1: ReadPlainRow<1>(k, planes, stride, flip, row, groups, angleTurns[0], scrollTime, spinTime, flashR, flashG, flashB); break;
            case 2: ReadPlainRow<2>(k, planes, stride, flip, row, groups, angleTurns[0], scrollTime, spinTime, flashR, flashG, flashB); break;
            default: ReadPlainRow<3>(k, planes, stride, flip, row, groups, angleTurns[0], scrollTime, spinTime, flashR, flashG, flashB); break;
            }
            x = groups;
        }
        for (; x < groups; x += 4) {
            // x + lane is exact (|x| far below 2^24), as static_cast<float>(x + lane) is.
            const Float4 xf = Float4(static_cast<float>(x)) + lanes;
            Accum4 acc{Float4(0.0f), Float4(0.0f), Float4(0.0f)};
            if (read) {
                // Every tunnel shares the centre, so one lookup serves them all.
                const Float4 t = Float4::Load(planes + x);
                const Float4 q = flip ? Float4(0.5f) - t : t + Float4(0.5f);
                const Float4 z = Float4::Load(planes + stride + x);
                const Float4 fall = Float4::Load(planes + 2 * stride + x);
                const Float4 edge = Float4::Load(planes + 3 * stride + x);
                const Float4 dx = k.Breakup > 0.0f ? (xf - Float4(k.CenterX[0])) / Float4(W) : Float4(0.0f);
                for (int j = 0; j < k.Count; ++j)
                    ShadeTunnel4(k, k.Instances[j], angleTurns[j], scrollTime, spinTime, dx, dys[j], q, z, fall, edge,
                                 acc);
            } else {
                // Tunnels in the scalar kernel's order, so each pixel's sums add up the same way.
                for (int j = 0; j < k.Count; ++j) {
                    const Geometry4 g = Geometry(k, xf, k.CenterX[j], W, dys[j], dy2s[j]);
                    if (j == 0 && planes != nullptr) {
                        (flip ? -g.T : g.T).Store(planes + x);
                        g.Z.Store(planes + stride + x);
                        g.Fall.Store(planes + 2 * stride + x);
                        g.Edge.Store(planes + 3 * stride + x);
                    }
                    ShadeTunnel4(k, k.Instances[j], angleTurns[j], scrollTime, spinTime, g.Dx, dys[j],
                                 g.T + Float4(0.5f), g.Z, g.Fall, g.Edge, acc);
                }
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), Pack4(acc, flashR, flashG, flashB).v);
        }
        for (int x = groups; x < k.Width; ++x) {
            float accR = 0.0f, accG = 0.0f, accB = 0.0f;
            for (int j = 0; j < k.Count; ++j) {
                const float dx = (static_cast<float>(x) - k.CenterX[j]) / W;
                float r2 = dx * dx + dy2s[j];
                if (r2 < kMinRadiusSquared) r2 = kMinRadiusSquared;
                const float r = std::sqrt(r2);
                const float a = Rendering::SimdMath::Atan2Fast(dys[j], dx);
                const float z = std::min(kMaxDepth, 0.08f / r);
                const Falloff fo = FalloffExact(k, r);
                ShadeTunnel(k, k.Instances[j], angleTurns[j], scrollTime, spinTime, dx, dys[j], a, z, fo.Fall, fo.Edge,
                            accR, accG, accB);
            }
            const uint32_t red = static_cast<uint32_t>(ClampToByte(flashBase * kRedFlash + accR));
            const uint32_t green = static_cast<uint32_t>(ClampToByte(flashBase * kGreenFlash + accG));
            const uint32_t blue = static_cast<uint32_t>(ClampToByte(accB + flashBase));
            row[x] = 0xFF000000u | (red << 16) | (green << 8) | blue;
        }
    }
}

} // namespace Orvanti::Effects::Sources
