#include "effects/sources/rotozoom/RotoZoomSourceEffect.h"

#include <algorithm>
#include <cmath>

#include "core/Float4.h"
#include "core/Numeric.h"
#include "core/ColorKit.h"
#include "rendering/ParallelRender.h"
#include "rendering/SimdMath.h"

namespace Orvanti::Effects::Sources {

using Core::Effects::Params::RotoZoomParams;
namespace Num = Core::Num;

namespace {
constexpr float kMinZoom = 0.01f;
constexpr float kChromaThreshold = 0.001f;
constexpr float kTrailThreshold = 0.001f;
constexpr int kFullWeight = 256;
// Keeps neighbour indices far from the 64-bit limits for absurd coordinates.
constexpr int64_t kIndexLimit = int64_t(1) << 52;

float Rem(float x) { return Core::ColorKit::Rem1(x); }

uint32_t Pack(RotoZoomSourceEffect::Rgb c) {
    return 0xFF000000u | (static_cast<uint32_t>(RotoZoomSourceEffect::ClampByte(c.R)) << 16) |
           (static_cast<uint32_t>(RotoZoomSourceEffect::ClampByte(c.G)) << 8) |
           static_cast<uint32_t>(RotoZoomSourceEffect::ClampByte(c.B));
}

// Indices inside the first period skip the two 64-bit divisions (the usual case at zooms
// near 1); the result is the same.
int64_t WrapInt(int64_t a, int64_t n) { return a >= 0 && a < n ? a : ((a % n) + n) % n; }

int64_t FloorIndex(float v) { return std::clamp(Num::ToInt64(std::floor(v)), -kIndexLimit, kIndexLimit); }

struct Frame {
    uint32_t* Pixels;
    int Width;
    const uint32_t* Source;  // null: procedural pattern
    int SourceWidth;
    int SourceHeight;
    float Cx, Cy, Ca, Sa, InvZoom, InvH, Aspect;
    float Time, Flash, Shift;
    bool Chroma;
    const RotoZoomParams* P;
};

uint32_t Procedural(const Frame& f, float u, float v) {
    return RotoZoomSourceEffect::SampleTextureArgb(u, v, f.Time, f.P->TextureFrequency, f.P->ColorCycleSpeed,
                                                   f.P->TextureType, f.Flash);
}

uint32_t Layer(const Frame& f, float u, float v) {
    return RotoZoomSourceEffect::SampleLayerArgb(u, v, f.Source, f.SourceWidth, f.SourceHeight, f.P->MirrorTiling);
}

uint32_t ShadePixel(const Frame& f, float u, float v) {
    const float s = f.Shift;
    if (f.Source != nullptr) {
        if (!f.Chroma) return Layer(f, u, v);
        return 0xFF000000u | (Layer(f, u + s, v) & 0x00FF0000u) | (Layer(f, u, v) & 0x0000FF00u) |
               (Layer(f, u - s, v + s) & 0x000000FFu);
    }
    const bool mirror = f.P->MirrorTiling;
    auto mu = [&](float a) { return mirror ? RotoZoomSourceEffect::MirrorFloat(a, f.Aspect) : a; };
    auto mv = [&](float a) { return mirror ? RotoZoomSourceEffect::MirrorFloat(a, 1.0f) : a; };
    if (!f.Chroma) return Procedural(f, mu(u), mv(v));
    return 0xFF000000u | (Procedural(f, mu(u + s), mv(v)) & 0x00FF0000u) | (Procedural(f, mu(u), mv(v)) & 0x0000FF00u) |
           (Procedural(f, mu(u - s), mv(v + s)) & 0x000000FFu);
}

// One pixel by the scalar formula, py being the row's centred coordinate.
uint32_t PixelAt(const Frame& f, int x, float py) {
    const float px = (static_cast<float>(x) - f.Cx) * f.InvH;
    return ShadePixel(f, (f.Ca * px - f.Sa * py) * f.InvZoom, (f.Sa * px + f.Ca * py) * f.InvZoom);
}

// Flattened: the pattern, HSV and packing helpers called per pixel cost more in call
// overhead than in arithmetic; inlining changes no operation, so no pixel.
[[gnu::flatten]] void MainRows(const Frame& f, int start, int end) {
    for (int y = start; y < end; ++y) {
        uint32_t* row = f.Pixels + static_cast<size_t>(y) * static_cast<size_t>(f.Width);
        const float py = (static_cast<float>(y) - f.Cy) * f.InvH;
        for (int x = 0; x < f.Width; ++x) row[x] = PixelAt(f, x, py);
    }
}

// Rows [start, end) four pixels at a time: `four(out, x, u, v, py)` writes pixels x … x + 3
// from their rotated coordinates (as the scalar path computes them); width mod 4 pixels take
// the scalar formula.
template <class Four>
void FourLaneRows(const Frame& f, int start, int end, const Four& four) {
    using Core::Float4;
    const Float4 lanes(0.0f, 1.0f, 2.0f, 3.0f), cx(f.Cx), invH(f.InvH), ca(f.Ca), sa(f.Sa), invZoom(f.InvZoom);
    for (int y = start; y < end; ++y) {
        uint32_t* row = f.Pixels + static_cast<size_t>(y) * static_cast<size_t>(f.Width);
        const float pyScalar = (static_cast<float>(y) - f.Cy) * f.InvH;
        const Float4 py(pyScalar);
        int x = 0;
        for (; x + 4 <= f.Width; x += 4) {
            // x + lane is exact, as static_cast<float>(x + lane) is.
            const Float4 px = (Float4(static_cast<float>(x)) + lanes - cx) * invH;
            four(row + x, x, (ca * px - sa * py) * invZoom, (sa * px + ca * py) * invZoom, pyScalar);
        }
        for (; x < f.Width; ++x) row[x] = PixelAt(f, x, pyScalar);
    }
}

// Four opaque pixels from 0..1 channels, as Pack does one.
void StoreFour(uint32_t* out, const Core::ColorKit::Rgb4& rgb) {
    using Core::ColorKit::UnitToByteTruncated;
    const Core::Int4 px4 = Core::Int4(static_cast<int32_t>(0xFF000000u)) | UnitToByteTruncated(rgb.R).ShiftLeft(16) |
                           UnitToByteTruncated(rgb.G).ShiftLeft(8) | UnitToByteTruncated(rgb.B);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), px4.v);
}

