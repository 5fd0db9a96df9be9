#include "effects/modifiers/DistortionMapModifier.h"

#include <smmintrin.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>

#include "core/Float4.h"
#include "core/MathConstants.h"
#include "core/Numeric.h"
#include "effects/modifiers/BilinearSample.h"
#include "effects/modifiers/DistortionMapParams.h"
#include "rendering/ParallelRender.h"
#include "rendering/SimdSwitch.h"

namespace Orvanti::Effects::Modifiers {

using Core::Effects::Params::DistortionMapParams;
using Rendering::FrameBuffer;

namespace {

constexpr float kTwoPiAsWritten = 6.28f; // the field's own constant, not 2π
constexpr float kShockwaveEnd = 1.5f;
constexpr float kFlashStartsShockwave = 0.5f;
constexpr float kChromaThreshold = 0.001f;
constexpr float kIdleStrength = 0.0001f;

struct DistortionFrame {
    int Mode;
    float Cx, Cy;
    float InvW, InvH;
    float Time, Frequency, Speed, K, CosTheta, SinTheta, Phase;
    bool Chroma;
    float ChromaShift;
    const float* ColumnA; // per-column terms of the wave and noise kernels
    const float* ColumnB;
    const float* ColumnSin; // the 4-lane wave across rows: sine and cosine of the column's phase
    const float* ColumnCos;
    bool WaveByColumn;    // direction with sin θ = 0: the whole wave depends on the column only
};

// SampleWrapped's column or row: truncation toward zero, then the wrap. Positions below
// 2^30 truncate in one instruction and skip the remainder when already inside.
inline int WrapTruncated(float p, int n) {
    if (std::fabs(p) < Bilinear::kPlainRange) {
        const int i = static_cast<int>(p);
        return static_cast<unsigned>(i) < static_cast<unsigned>(n) ? i : Bilinear::WrapIndex(i, n);
    }
    return Bilinear::WrapIndex(Core::Num::ToInt(p), n);
}

inline uint32_t Nearest(const uint32_t* pixels, int w, int h, float x, float y) {
    return pixels[static_cast<size_t>(WrapTruncated(y, h)) * static_cast<size_t>(w) +
                  static_cast<size_t>(WrapTruncated(x, w))];
}

inline uint32_t Displaced(const DistortionFrame& c, const uint32_t* pixels, int w, int h, float fx, float fy,
                          float dx, float dy) {
    if (!c.Chroma) return Nearest(pixels, w, h, fx + dx, fy + dy);
    const float red = 1.0f + c.ChromaShift, blue = 1.0f - c.ChromaShift;
    const uint32_t r = Nearest(pixels, w, h, fx + red * dx, fy + red * dy);
    const uint32_t ag = Nearest(pixels, w, h, fx + dx, fy + dy);
    const uint32_t b = Nearest(pixels, w, h, fx + blue * dx, fy + blue * dy);
    return (ag & 0xFF00FF00u) | (r & 0x00FF0000u) | (b & 0x000000FFu);
}

inline float Fraction(float x) { return x - std::floor(x); }

// The displacement of every mode, written once; the row kernels instantiate it with the
// mode fixed so the switch leaves the pixel loop.
[[gnu::always_inline]] inline DistortionMapModifier::Displacement DisplacementAt(
    int mode, float u, float v, float dx, float dy, float time, float frequency, float speed, float k,
    float cosTheta, float sinTheta, float cx, float cy, int width, int height, float phase) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float e = time * speed;
    switch (mode) {
    case 0: {
        const float s = std::sin((u * cosTheta + v * sinTheta) * frequency * kTwoPiAsWritten - e) * k;
        return {w * sinTheta * s, h * cosTheta * s};
    }
    case 1: {
        const float a = u * frequency, b = v * frequency;
        return {(DistortionMapModifier::Hash(a + e, b) - 0.5f) * 2.0f * k * w,
                (DistortionMapModifier::Hash(a + 1.3f, 0.8f * e + b) - 0.5f) * 2.0f * k * h};
    }
    case 2: {
        const float d = std::sqrt(dx * dx + dy * dy);
        const float r = std::sqrt(cx * cx + cy * cy);
        // A centre on the top-left corner makes R zero: the ring then has no radius to divide by.
        const float rel = r > 0.0f ? d / r : 0.0f;
        const float phi = std::atan2(dy, dx);
        const float s = std::sin(rel * frequency * kTwoPiAsWritten - e) * k;
        return {w * s * (std::cos(phi) + 0.3f * std::sin(phi)), h * s * (std::sin(phi) - 0.3f * std::cos(phi))};
    }
    case 3: {
        const float r = std::sqrt(dx * dx + dy * dy) / (std::sqrt(cx * cx + cy * cy) + 0.001f);
        const float q = r * r * 4.0f * k;
        return {dx * q, dy * q};
    }
    case 4: {
        if (!(phase >= 0.0f)) return {0.0f, 0.0f};
        const float d = std::sqrt(dx * dx + dy * dy);
        const float r = d / (std::sqrt(cx * cx + cy * cy) + 0.001f);
        if (!(r > 0.001f)) return {0.0f, 0.0f};
        const float g = std::exp(-40.0f * (r - phase) * (r - phase)) * k * 8.0f;
        return {dx / r * g * w, dy / r * g * h};
    }
    default:
        return {0.0f, 0.0f};
    }
}

template <int kMode>
void DistortRows(const DistortionFrame& c, const FrameBuffer& source, FrameBuffer& destination, int rowStart,
                 int rowEnd) {
    const int w = source.Width, h = source.Height;
    const uint32_t* pixels = source.Data();
    for (int y = rowStart; y < rowEnd; ++y) {
        uint32_t* dst = destination.Row(y);
        const float fy = static_cast<float>(y);
        const float v = fy * c.InvH;
        const float dy = fy - c.Cy;
        for (int x = 0; x < w; ++x) {
            const float fx = static_cast<float>(x);
            const DistortionMapModifier::Displacement d =
                DisplacementAt(kMode, fx * c.InvW, v, fx - c.Cx, dy, c.Time, c.Frequency, c.Speed, c.K, c.CosTheta,
                               c.SinTheta, c.Cx, c.Cy, w, h, c.Phase);
            dst[x] = Displaced(c, pixels, w, h, fx, fy, d.Dx, d.Dy);
        }
    }
}

// Wave: ColumnA holds u cos θ, or with sin θ = 0 the finished sin(…) × k of the column.
void WaveRows(const DistortionFrame& c, const FrameBuffer& source, FrameBuffer& destination, int rowStart,
              int rowEnd) {
    const int w = source.Width, h = source.Height;
    const uint32_t* pixels = source.Data();
    const float e = c.Time * c.Speed;
    const float scaleX = static_cast<float>(w) * c.SinTheta, scaleY = static_cast<float>(h) * c.CosTheta;
    for (int y = rowStart; y < rowEnd; ++y) {
        uint32_t* dst = destination.Row(y);
        const float fy = static_cast<float>(y);
        const float vs = fy * c.InvH * c.SinTheta;
        for (int x = 0; x < w; ++x) {
            const float s = c.WaveByColumn ? c.ColumnA[x]
                                           : std::sin((c.ColumnA[x] + vs) * c.Frequency * kTwoPiAsWritten - e) * c.K;
            dst[x] = Displaced(c, pixels, w, h, static_cast<float>(x), fy, scaleX * s, scaleY * s);
        }
    }
}

// The pixel indices of four nearest reads when every lane truncates inside the frame;
// false sends the caller to SampleWrapped's steps lane by lane.
// `plain`: the caller knows every position lies within ±kPlainRange.
[[gnu::always_inline]] inline bool NearestIndexFour(int w, int h, Core::Float4 x, Core::Float4 y, __m128i& index,
                                                    bool plain = false) {
    using Core::Float4;
    using Core::Int4;
    const Float4 range(Bilinear::kPlainRange);
    if (!plain && _mm_movemask_ps(((Float4::Abs(x) < range) & (Float4::Abs(y) < range)).v) != 0xF) return false;
    const Int4 ix = Core::TruncateToInt(x), iy = Core::TruncateToInt(y);
    // Unsigned compare by flipping the sign bits: 0 ≤ i < n in one test per lane.
    const Int4 bias(INT32_MIN);
    const __m128i inX = _mm_cmpgt_epi32((Int4(w - INT32_MAX - 1)).v, (ix + bias).v);
    const __m128i inY = _mm_cmpgt_epi32((Int4(h - INT32_MAX - 1)).v, (iy + bias).v);
    if (_mm_movemask_ps(_mm_castsi128_ps(_mm_and_si128(inX, inY))) != 0xF) return false;
    index = (iy * Int4(w) + ix).v;
    return true;
}

[[gnu::always_inline]] inline __m128i NearestGatherFour(const uint32_t* pixels, __m128i index) {
    return _mm_setr_epi32(static_cast<int>(pixels[_mm_cvtsi128_si32(index)]),
                          static_cast<int>(pixels[_mm_extract_epi32(index, 1)]),
                          static_cast<int>(pixels[_mm_extract_epi32(index, 2)]),
                          static_cast<int>(pixels[_mm_extract_epi32(index, 3)]));
}

[[gnu::always_inline]] inline bool SameIndicesFour(__m128i a, __m128i b) {
    return _mm_movemask_epi8(_mm_cmpeq_epi32(a, b)) == 0xFFFF;
}

// Four nearest reads at once, the same pixels as SampleWrapped lane by lane.
inline __m128i NearestFourFolded(const uint32_t* pixels, int w, int h, Core::Float4 x, Core::Float4 y) {
    alignas(16) float px[4], py[4];
    alignas(16) uint32_t out[4];
    x.Store(px);
    y.Store(py);
    for (int l = 0; l < 4; ++l) out[l] = Nearest(pixels, w, h, px[l], py[l]);
    return _mm_load_si128(reinterpret_cast<const __m128i*>(out));
}

[[gnu::always_inline]] inline __m128i NearestFour(const uint32_t* pixels, int w, int h, Core::Float4 x,
                                                   Core::Float4 y, bool plain = false) {
    __m128i index;
    return NearestIndexFour(w, h, x, y, index, plain) ? NearestGatherFour(pixels, index)
                                               : NearestFourFolded(pixels, w, h, x, y);
}

// WaveRows four columns at a time with its steps per lane. Where the wave depends on the
// row too, its phase is split into a column part and a row part, each taken once per frame
// or row in double, and sin(a + b) = sin a cos b + cos a sin b per pixel: the only change
// from the exact path is that the sum is not rounded to float before the sine (~1e-6 rad at
// the show's times), which moves a read only where the exact position lies within a few
// hundred-thousandths of a pixel of a whole one. Against the exact path
// (bench/KernelAgreementBench, 60 line-field frames at 1280×720): with the defaults the
// displacement depends on the column only and no sine is taken per pixel (no pixel
// differs); with the show's setting (30°, chroma 0.006) 92 of 55.3 M pixels differ, worst channel
// difference 247 (a read one pixel over, across a line edge). Looked at side by side
// (TOVREL_AGREEMENT_PPM): no visible change.
void WaveRowsFour(const DistortionFrame& c, const FrameBuffer& source, FrameBuffer& destination, int rowStart,
                  int rowEnd) {
    using Core::Float4;
    const int w = source.Width, h = source.Height;
    const uint32_t* pixels = source.Data();
    const float e = c.Time * c.Speed;
    const float scaleX = static_cast<float>(w) * c.SinTheta, scaleY = static_cast<float>(h) * c.CosTheta;
    const double frequencyTwoPi = static_cast<double>(c.Frequency) * static_cast<double>(kTwoPiAsWritten);
    const Float4 k(c.K), sx(scaleX), sy(scaleY);
    const Float4 red(1.0f + c.ChromaShift), blue(1.0f - c.ChromaShift), lanes(0.0f, 1.0f, 2.0f, 3.0f);
    const __m128i agMask = _mm_set1_epi32(static_cast<int>(0xFF00FF00u)), redMask = _mm_set1_epi32(0x00FF0000),
                  blueMask = _mm_set1_epi32(0x000000FF);
    const int w4 = w - w % 4;
    // The wave moves reads up and down along the row, which hides the order of the rows from
    // the hardware prefetcher: each row asks for the source row the next one first needs.
    const float farthest = std::fabs(scaleY * c.K) * (1.0f + std::fabs(c.ChromaShift)) + 2.0f;
    const int reach = farthest < static_cast<float>(h) ? static_cast<int>(farthest) : h;  // NaN: h
    // Reads move at most |scale × k| (1 + |split|) from the pixel (a margin for the rounding of
    // the sine's parts): when that keeps every position well inside ±kPlainRange, the lanes
    // skip the test.
    const float spreadX = std::fabs(scaleX * c.K) * (1.0f + std::fabs(c.ChromaShift)) * 1.01f + 2.0f;
    const float spreadY = std::fabs(scaleY * c.K) * (1.0f + std::fabs(c.ChromaShift)) * 1.01f + 2.0f;
    const bool plain = static_cast<float>(w) + spreadX < 0.5f * Bilinear::kPlainRange &&
                       static_cast<float>(h) + spreadY < 0.5f * Bilinear::kPlainRange;  // NaN: false
    for (int y = rowStart; y < rowEnd; ++y) {
        uint32_t* dst = destination.Row(y);
        const uint32_t* ahead = source.Row(std::min(y + reach, h - 1));
        const float fy = static_cast<float>(y);
        const float vsRow = fy * c.InvH * c.SinTheta;
        const double rowPhase = static_cast<double>(vsRow) * frequencyTwoPi - static_cast<double>(e);
        const Float4 fyv(fy), rowSin(static_cast<float>(std::sin(rowPhase))),
            rowCos(static_cast<float>(std::cos(rowPhase)));
        for (int x = 0; x < w4; x += 4) {
            const Float4 s = c.WaveByColumn ? Float4::Load(c.ColumnA + x)
                                            : (Float4::Load(c.ColumnSin + x) * rowCos +
                                               Float4::Load(c.ColumnCos + x) * rowSin) * k;
            if ((x & 15) == 0) _mm_prefetch(reinterpret_cast<const char*>(ahead + x), _MM_HINT_T0);
            const Float4 dx = sx * s, dy = sy * s, fx = Float4(static_cast<float>(x)) + lanes;
            __m128i* out = reinterpret_cast<__m128i*>(dst + x);
            if (!c.Chroma) {
                _mm_storeu_si128(out, NearestFour(pixels, w, h, fx + dx, fyv + dy, plain));
                continue;
            }
            const Float4 redX = fx + red * dx, redY = fyv + red * dy, blueX = fx + blue * dx, blueY = fyv + blue * dy;
            __m128i r, ag, b, agIndex, redIndex, blueIndex;
            if (NearestIndexFour(w, h, fx + dx, fyv + dy, agIndex, plain) &&
                NearestIndexFour(w, h, redX, redY, redIndex, plain) &&
                NearestIndexFour(w, h, blueX, blueY, blueIndex, plain)) {
                // A small split mostly lands all three reads on one pixel: read it once.
                ag = NearestGatherFour(pixels, agIndex);
                r = SameIndicesFour(redIndex, agIndex) ? ag : NearestGatherFour(pixels, redIndex);
                b = SameIndicesFour(blueIndex, agIndex) ? ag : NearestGatherFour(pixels, blueIndex);
            } else {
                r = NearestFour(pixels, w, h, redX, redY);
                ag = NearestFour(pixels, w, h, fx + dx, fyv + dy);
                b = NearestFour(pixels, w, h, blueX, blueY);
            }
            _mm_storeu_si128(out, _mm_or_si128(_mm_or_si128(_mm_and_si128(ag, agMask), _mm_and_si128(r, redMask)),
                                               _mm_and_si128(b, blueMask)));
        }
        for (int x = w4; x < w; ++x) {
            const float s = c.WaveByColumn ? c.ColumnA[x]
                                           : std::sin((c.ColumnA[x] + vsRow) * c.Frequency * kTwoPiAsWritten - e) * c.K;
            dst[x] = Displaced(c, pixels, w, h, static_cast<float>(x), fy, scaleX * s, scaleY * s);
        }
    }
}

// Noise: ColumnA and ColumnB hold 127.1 (a + e) and 127.1 (a + 1.3) of the column. The
// library sines of a stretch of the row come first; the hash fractions and displacements
// then run four columns at a time with the scalar steps per lane.
void NoiseRows(const DistortionFrame& c, const FrameBuffer& source, FrameBuffer& destination, int rowStart,
               int rowEnd) {
    using Core::Float4;
    constexpr int kStretch = 64;
    alignas(16) float sinX[kStretch], sinY[kStretch], moveX[kStretch], moveY[kStretch];
    const int w = source.Width, h = source.Height;
    const uint32_t* pixels = source.Data();
    const float e = c.Time * c.Speed;
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const Float4 stretch(43758.547f), half(0.5f), two(2.0f), k(c.K), widthF(fw), heightF(fh);
    for (int y = rowStart; y < rowEnd; ++y) {
        uint32_t* dst = destination.Row(y);
        const float fy = static_cast<float>(y);
        const float b = fy * c.InvH * c.Frequency;
        const float rowX = 311.7f * b, rowY = 311.7f * (0.8f * e + b);
        for (int x0 = 0; x0 < w; x0 += kStretch) {
            const int n = std::min(kStretch, w - x0);
            for (int i = 0; i < n; ++i) {
                sinX[i] = std::sin(c.ColumnA[x0 + i] + rowX);
                sinY[i] = std::sin(c.ColumnB[x0 + i] + rowY);
            }
            int i = 0;
            for (; i + 4 <= n; i += 4) {
                const Float4 hx = Float4::Load(sinX + i) * stretch, hy = Float4::Load(sinY + i) * stretch;
                const Float4 fracX = hx - Float4::Floor(hx), fracY = hy - Float4::Floor(hy);
                ((fracX - half) * two * k * widthF).Store(moveX + i);
                ((fracY - half) * two * k * heightF).Store(moveY + i);
            }
            for (; i < n; ++i) {
                const float hashX = Fraction(sinX[i] * 43758.547f), hashY = Fraction(sinY[i] * 43758.547f);
                moveX[i] = (hashX - 0.5f) * 2.0f * c.K * fw;
                moveY[i] = (hashY - 0.5f) * 2.0f * c.K * fh;
            }
            for (int j = 0; j < n; ++j)
                dst[x0 + j] = Displaced(c, pixels, w, h, static_cast<float>(x0 + j), fy, moveX[j], moveY[j]);
        }
    }
}

} // namespace

