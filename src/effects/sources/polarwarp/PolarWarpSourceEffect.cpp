#include "effects/sources/polarwarp/PolarWarpSourceEffect.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/Float4.h"
#include "core/Numeric.h"
#include "core/ColorKit.h"
#include "rendering/ParallelRender.h"
#include "rendering/SimdMath.h"
#include "core/MathConstants.h"

namespace Orvanti::Effects::Sources {

using Core::Effects::Params::PolarWarpParams;
namespace Num = Core::Num;

namespace {
constexpr float kMinRadius = 0.0001f;
using ::Orvanti::Core::Num::kTwoPi;
constexpr float kPaletteTurn = 6.28f;  // the palettes' own, slightly short, turn
// v jumps by the tile count across the ray to the left edge (angle π to −π). Fire (v × 4) and
// ice (v × 3.5) are not periodic in v, so that ray shows a colour seam, plasma a faint one
// (6.28, not 2π): the look the palettes were made with, kept on purpose.

// clamp to [0, 1]; NaN passes through so the final conversion can make it 0.
float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
float Wrap(float x) { return Core::ColorKit::WrapHue(x); }

struct Frame {
    uint32_t* Pixels;
    int Width;
    float Cx, Cy, S;
    float Time, DepthSpeed, Tiles, FlashBoost;
    const PolarWarpParams* P;
};

// One pixel from its radius (already raised to kMinRadius) and angle.
uint32_t Shade(const Frame& f, const PolarWarpParams& p, float r, float a) {
    const float rw = std::sin(a * p.RadiusWarpFreq + f.Time) * p.RadiusWarpAmp + r;
    const float u = 0.5f / rw - f.Time * f.DepthSpeed;
    const float v = (rw * p.SpiralAmount + a / kTwoPi + rw * p.Twist) * f.Tiles;
    return PolarWarpSourceEffect::PaletteColor(u, v, f.Time, p.ColorSpeed, p.ColorMode, f.FlashBoost);
}

void Rows(const Frame& f, int start, int end) {
    const PolarWarpParams& p = *f.P;
    for (int y = start; y < end; ++y) {
        uint32_t* row = f.Pixels + static_cast<size_t>(y) * static_cast<size_t>(f.Width);
        const float dy = (static_cast<float>(y) - f.Cy) / f.S;
        for (int x = 0; x < f.Width; ++x) {
            const float dx = (static_cast<float>(x) - f.Cx) / f.S;
            float r = std::sqrt(dx * dx + dy * dy);
            if (r < kMinRadius) r = kMinRadius;
            // The shared polynomial (worst 2.03e-4 rad against double atan2, near the diagonals)
            // instead of libm's atan2f: a fifth of the frame.
            const float a = Rendering::SimdMath::Atan2Fast(dy, dx);
            row[x] = Shade(f, p, r, a);
        }
    }
}

// ---- 4-lane path: the same formulas with SimdMath's fine sine alone (SinFineOnly, a few
// 1e-7 against libm's) instead of libm's, four pixels at a time; radius and angle as in the scalar path.
using Core::Float4;
using Core::Int4;
using Rendering::SimdMath;

using Core::ColorKit::Clamp01;
using Core::ColorKit::Rgb4;

Rgb4 PlasmaColor(Float4 u, Float4 v, float k) {
    const Float4 s1 = SimdMath::SinFineOnly(Float4(k) + u * Float4(kPaletteTurn)) * Float4(0.5f);
    const Float4 s2 = SimdMath::SinFineOnly(v * Float4(kPaletteTurn) + Float4(k * 0.7f)) * Float4(0.5f);
    const Float4 hue = Core::ColorKit::WrapHue(Float4(k * 0.04f) + u * Float4(0.3f));
    return Core::ColorKit::HsvToRgbWrappedTruncated(hue, Float4(0.9f), Float4(0.5f) * (s2 + s1) + Float4(0.4f));
}

// With the saturation fixed, HSV is the value times a colour of the hue alone:
// (1, 1 − s, 1 − s·f, 1 − s·(1 − f)) by sector. A table of that colour at the middles of
// 4096 hue steps (R, G, B, 0 each: four loads and a transpose per four pixels) replaces the
// wrap's sector selects; a step moves a channel by at most 0.9 × 0.9 × 6 × 255 / 4096 ≈ 0.3
// of a level. The same for every frame, so built once.
constexpr int kPolarHueSteps = 4096;  // a power of two: the index wraps by a mask
struct PolarPlasmaHueTable {
    alignas(16) float Rgb0[kPolarHueSteps * 4];
};
const PolarPlasmaHueTable& PolarPlasmaHues() {
    static const PolarPlasmaHueTable table = [] {
        PolarPlasmaHueTable t{};
        for (int i = 0; i < kPolarHueSteps; ++i) {
            const float hue = (static_cast<float>(i) + 0.5f) / static_cast<float>(kPolarHueSteps);
            const auto c = Core::ColorKit::HsvToRgbWrappedTruncated(hue, 0.9f, 1.0f);
            t.Rgb0[4 * i] = c.R;
            t.Rgb0[4 * i + 1] = c.G;
            t.Rgb0[4 * i + 2] = c.B;
        }
        return t;
    }();
    return table;
}

// PlasmaColor with the hue's colour from the table; lanes whose hue is not a number take
// PlasmaColor (NaN mixes, as the exact path).
// The phases k, 0.7k and 0.04k come in broadcast once per frame.
struct PolarPlasmaPhases {
    Float4 K, K07, K004;
};
Rgb4 PlasmaColorByTable(Float4 u, Float4 v, float k, const PolarPlasmaPhases& phases, const float* hues) {
    const Float4 s1 = SimdMath::SinFineOnly(phases.K + u * Float4(kPaletteTurn)) * Float4(0.5f);
    const Float4 s2 = SimdMath::SinFineOnly(v * Float4(kPaletteTurn) + phases.K07) * Float4(0.5f);
    const Float4 hue = phases.K004 + u * Float4(0.3f);
    if (Float4::IsNumber(hue).MoveMask() != 15) return PlasmaColor(u, v, k);
    const Float4 value = Float4(0.5f) * (s2 + s1) + Float4(0.4f);
    const Int4 index = Core::TruncateToInt((hue - Float4::Floor(hue)) * Float4(static_cast<float>(kPolarHueSteps))) &
                       Int4(kPolarHueSteps - 1);
    alignas(16) int32_t i4[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i4), index.v);
    __m128 r = _mm_load_ps(hues + 4 * i4[0]), g = _mm_load_ps(hues + 4 * i4[1]);
    __m128 b = _mm_load_ps(hues + 4 * i4[2]), pad = _mm_load_ps(hues + 4 * i4[3]);
    _MM_TRANSPOSE4_PS(r, g, b, pad);
    return {value * Float4(r), value * Float4(g), value * Float4(b)};
}

Rgb4 FireColor(Float4 u, Float4 v, float k) {
    const Float4 e = Clamp01(Float4(0.5f) + SimdMath::SinFineOnly(u * Float4(kPaletteTurn * 1.5f) + Float4(k)) * Float4(0.5f) +
                             SimdMath::SinFineOnly(Float4(k * 0.8f) + v * Float4(4.0f)) * Float4(0.3f));
    return {Clamp01(e * Float4(1.6f)), Clamp01(e * Float4(0.7f)), Clamp01(e * Float4(0.1f))};
}

Rgb4 IceColor(Float4 u, Float4 v, float k) {
    const Float4 e = Clamp01(Float4(0.5f) + SimdMath::SinFineOnly(u * Float4(kPaletteTurn) + Float4(k)) * Float4(0.5f) +
                             SimdMath::SinFineOnly(v * Float4(3.5f) - Float4(k * 0.6f)) * Float4(0.3f));
    return {Clamp01(e * Float4(0.25f)), Clamp01(e * Float4(0.75f)), Clamp01(e * Float4(1.2f))};
}

Rgb4 MonoColor(Float4 u, float k) {
    const Float4 e = Clamp01(SimdMath::SinFineOnly(u * Float4(kPaletteTurn) + Float4(k)) * Float4(0.5f) + Float4(0.5f));
    return {e, e, e};
}

Int4 ChannelByte(Float4 c, Float4 flashBoost) { return Core::ColorKit::UnitToByteTruncated(Clamp01(c + flashBoost)); }

// The per-frame constants of the 4-lane shade, held in registers: loaded through the frame
// and the parameters, the compiler reloads them after every store of pixels.
struct Shade4Constants {
    Float4 Depth, Amp, Spiral, Twist, Tiles, Boost;  // Depth: time × depth speed
    PolarPlasmaPhases Phases;
    float K;
    int Mode;
    // No spiral or twist with a finite wobble: rw × 0 is a zero, so v is turn × tiles exactly.
    bool Untwisted;
    const float* Hues;
};
Shade4Constants ConstantsOf(const Frame& f, const PolarWarpParams& p) {
    const float k = f.Time * p.ColorSpeed;
    const bool untwisted = p.SpiralAmount == 0.0f && p.Twist == 0.0f && std::isfinite(p.RadiusWarpAmp) &&
                           std::isfinite(p.RadiusWarpFreq) && std::isfinite(f.Time);
    return {Float4(f.Time * f.DepthSpeed), Float4(p.RadiusWarpAmp), Float4(p.SpiralAmount), Float4(p.Twist),
            Float4(f.Tiles), Float4(f.FlashBoost), {Float4(k), Float4(k * 0.7f), Float4(k * 0.04f)}, k, p.ColorMode,
            untwisted, PolarPlasmaHues().Rgb0};
}

// Four pixels from their radius (already raised to kMinRadius), turn (the angle over 2π) and
// the radius wobble's sine, sin(angle × RadiusWarpFreq + time).
Int4 Shade(const Shade4Constants& c4, Float4 r, Float4 turn, Float4 wobble) {
    const Float4 rw = wobble * c4.Amp + r;
    const Float4 u = Float4(0.5f) / rw - c4.Depth;
    const Float4 v = c4.Untwisted ? turn * c4.Tiles : (rw * c4.Spiral + turn + rw * c4.Twist) * c4.Tiles;
    const float k = c4.K;
    Rgb4 c;
    switch (c4.Mode) {
    case 1: c = FireColor(u, v, k); break;
    case 2: c = IceColor(u, v, k); break;
    case 3: c = MonoColor(u, k); break;
    default: c = PlasmaColorByTable(u, v, k, c4.Phases, c4.Hues); break;
    }
    return Int4(static_cast<int32_t>(0xFF000000u)) | ChannelByte(c.R, c4.Boost).ShiftLeft(16) |
           ChannelByte(c.G, c4.Boost).ShiftLeft(8) | ChannelByte(c.B, c4.Boost);
}

// Radius (raised to kMinRadius) and angle of pixels x … x + 3 of a row.
struct Geometry4 {
    Float4 R, A;
};
Geometry4 GroupGeometry(const Frame& f, int x, Float4 dy, Float4 dy2) {
    // x + lane is exact, as static_cast<float>(x + lane) is.
    const Float4 dx = (Float4(static_cast<float>(x)) + Float4(0.0f, 1.0f, 2.0f, 3.0f) - Float4(f.Cx)) / Float4(f.S);
    const Float4 r = Float4::Sqrt(dx * dx + dy2);
    return {Float4::Select(r < Float4(kMinRadius), Float4(kMinRadius), r), SimdMath::Atan2Fast(dy, dx)};
}

float RowDy(const Frame& f, int y) { return (static_cast<float>(y) - f.Cy) / f.S; }

// Per group of four pixels: radii, turns (angle / 2π, divided here once rather than every
// frame: the same values), and sine and cosine of angle × RadiusWarpFreq.
constexpr int kGeometryFloats = 16;
constexpr int64_t kMaxTablePixels = int64_t(3840) * 2160;

// Rows [start, end) of the table.
void GeometryRows(const Frame& f, float* table, int start, int end) {
    const int groups = f.Width / 4;
    const Float4 freq(f.P->RadiusWarpFreq);
    for (int y = start; y < end; ++y) {
        const float dy = RowDy(f, y);
        float* out = table + static_cast<size_t>(y) * static_cast<size_t>(groups) * kGeometryFloats;
        for (int g = 0; g < groups; ++g, out += kGeometryFloats) {
            const Geometry4 geo = GroupGeometry(f, 4 * g, Float4(dy), Float4(dy * dy));
            Float4 sine, cosine;
            SimdMath::SinCosFine(geo.A * freq, sine, cosine);
            geo.R.Store(out);
            (geo.A / Float4(kTwoPi)).Store(out + 4);
            sine.Store(out + 8);
            cosine.Store(out + 12);
        }
    }
}

// The wobble's sine is sin(A) cos(t) + cos(A) sin(t) with A = angle × RadiusWarpFreq from the
// table and t the time (libm, once per frame): the longest chain of dependent operations per
// pixel loses a whole sine; the plasma's colours come from its hue table (PolarPlasmaHues). Against
// the exact path (bench/KernelAgreementBench, 60 default frames at 1280×720): 1,464,290 of
// 55.3 M pixels (2.6 %) differ (12,753 without the hue table, 1,354 with the sine taken
// whole too), worst channel difference 211, all such large ones within 0.2 half-heights of
// the centre, where the depth is steep and the palette aliases in both paths; elsewhere one
// level. The show's fire record (drop 2, no table): 26,848 (4,868 with the sine whole),
// worst 255 in both, at the centre. Looked at side by side (TOVREL_AGREEMENT_PPM): no visible change.
void RowsSimd(const Frame& f, const float* table, int start, int end) {
    const PolarWarpParams& p = *f.P;
    const int groups = f.Width / 4;
    const double time = static_cast<double>(f.Time);
    const Float4 sinT(static_cast<float>(std::sin(time))), cosT(static_cast<float>(std::cos(time)));
    const Shade4Constants c4 = ConstantsOf(f, p);
    for (int y = start; y < end; ++y) {
        uint32_t* row = f.Pixels + static_cast<size_t>(y) * static_cast<size_t>(f.Width);
        const float* geo = table + static_cast<size_t>(y) * static_cast<size_t>(groups) * kGeometryFloats;
        for (int g = 0; g < groups; ++g, geo += kGeometryFloats) {
            const Float4 wobble = Float4::Load(geo + 8) * cosT + Float4::Load(geo + 12) * sinT;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 4 * g),
                             Shade(c4, Float4::Load(geo), Float4::Load(geo + 4), wobble).v);
        }
        const float dy = RowDy(f, y);
        for (int x = 4 * groups; x < f.Width; ++x) {
            const float dx = (static_cast<float>(x) - f.Cx) / f.S;
            float r = std::sqrt(dx * dx + dy * dy);
            if (r < kMinRadius) r = kMinRadius;
            row[x] = Shade(f, p, r, SimdMath::Atan2Fast(dy, dx));
        }
    }
}
} // namespace