// The default plane (procedural plasma, no chroma split, no mirror tiling) four pixels at a
// time. Three of its four sines take an angle linear in the pixel: c_j + m_j·px + n_j·py.
// Each is sin(A + B) = sin A cos B + cos A sin B with A the row's part (libm, in double, once
// per row) and B the column's (SimdMath's fine sine, once per frame into a column table);
// the fourth, of the distance, takes SimdMath's fine sine alone per pixel, its distance
// √(a² + b²) as F / zoom · √(px² + py²) (the rotation keeps lengths) from a column table of
// px² and the row's py²; the colour comes from a per-frame table of the hue (RotoPlasmaHues).
// Against the exact path (bench/KernelAgreementBench, 60 default frames at 1280×720):
// 2,407,120 of 55.3 M pixels (4.4 %) differ, by one level at most, nearly all through the
// hue table (its angles are rounded once rather than after each step). Looked at side by side
// (TOVREL_AGREEMENT_PPM): no visible change.
bool PlasmaFourLanes(const Frame& f) {
    const int type = f.P->TextureType;
    return f.Source == nullptr && !f.Chroma && !f.P->MirrorTiling && type != 1 && type != 2 && type != 3;
}

// The three linear angles of the plasma: angle j at pixel (px, py) is C[j] + M[j]·px + N[j]·py.
struct PlasmaAngles {
    float C[3], M[3], N[3];
};
PlasmaAngles AnglesOf(const Frame& f) {
    const float c = f.Time * f.P->ColorCycleSpeed, k = f.P->TextureFrequency * f.InvZoom;
    // u·F = k(ca·px − sa·py), v·F = k(sa·px + ca·py).
    return {{c, 0.8f * c, 1.2f * c},
            {k * f.Ca, 0.7f * k * f.Sa, 0.5f * k * (f.Ca + f.Sa)},
            {-k * f.Sa, 0.7f * k * f.Ca, 0.5f * k * (f.Ca - f.Sa)}};
}

// Per group of four columns: sin and cos of M[j]·px for j = 0, 1, 2, then px² (28 floats).
constexpr int kPlasmaColumnFloats = 28;

void PlasmaColumns(const Frame& f, const PlasmaAngles& angles, float* table) {
    using Core::Float4;
    const Float4 lanes(0.0f, 1.0f, 2.0f, 3.0f), cx(f.Cx), invH(f.InvH);
    for (int x = 0; x + 4 <= f.Width; x += 4, table += kPlasmaColumnFloats) {
        const Float4 px = (Float4(static_cast<float>(x)) + lanes - cx) * invH;
        for (int j = 0; j < 3; ++j) {
            Float4 sine, cosine;
            Rendering::SimdMath::SinCosFine(Float4(angles.M[j]) * px, sine, cosine);
            sine.Store(table + 8 * j);
            cosine.Store(table + 8 * j + 4);
        }
        (px * px).Store(table + 24);
    }
}