float DistortionMapModifier::Hash(float a, float b) {
    return Fraction(std::sin(127.1f * a + 311.7f * b) * 43758.547f);
}

uint32_t DistortionMapModifier::SampleWrapped(const uint32_t* pixels, int width, int height, float x, float y) {
    return Nearest(pixels, width, height, x, y);
}

DistortionMapModifier::Displacement DistortionMapModifier::ComputeDisplacement(
    int mode, float u, float v, float dx, float dy, float time, float frequency, float speed, float k,
    float cosTheta, float sinTheta, float cx, float cy, int width, int height, float phase) {
    return DisplacementAt(mode, u, v, dx, dy, time, frequency, speed, k, cosTheta, sinTheta, cx, cy, width, height,
                          phase);
}

void DistortionMapModifier::Apply(const Rendering::EffectContext& context, const FrameBuffer& source,
                                  FrameBuffer& destination) {
    if (source.Width != destination.Width || source.Height != destination.Height)
        throw std::invalid_argument("DistortionMapModifier: source and destination sizes must match.");
    const DistortionMapParams& p = context.ParamsOrDefault<DistortionMapParams>();
    const float flash = context.State.FlashIntensity;
    const int w = source.Width, h = source.Height;

    // The shockwave advances on every call, whatever the mode, before any pixel.
    if (flash > kFlashStartsShockwave && ShockwavePhase < 0.0f) ShockwavePhase = 0.0f;
    if (ShockwavePhase >= 0.0f) {
        ShockwavePhase += context.DeltaTime * p.ShockwaveSpeed;
        if (ShockwavePhase > kShockwaveEnd) ShockwavePhase = -1.0f;
        // A NaN step or speed would leave the phase running for ever with no ring to show.
        if (std::isnan(ShockwavePhase)) ShockwavePhase = -1.0f;
    }
    if (w == 0 || h == 0) return;

    DistortionFrame c{};
    c.Mode = p.Mode;
    c.Cx = static_cast<float>(w) * p.CenterX;
    c.Cy = static_cast<float>(h) * p.CenterY;
    c.InvW = 1.0f / static_cast<float>(w);
    c.InvH = 1.0f / static_cast<float>(h);
    c.Time = context.Time;
    c.Frequency = p.Frequency;
    c.Speed = p.Speed;
    c.K = flash * p.FlashStrength + p.Strength;
    const float theta = p.DirectionAngle * ::Orvanti::Core::Num::kPi / 180.0f;
    c.CosTheta = std::cos(theta);
    c.SinTheta = std::sin(theta);
    c.Phase = ShockwavePhase;
    c.Chroma = p.ChromaShift > kChromaThreshold;
    c.ChromaShift = p.ChromaShift;

    if (std::fabs(c.K) < kIdleStrength && c.Phase < 0.0f && !c.Chroma) {
        destination.CopyFrom(source);
        return;
    }
    const bool simd = Rendering::UseSimdKernels.load(std::memory_order_relaxed);
    if (c.Mode == 0 || c.Mode == 1) {
        if (columnTerms_.size() < 4 * static_cast<size_t>(w)) columnTerms_.resize(4 * static_cast<size_t>(w));
        float* columnA = columnTerms_.data();
        float* columnB = columnA + w;
        float* columnSin = columnB + w;
        float* columnCos = columnSin + w;
        const float e = c.Time * c.Speed;
        // v sin θ is ±0 on every row when sin θ is: row 0 stands for all of them.
        c.WaveByColumn = c.Mode == 0 && c.SinTheta == 0.0f;
        const float vs = 0.0f * c.InvH * c.SinTheta;
        for (int x = 0; x < w; ++x) {
            const float u = static_cast<float>(x) * c.InvW;
            if (c.Mode == 0) {
                columnA[x] = u * c.CosTheta;
                if (c.WaveByColumn) {
                    columnA[x] = std::sin((columnA[x] + vs) * c.Frequency * kTwoPiAsWritten - e) * c.K;
                } else if (simd) {
                    const double phase = static_cast<double>(columnA[x]) * static_cast<double>(c.Frequency) *
                                         static_cast<double>(kTwoPiAsWritten);
                    columnSin[x] = static_cast<float>(std::sin(phase));
                    columnCos[x] = static_cast<float>(std::cos(phase));
                }
            } else {
                const float a = u * c.Frequency;
                columnA[x] = 127.1f * (a + e);
                columnB[x] = 127.1f * (a + 1.3f);
            }
        }
        c.ColumnA = columnA;
        c.ColumnB = columnB;
        c.ColumnSin = columnSin;
        c.ColumnCos = columnCos;
    }
    const auto run = [&](auto rows) {
        Rendering::ParallelRender::RowRanges(h, [&](int start, int end) { rows(c, source, destination, start, end); });
    };
    switch (c.Mode) {
    case 0:
        if (simd) run(WaveRowsFour);
        else run(WaveRows);
        break;
    case 1: run(NoiseRows); break;
    case 2: run(DistortRows<2>); break;
    case 3: run(DistortRows<3>); break;
    case 4: run(DistortRows<4>); break;
    default: run(DistortRows<-1>); break;
    }
}

} // namespace Orvanti::Effects::Modifiers