int PolarWarpSourceEffect::ClampByte(float value) { return Core::ColorKit::ByteTruncated(value * 255.0f); }

PolarWarpSourceEffect::Rgb PolarWarpSourceEffect::HsvToRgb(float hue, float s, float val) {
    return Core::ColorKit::HsvToRgbWrappedTruncated(hue, s, val);
}

PolarWarpSourceEffect::Rgb PolarWarpSourceEffect::PlasmaColor(float u, float v, float time, float colorSpeed) {
    const float k = time * colorSpeed;
    const float s1 = std::sin(k + u * kPaletteTurn) * 0.5f;
    const float s2 = std::sin(v * kPaletteTurn + k * 0.7f) * 0.5f;
    const float hue = Wrap(k * 0.04f + u * 0.3f);
    return HsvToRgb(hue, 0.9f, 0.5f * (s2 + s1) + 0.4f);
}

PolarWarpSourceEffect::Rgb PolarWarpSourceEffect::FireColor(float u, float v, float time, float colorSpeed) {
    const float k = time * colorSpeed;
    const float e = Clamp01(0.5f + std::sin(u * kPaletteTurn * 1.5f + k) * 0.5f + std::sin(k * 0.8f + v * 4.0f) * 0.3f);
    return {Clamp01(e * 1.6f), Clamp01(e * 0.7f), Clamp01(e * 0.1f)};
}