// Saturation and value are the frame's own, so a pixel of the plasma is a function of its hue
// alone: a per-frame table of kRotoPlasmaHueSteps pixels, each the exact colour at its step's
// middle hue, replaces the wrap, the HSV sectors and the packing per pixel. A step moves a
// channel by at most 0.95 × 0.85 × 6 × 255 / 4096 ≈ 0.3 of a level.
constexpr int kRotoPlasmaHueSteps = 4096;  // a power of two: the index wraps by a mask

Core::Float4 RotoPlasmaSaturation() { return Core::Float4(0.85f); }
Core::Float4 RotoPlasmaValue(const Frame& f) { return Core::Float4(0.55f + 0.4f * f.Flash); }

void RotoPlasmaHues(const Frame& f, uint32_t* table) {
    using Core::Float4;
    const Float4 lanes(0.5f, 1.5f, 2.5f, 3.5f), step(1.0f / kRotoPlasmaHueSteps);
    for (int i = 0; i < kRotoPlasmaHueSteps; i += 4) {
        const Float4 hue = (Float4(static_cast<float>(i)) + lanes) * step;
        StoreFour(table + i, Core::ColorKit::HsvToRgbWrappedTruncated(hue, RotoPlasmaSaturation(), RotoPlasmaValue(f)));
    }
}

void PlasmaRowsSimd(const Frame& f, const PlasmaAngles& angles, const float* columns, const uint32_t* hues, int start,
                    int end) {
    using Core::Float4;
    using Core::Int4;
    using Rendering::SimdMath;
    const float c = f.Time * f.P->ColorCycleSpeed;
    const Float4 eighth(0.125f), phase4(0.9f * c), hueBase(0.5f + 0.05f * c);
    // The rotation keeps lengths: √(a² + b²) = F / zoom · √(px² + py²).
    const Float4 radialScale(0.5f * f.P->TextureFrequency * f.InvZoom), steps(static_cast<float>(kRotoPlasmaHueSteps));
    const Int4 stepMask(kRotoPlasmaHueSteps - 1);
    for (int y = start; y < end; ++y) {
        uint32_t* row = f.Pixels + static_cast<size_t>(y) * static_cast<size_t>(f.Width);
        const float pyScalar = (static_cast<float>(y) - f.Cy) * f.InvH;
        const Float4 pySquared(pyScalar * pyScalar);
        Float4 rowSin[3], rowCos[3];
        for (int j = 0; j < 3; ++j) {
            const double a = static_cast<double>(angles.C[j]) + static_cast<double>(angles.N[j]) * pyScalar;
            rowSin[j] = Float4(static_cast<float>(std::sin(a)));
            rowCos[j] = Float4(static_cast<float>(std::cos(a)));
        }
        const float* col = columns;
        int x = 0;
        for (; x + 4 <= f.Width; x += 4, col += kPlasmaColumnFloats) {
            // sin(A + B) for the three linear angles.
            Float4 sum = rowSin[0] * Float4::Load(col + 4) + rowCos[0] * Float4::Load(col);
            sum += rowSin[1] * Float4::Load(col + 12) + rowCos[1] * Float4::Load(col + 8);
            sum += rowSin[2] * Float4::Load(col + 20) + rowCos[2] * Float4::Load(col + 16);
            sum += SimdMath::SinFineOnly(radialScale * Float4::Sqrt(Float4::Load(col + 24) + pySquared) - phase4);
            const Float4 hue = eighth * sum + hueBase;
            if (Float4::IsNumber(hue).MoveMask() != 15) {  // hostile records: the exact colours (NaN mixes)
                const Float4 wrapped = Core::ColorKit::Rem1(hue);
                StoreFour(row + x, Core::ColorKit::HsvToRgbWrappedTruncated(wrapped, RotoPlasmaSaturation(), RotoPlasmaValue(f)));
                continue;
            }
            // The step of the hue wrapped into [0, 1); a hue a hair below a whole number lands
            // on 1, which the mask takes to step 0, where the wrap would have taken it too.
            // Past 2^31 steps the conversion's INT_MIN masks to step 0 as well.
            const Int4 index = Core::TruncateToInt((hue - Float4::Floor(hue)) * steps) & stepMask;
            alignas(16) int32_t i4[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(i4), index.v);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x),
                             _mm_setr_epi32(static_cast<int32_t>(hues[i4[0]]), static_cast<int32_t>(hues[i4[1]]),
                                            static_cast<int32_t>(hues[i4[2]]), static_cast<int32_t>(hues[i4[3]])));
        }
        for (; x < f.Width; ++x) row[x] = PixelAt(f, x, pyScalar);
    }
}

// The plasma with mirror tiling or the chroma split (three evaluations) four pixels at a time:
// the scalar formulas with SimdMath's fine sine instead of libm's, mirrored as MirrorFloat
// does. Groups whose mirror quotients are not finite or reach 2^23 take the scalar form.
// Against the exact path (bench/KernelAgreementBench, 60 frames at 1280×720, chroma 0.02 and
// mirror tiling): 79 of 55.3 M pixels differ, by one level at most.
bool MirroredPlasmaFourLanes(const Frame& f) {
    const int type = f.P->TextureType;
    return f.Source == nullptr && type != 1 && type != 2 && type != 3;
}

Core::Int4 PlasmaFour(const Frame& f, Core::Float4 u, Core::Float4 v) {
    using Core::Float4;
    using Rendering::SimdMath;
    const float c = f.Time * f.P->ColorCycleSpeed;
    const Float4 a = u * Float4(f.P->TextureFrequency), b = v * Float4(f.P->TextureFrequency), half(0.5f);
    const Float4 s1 = SimdMath::SinFine(Float4(c) + a);
    const Float4 s2 = SimdMath::SinFine(Float4(0.8f * c) + Float4(0.7f) * b);
    const Float4 s3 = SimdMath::SinFine(half * (a + b) + Float4(1.2f * c));
    const Float4 s4 = SimdMath::SinFine(half * Float4::Sqrt(a * a + b * b) - Float4(0.9f * c));
    const Float4 hue = Core::ColorKit::Rem1(Float4(0.125f) * (s1 + s2 + s3 + s4) + half + Float4(0.05f * c));
    const Core::ColorKit::Rgb4 rgb =
        Core::ColorKit::HsvToRgbWrappedTruncated(hue, Float4(0.85f), Float4(0.55f + 0.4f * f.Flash));
    using Core::ColorKit::UnitToByteTruncated;
    return Core::Int4(static_cast<int32_t>(0xFF000000u)) | UnitToByteTruncated(rgb.R).ShiftLeft(16) |
           UnitToByteTruncated(rgb.G).ShiftLeft(8) | UnitToByteTruncated(rgb.B);
}

void MirroredPlasmaRowsSimd(const Frame& f, int start, int end) {
    using Core::Float4;
    using Core::Int4;
    const bool mirror = f.P->MirrorTiling;
    const Float4 aspect(f.Aspect), one(1.0f), half(0.5f), limit(8388608.0f), shift(f.Shift);
    // MirrorFloat per lane: c = |a / b|, the fraction of c kept on even whole parts, turned on odd.
    // `ok` gathers the lanes whose quotient is finite and below 2^23 (whole parts exact).
    auto fold = [&](Float4 a, Float4 b, Float4& ok) {
        if (!mirror) return a;
        const Float4 c = Float4::Abs(a / b), k = Float4::Floor(c), fraction = c - k;
        ok = ok & (c < limit);
        const Float4 pairs = Float4::Floor(k * half), odd = _mm_cmpneq_ps((pairs + pairs).v, k.v);
        return Float4::Select(odd, one - fraction, fraction) * b;
    };
    const Int4 red(0x00FF0000), green(0x0000FF00), blue(0x000000FF), alpha(static_cast<int32_t>(0xFF000000u));
    FourLaneRows(f, start, end, [&](uint32_t* out, int x, Float4 u, Float4 v, float py) {
        Float4 ok = Float4(0.0f) == Float4(0.0f);
        Int4 result;
        if (!f.Chroma) {
            result = PlasmaFour(f, fold(u, aspect, ok), fold(v, one, ok));
        } else {
            const Int4 r = PlasmaFour(f, fold(u + shift, aspect, ok), fold(v, one, ok));
            const Int4 g = PlasmaFour(f, fold(u, aspect, ok), fold(v, one, ok));
            const Int4 b = PlasmaFour(f, fold(u - shift, aspect, ok), fold(v + shift, one, ok));
            result = alpha | (r & red) | (g & green) | (b & blue);
        }
        if (ok.MoveMask() != 15) {
            for (int i = 0; i < 4; ++i) out[i] = PixelAt(f, x + i, py);
            return;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), result.v);
    });
}

// The rings plane (texture type 2, no chroma split, no mirror tiling: the show's closing
// rotozoom) four pixels at a time: the scalar formulas with SimdMath's fine sine instead of
// libm's. Against the exact path (bench/KernelAgreementBench, 60 frames at 1280×720 of the
// show's record): 25 of 55.3 M pixels differ, by one level at most.
bool RingsFourLanes(const Frame& f) {
    return f.Source == nullptr && !f.Chroma && !f.P->MirrorTiling && f.P->TextureType == 2;
}