PolarWarpSourceEffect::Rgb PolarWarpSourceEffect::IceColor(float u, float v, float time, float colorSpeed) {
    const float k = time * colorSpeed;
    const float e = Clamp01(0.5f + std::sin(u * kPaletteTurn + k) * 0.5f + std::sin(v * 3.5f - k * 0.6f) * 0.3f);
    return {Clamp01(e * 0.25f), Clamp01(e * 0.75f), Clamp01(e * 1.2f)};
}

PolarWarpSourceEffect::Rgb PolarWarpSourceEffect::MonoColor(float u, float, float time, float colorSpeed) {
    const float k = time * colorSpeed;
    const float e = Clamp01(std::sin(u * kPaletteTurn + k) * 0.5f + 0.5f);
    return {e, e, e};
}

uint32_t PolarWarpSourceEffect::PaletteColor(float u, float v, float time, float colorSpeed, int colorMode,
                                             float flashBoost) {
    Rgb c;
    switch (colorMode) {
    case 1: c = FireColor(u, v, time, colorSpeed); break;
    case 2: c = IceColor(u, v, time, colorSpeed); break;
    case 3: c = MonoColor(u, v, time, colorSpeed); break;
    default: c = PlasmaColor(u, v, time, colorSpeed); break;
    }
    const uint32_t r = static_cast<uint32_t>(ClampByte(Clamp01(c.R + flashBoost)));
    const uint32_t g = static_cast<uint32_t>(ClampByte(Clamp01(c.G + flashBoost)));
    const uint32_t b = static_cast<uint32_t>(ClampByte(Clamp01(c.B + flashBoost)));
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

void PolarWarpSourceEffect::Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) {
    const int W = target.Width, H = target.Height;
    if (W <= 0 || H <= 0) return;
    const PolarWarpParams& p = context.ParamsOrDefault<PolarWarpParams>();
    const float flash = context.State.FlashIntensity;
    Frame f{};
    f.Pixels = target.Data();
    f.Width = W;
    f.P = &p;
    f.Cx = 0.5f * static_cast<float>(W);
    f.Cy = 0.5f * static_cast<float>(H);
    f.S = 0.5f * static_cast<float>(H);  // distances in half frame heights
    f.Time = context.Time;
    f.DepthSpeed = p.Speed + flash * p.ZoomPulse;
    f.Tiles = static_cast<float>(std::max(p.AngularTiles, 1));
    f.FlashBoost = flash * p.FlashBrightness;
    // The table takes four times the frame's own memory: past a 4K frame the exact path draws.
    const bool tableFits = static_cast<int64_t>(W) * H <= kMaxTablePixels;
    if (UseSimd.load(std::memory_order_relaxed) && tableFits) {
        // The table depends on the frame size and the wobble's frequency alone (bits compared,
        // so a NaN frequency does not rebuild it every frame).
        const uint32_t freqBits = std::bit_cast<uint32_t>(p.RadiusWarpFreq);
        if (geometryWidth_ != W || geometryHeight_ != H || geometryFreqBits_ != freqBits) {
            geometry_.resize(static_cast<size_t>(W / 4) * static_cast<size_t>(H) * kGeometryFloats);
            float* table = geometry_.data();
            Rendering::ParallelRender::RowRanges(H, [&f, table](int s, int e) { GeometryRows(f, table, s, e); });
            geometryWidth_ = W;
            geometryHeight_ = H;
            geometryFreqBits_ = freqBits;
        }
        const float* table = geometry_.data();
        Rendering::ParallelRender::RowRanges(H, [&f, table](int s, int e) { RowsSimd(f, table, s, e); });
    } else
        Rendering::ParallelRender::RowRanges(H, [&f](int s, int e) { Rows(f, s, e); });
}

} // namespace Orvanti::Effects::Sources