void RingsRowsSimd(const Frame& f, int start, int end) {
    using Core::Float4;
    const float c = f.Time * f.P->ColorCycleSpeed;
    const Float4 freq(f.P->TextureFrequency), hueBase(0.05f * c), tenth(0.1f), phase(3.0f * c), half(0.5f);
    const Float4 low(0.3f), span(0.65f), saturation(0.9f);
    FourLaneRows(f, start, end, [&](uint32_t* out, int, Float4 u, Float4 v, float) {
        const Float4 r = Float4::Sqrt(u * u + v * v) * freq;
        const Float4 hue = Core::ColorKit::Rem1(hueBase + tenth * r);
        const Float4 value = low + span * (half + half * Rendering::SimdMath::SinFine(r - phase));
        StoreFour(out, Core::ColorKit::HsvToRgbWrappedTruncated(hue, saturation, value));
    });
}

// The layer plane without chroma split four pixels at a time: the same float operations per
// lane as SampleLayerArgb, so the same pixels. Corner indices are brought into the first
// period (the texture, or twice it when mirrored) by a whole number of periods, as the
// scalar form's remainders do; groups whose coordinates are not finite or far out take the
// scalar form.
bool LayerFourLanes(const Frame& f) { return f.Source != nullptr && !f.Chroma; }

void LayerRowsSimd(const Frame& f, int start, int end) {
    using Core::Float4;
    using Core::Int4;
    const float sw = static_cast<float>(f.SourceWidth), sh = static_cast<float>(f.SourceHeight);
    const Float4 height(sh), halfW(0.5f * sw), halfH(0.5f * sh), one(1.0f), zero(0.0f), c255(255.0f);
    // 2^22: a floor this small divided by the period (≥ 1) is off by at most one whole period,
    // which one correction each way mends; the floors also convert to int32 exactly.
    const Float4 limit(4194304.0f);
    const bool mirror = f.P->MirrorTiling;
    const int periodX = mirror ? 2 * f.SourceWidth : f.SourceWidth;
    const int periodY = mirror ? 2 * f.SourceHeight : f.SourceHeight;
    const Float4 inversePeriodX(1.0f / static_cast<float>(periodX)), inversePeriodY(1.0f / static_cast<float>(periodY));
    const Int4 periodX4(periodX), periodY4(periodY), zero4(0), sourceW4(f.SourceWidth), sourceH4(f.SourceHeight);
    // Pixel indices as 32-bit products (every source of a sane size); others take the scalar form.
    const bool indexable = static_cast<int64_t>(f.SourceWidth) * f.SourceHeight < (int64_t(1) << 31);
    // a − period·⌊a / period⌋ into [0, period): the float quotient may be one off either way.
    auto wrap = [&](Float4 floored, Float4 inversePeriod, Int4 period) {
        Int4 a = Core::TruncateToInt(floored) - Core::TruncateToInt(Float4::Floor(floored * inversePeriod)) * period;
        a = a + (Int4(_mm_cmplt_epi32(a.v, zero4.v)) & period);
        return a - (Int4(_mm_cmpgt_epi32(a.v, (period - Int4(1)).v)) & period);
    };
    FourLaneRows(f, start, end, [&](uint32_t* out, int x, Float4 u, Float4 v, float py) {
        const Float4 sx = u * height + halfW, sy = v * height + halfH;
        const Float4 fsx = Float4::Floor(sx), fsy = Float4::Floor(sy);
        // Also false for NaN: such lanes take the scalar form.
        const Float4 near = (Float4::Abs(fsx) < limit) & (Float4::Abs(fsy) < limit);
        if (near.MoveMask() != 15 || !indexable) {
            for (int i = 0; i < 4; ++i) out[i] = PixelAt(f, x + i, py);
            return;
        }
        const Int4 x0 = wrap(fsx, inversePeriodX, periodX4), y0 = wrap(fsy, inversePeriodY, periodY4);
        const Float4 fx = sx - fsx, fy = sy - fsy;
        // Neighbours one on, the last index of the period wrapping to 0; then the mirror's fold.
        auto next = [](Int4 a, Int4 period) {
            const Int4 b = a + Int4(1);
            return Int4(_mm_andnot_si128(_mm_cmpeq_epi32(b.v, period.v), b.v));
        };
        auto fold = [&](Int4 a, Int4 size, Int4 period) {
            if (!mirror) return a;
            return Int4(_mm_blendv_epi8((period - a - Int4(1)).v, a.v, _mm_cmplt_epi32(a.v, size.v)));
        };
        const Int4 ix0 = fold(x0, sourceW4, periodX4), ix1 = fold(next(x0, periodX4), sourceW4, periodX4);
        const Int4 row0 = fold(y0, sourceH4, periodY4) * sourceW4, row1 = fold(next(y0, periodY4), sourceH4, periodY4) * sourceW4;
        alignas(16) int32_t i00[4], i10[4], i01[4], i11[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(i00), (row0 + ix0).v);
        _mm_store_si128(reinterpret_cast<__m128i*>(i10), (row0 + ix1).v);
        _mm_store_si128(reinterpret_cast<__m128i*>(i01), (row1 + ix0).v);
        _mm_store_si128(reinterpret_cast<__m128i*>(i11), (row1 + ix1).v);
        alignas(16) uint32_t c00[4], c10[4], c01[4], c11[4];
        for (int i = 0; i < 4; ++i) {
            c00[i] = f.Source[i00[i]];
            c10[i] = f.Source[i10[i]];
            c01[i] = f.Source[i01[i]];
            c11[i] = f.Source[i11[i]];
        }
        const Int4 p00(_mm_load_si128(reinterpret_cast<const __m128i*>(c00)));
        const Int4 p10(_mm_load_si128(reinterpret_cast<const __m128i*>(c10)));
        const Int4 p01(_mm_load_si128(reinterpret_cast<const __m128i*>(c01)));
        const Int4 p11(_mm_load_si128(reinterpret_cast<const __m128i*>(c11)));
        const Float4 gx = one - fx, gy = one - fy;
        Int4 result(static_cast<int32_t>(0xFF000000u));
        for (int shift = 16; shift >= 0; shift -= 8) {
            auto channel = [&](Int4 c) { return Core::ToFloat(c.ShiftRightLogical(shift) & Int4(0xFF)); };
            const Float4 a = channel(p00), b = channel(p10), c = channel(p01), d = channel(p11);
            const Float4 value = (a * gx + b * fx) * gy + (c * gx + d * fx) * fy;
            // value > 0 ? min(value, 255) : 0, truncated; NaN gives 0 as in the scalar form.
            const Float4 held = Float4::Min(Float4::Select(value > zero, value, zero), c255);
            result = result | Core::TruncateToInt(held).ShiftLeft(shift);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), result.v);
    });
}

struct Trail {
    uint32_t* Pixels;
    const uint32_t* Previous;
    int Width;
    uint32_t Weight;  // 0..256
};

// Four pixels at a time in 16-bit lanes (channel × weight sums stay within 255 × 256), then
// one at a time for the rest: the same integer sums, so the same bytes.
void TrailRows(const Trail& t, int start, int end) {
    const uint32_t keep = kFullWeight - t.Weight;
    const size_t from = static_cast<size_t>(start) * static_cast<size_t>(t.Width);
    const size_t to = static_cast<size_t>(end) * static_cast<size_t>(t.Width);
    size_t i = from;
    const __m128i keep16 = _mm_set1_epi16(static_cast<int16_t>(keep)), weight16 = _mm_set1_epi16(static_cast<int16_t>(t.Weight));
    const __m128i zero = _mm_setzero_si128(), alpha = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
    for (; i + 4 <= to; i += 4) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.Pixels + i));
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.Previous + i));
        auto blend = [&](__m128i c16, __m128i p16) {
            return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(c16, keep16), _mm_mullo_epi16(p16, weight16)), 8);
        };
        const __m128i low = blend(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(p, zero));
        const __m128i high = blend(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(p, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(t.Pixels + i), _mm_or_si128(_mm_packus_epi16(low, high), alpha));
    }
    for (; i < to; ++i) {
        const uint32_t c = t.Pixels[i], p = t.Previous[i];
        uint32_t out = 0xFF000000u;
        for (int shift = 16; shift >= 0; shift -= 8) {
            const uint32_t ch = (((c >> shift) & 0xFFu) * keep + ((p >> shift) & 0xFFu) * t.Weight) >> 8;
            out |= ch << shift;
        }
        t.Pixels[i] = out;
    }
}

// A source with no pixels counts as absent (a 0-sized render target must not be sampled).
const Rendering::FrameBuffer* Usable(const Rendering::FrameBuffer* fb, const Rendering::FrameBuffer& target) {
    if (fb == nullptr || fb->Width <= 0 || fb->Height <= 0 || fb == &target) return nullptr;
    return fb;
}
} // namespace

int RotoZoomSourceEffect::ClampByte(float value) { return Core::ColorKit::ByteTruncated(value * 255.0f); }

int64_t RotoZoomSourceEffect::MirrorInt(int64_t a, int64_t n) {
    const int64_t m = 2 * n;
    const int64_t r = a >= 0 && a < m ? a : ((a % m) + m) % m;
    return r < n ? r : m - r - 1;
}

float RotoZoomSourceEffect::MirrorFloat(float a, float b) {
    const float c = std::fabs(a / b);
    const int64_t k = Num::ToInt64(std::floor(c));
    const float f = c - static_cast<float>(k);
    return ((k & 1) == 0 ? f : 1.0f - f) * b;
}

RotoZoomSourceEffect::Rgb RotoZoomSourceEffect::HsvToRgb(float hue, float s, float v) {
    return Core::ColorKit::HsvToRgbWrappedTruncated(hue, s, v);
}

RotoZoomSourceEffect::Rgb RotoZoomSourceEffect::CheckerColor(float u, float v, float F) {
    const int64_t a = Num::ToInt64(std::floor(2.0f * F * u)), b = Num::ToInt64(std::floor(2.0f * F * v));
    const float grey = ((a ^ b) & 1) != 0 ? 0.1f : 0.9f;
    return {grey, grey, grey};
}

RotoZoomSourceEffect::Rgb RotoZoomSourceEffect::RingsColor(float u, float v, float F, float c) {
    const float r = std::sqrt(u * u + v * v) * F;
    const float hue = Rem(0.05f * c + 0.1f * r);
    const float value = 0.3f + 0.65f * (0.5f + 0.5f * std::sin(r - 3.0f * c));
    return HsvToRgb(hue, 0.9f, value);
}

RotoZoomSourceEffect::Rgb RotoZoomSourceEffect::GridColor(float u, float v, float F, float c) {
    const float gx = u * F, gy = v * F;
    const float fgx = std::floor(gx), fgy = std::floor(gy);
    const float e = 2.0f * std::max(std::fabs(gx - fgx - 0.5f), std::fabs(gy - fgy - 0.5f));
    const float hue = Rem(0.17f * fgy + 0.13f * fgx + 0.05f * c);
    return HsvToRgb(hue, 0.7f, 0.15f + 0.85f * std::pow(e, 6.0f));
}

RotoZoomSourceEffect::Rgb RotoZoomSourceEffect::PlasmaColor(float u, float v, float F, float c, float flash) {
    const float a = u * F, b = v * F;
    const float s1 = std::sin(c + a);
    const float s2 = std::sin(0.8f * c + 0.7f * b);
    const float s3 = std::sin(0.5f * (a + b) + 1.2f * c);
    const float s4 = std::sin(0.5f * std::sqrt(a * a + b * b) - 0.9f * c);
    const float hue = Rem(0.125f * (s1 + s2 + s3 + s4) + 0.5f + 0.05f * c);
    return HsvToRgb(hue, 0.85f, 0.55f + 0.4f * flash);
}

uint32_t RotoZoomSourceEffect::SampleTextureArgb(float u, float v, float time, float F, float cycleSpeed, int type,
                                                 float flash) {
    const float c = time * cycleSpeed;
    switch (type) {
    case 1: return Pack(CheckerColor(u, v, F));
    case 2: return Pack(RingsColor(u, v, F, c));
    case 3: return Pack(GridColor(u, v, F, c));
    default: return Pack(PlasmaColor(u, v, F, c, flash));
    }
}

uint32_t RotoZoomSourceEffect::SampleLayerArgb(float u, float v, const uint32_t* pixels, int width, int height,
                                               bool mirror) {
    // Non-finite coordinates (hostile speeds or zooms) sample the centre rather than
    // reaching an undefined conversion.
    if (!std::isfinite(u)) u = 0.0f;
    if (!std::isfinite(v)) v = 0.0f;
    const float sx = u * static_cast<float>(height) + 0.5f * static_cast<float>(width);
    const float sy = v * static_cast<float>(height) + 0.5f * static_cast<float>(height);
    const int64_t x0 = FloorIndex(sx), y0 = FloorIndex(sy);
    const float fx = sx - static_cast<float>(x0), fy = sy - static_cast<float>(y0);
    int64_t ix0, ix1, iy0, iy1;
    if (mirror) {
        ix0 = MirrorInt(x0, width), ix1 = MirrorInt(x0 + 1, width);
        iy0 = MirrorInt(y0, height), iy1 = MirrorInt(y0 + 1, height);
    } else {
        ix0 = WrapInt(x0, width), ix1 = WrapInt(x0 + 1, width);
        iy0 = WrapInt(y0, height), iy1 = WrapInt(y0 + 1, height);
    }
    const uint32_t c00 = pixels[iy0 * width + ix0], c10 = pixels[iy0 * width + ix1];
    const uint32_t c01 = pixels[iy1 * width + ix0], c11 = pixels[iy1 * width + ix1];
    uint32_t out = 0xFF000000u;
    for (int shift = 16; shift >= 0; shift -= 8) {
        const float a = static_cast<float>((c00 >> shift) & 0xFFu), b = static_cast<float>((c10 >> shift) & 0xFFu);
        const float c = static_cast<float>((c01 >> shift) & 0xFFu), d = static_cast<float>((c11 >> shift) & 0xFFu);
        const float value = (a * (1.0f - fx) + b * fx) * (1.0f - fy) + (c * (1.0f - fx) + d * fx) * fy;
        int byte = 0;
        if (value > 0.0f) byte = value > 255.0f ? 255 : static_cast<int>(value);
        out |= static_cast<uint32_t>(byte) << shift;
    }
    return out;
}

void RotoZoomSourceEffect::Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) {
    const int W = target.Width, H = target.Height;
    if (W <= 0 || H <= 0) return;
    const RotoZoomParams& p = context.ParamsOrDefault<RotoZoomParams>();
    const float t = context.Time;
    const float flash = context.State.FlashIntensity;

    Frame f{};
    f.Pixels = target.Data();
    f.Width = W;
    f.P = &p;
    f.Time = t;
    f.Flash = flash;
    f.Cx = (p.CenterX + p.CenterDriftAmp * std::sin(0.7f * t * p.CenterDriftSpeed)) * static_cast<float>(W);
    f.Cy = (p.CenterY + p.CenterDriftAmp * std::cos(t * p.CenterDriftSpeed)) * static_cast<float>(H);
    f.Ca = std::cos(t * p.RotationSpeed);
    f.Sa = std::sin(t * p.RotationSpeed);
    float zoom = p.ZoomMin + (p.ZoomMax - p.ZoomMin) * (0.5f + 0.5f * std::sin(t * p.ZoomSpeed)) + flash * p.FlashZoomBurst;
    if (!(zoom >= kMinZoom)) zoom = kMinZoom;  // NaN too
    f.InvZoom = 1.0f / zoom;
    if (p.UseLayerAsTexture) {
        const Rendering::FrameBuffer* src = Usable(context.InputTexture, target);
        if (src == nullptr) src = Usable(context.PreviousFrame, target);
        if (src != nullptr) {
            f.Source = src->Data();
            f.SourceWidth = src->Width;
            f.SourceHeight = src->Height;
        }
    }
    f.Aspect = static_cast<float>(W) / static_cast<float>(H);
    f.InvH = 1.0f / static_cast<float>(H);
    f.Shift = p.ChromaShift;
    f.Chroma = !(p.ChromaShift < kChromaThreshold);

    const Rendering::FrameBuffer* prev = context.PreviousFrame;
    // The blend indexes the previous frame pixel for pixel, so only a frame of the target's
    // size is used; weights are held to 0..256 so the channel sums stay within a byte. It
    // runs on each band right after the band is drawn, while its rows are still in cache.
    Trail trail{target.Data(), nullptr, W, 0};
    if (p.TrailBlend > kTrailThreshold && prev != nullptr && prev->Width == W && prev->Height == H && prev != &target) {
        trail.Previous = prev->Data();
        trail.Weight = static_cast<uint32_t>(std::clamp(Num::ToInt(p.TrailBlend * 256.0f), 0, kFullWeight));
    }
    auto draw = [&trail, H](auto&& rows) {
        Rendering::ParallelRender::RowRanges(H, [&trail, &rows](int s, int e) {
            rows(s, e);
            if (trail.Previous != nullptr) TrailRows(trail, s, e);
        });
    };

    const bool simd = UseSimd.load(std::memory_order_relaxed);
    if (simd && PlasmaFourLanes(f)) {
        const PlasmaAngles angles = AnglesOf(f);
        plasmaColumns_.resize(static_cast<size_t>(W / 4) * kPlasmaColumnFloats);
        PlasmaColumns(f, angles, plasmaColumns_.data());
        const float* columns = plasmaColumns_.data();
        plasmaHues_.resize(kRotoPlasmaHueSteps);
        RotoPlasmaHues(f, plasmaHues_.data());
        const uint32_t* hues = plasmaHues_.data();
        draw([&f, &angles, columns, hues](int s, int e) { PlasmaRowsSimd(f, angles, columns, hues, s, e); });
    } else if (simd && MirroredPlasmaFourLanes(f)) {
        draw([&f](int s, int e) { MirroredPlasmaRowsSimd(f, s, e); });
    } else if (simd && RingsFourLanes(f)) {
        draw([&f](int s, int e) { RingsRowsSimd(f, s, e); });
    } else if (simd && LayerFourLanes(f)) {
        draw([&f](int s, int e) { LayerRowsSimd(f, s, e); });
    } else {
        draw([&f](int s, int e) { MainRows(f, s, e); });
    }
}

} // namespace Orvanti::Effects::Sources
