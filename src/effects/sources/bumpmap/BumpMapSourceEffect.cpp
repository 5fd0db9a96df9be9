#include "effects/sources/bumpmap/BumpMapSourceEffect.h"

#include <algorithm>
#include <cmath>

#include "effects/sources/PixelMath.h"
#include "rendering/ParallelRender.h"
#include "rendering/SimdMath.h"

namespace Orvanti::Effects::Sources {

using Core::Float4;
using Core::Effects::Params::BumpMapParams;
using Rendering::EffectContext;
using Rendering::FrameBuffer;
using Rendering::SimdMath;

namespace {
constexpr float kNormalZ = 0.06f;       // flatness of the relief: small = steep bumps
constexpr float kNormalZSquared = 0.0036f;
float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
} // namespace

float BumpMapSourceEffect::Height(float x, float y, float frequency, float amplitude, float time, int pattern) {
    const float X = x * frequency, Y = y * frequency;
    const float r2 = X * X + Y * Y;
    float m;
    switch (pattern) {
    case 1:
        m = (std::sin(X + 0.3f * time) + std::sin(0.8f * Y - 0.25f * time) + std::sin(0.5f * (X + Y) + 0.4f * time) +
             std::cos(std::sqrt(r2 + 1.0f) + 0.5f * time)) * 0.25f;
        break;
    case 2:
        m = (std::sin(std::sin(0.6f * Y) + 1.7f * X + 0.2f * time) + 0.5f * std::sin(2.1f * Y + 0.15f * time)) * 0.5f;
        break;
    case 3:
        m = std::fabs(std::sin(1.3f * X + 0.3f * time)) * std::fabs(std::sin(1.3f * Y + 0.25f * time)) - 0.3f;
        break;
    default:
        m = std::sin(X + 0.4f * time) * std::sin(Y + 0.31f * time) + 0.4f * std::sin(0.7f * (X + Y) + 0.55f * time) +
            0.3f * std::sin(0.6f * std::sqrt(r2) - 0.7f * time);
        break;
    }
    return Clamp01(m * amplitude * 0.5f + 0.5f);
}

BumpMapSourceEffect::FrameConstants BumpMapSourceEffect::MakeConstants(const BumpMapParams& p, float time, float flash,
                                                                      int width, int height) {
    FrameConstants k;
    k.W = width;
    k.H = height;
    k.Pattern = (p.HeightPattern >= 1 && p.HeightPattern <= 3) ? p.HeightPattern : 0;
    k.Time = time;
    float lx = p.LightX, ly = p.LightY, lz = p.LightZ;
    if (p.AnimatedLight) {
        const float a = time * p.LightOrbitSpeed;
        lx = p.LightX * std::cos(a);
        ly = p.LightY * std::sin(0.73f * a);
    }
    const float ll = std::sqrt(lx * lx + ly * ly + lz * lz);
    if (ll > 0.0001f) { lx /= ll; ly /= ll; lz /= ll; }
    float vx = lx, vy = ly, vz = lz + 1.0f;
    const float vl = std::sqrt(vx * vx + vy * vy + vz * vz);
    if (vl > 0.0001f) { vx /= vl; vy /= vl; vz /= vl; }
    k.Lx = lx; k.Ly = ly; k.Lz = lz;
    k.Vx = vx; k.Vy = vy; k.Vz = vz;
    k.SpecWeight = flash * p.FlashSpecBoost + p.SpecularStrength;
    k.Sx = time * p.ScrollX;
    k.Sy = time * p.ScrollY;
    k.InvW = 1.0f / static_cast<float>(width);
    k.InvH = 1.0f / static_cast<float>(height);
    k.E = 1.5f * k.InvW;
    k.Frequency = p.BumpFrequency;
    k.Amplitude = p.BumpAmplitude;
    k.SpecPower = p.SpecularPower;
    k.Diffuse = p.DiffuseStrength;
    k.Ambient = p.AmbientLight;
    k.Colorize = p.HeightColorize;
    k.ObjectR = p.ObjectR;
    k.ObjectG = p.ObjectG;
    k.ObjectB = p.ObjectB;
    return k;
}

void BumpMapSourceEffect::ShadeRowScalar(const FrameConstants& k, uint32_t* row, int y, int x0, int x1) {
    const float v = static_cast<float>(y) * k.InvH;
    const float e = k.E, twoE = 2.0f * k.E;
    for (int x = x0; x < x1; ++x) {
        const float u = static_cast<float>(x) * k.InvW;
        auto height = [&](float hx, float hy) { return Height(hx, hy, k.Frequency, k.Amplitude, k.Time, k.Pattern); };
        const float h0 = height(u + k.Sx, v + k.Sy);
        const float hR = height(u + e + k.Sx, v + k.Sy);
        const float hL = height(u - e + k.Sx, v + k.Sy);
        const float hD = height(u + k.Sx, v + e + k.Sy);
        const float hU = height(u + k.Sx, v - e + k.Sy);
        float nx = (hL - hR) / twoE, ny = (hU - hD) / twoE, nz = kNormalZ;
        const float n = std::sqrt(nx * nx + ny * ny + kNormalZSquared);
        if (n > 0.0001f) { nx /= n; ny /= n; nz = kNormalZ / n; }
        const float diffuse = Clamp01(nx * k.Lx + ny * k.Ly + nz * k.Lz);
        const float spec = Clamp01(nx * k.Vx + ny * k.Vy + nz * k.Vz);
        const float light = std::pow(spec, k.SpecPower) * k.SpecWeight + (diffuse * k.Diffuse + k.Ambient);
        const float c = h0 * k.Colorize;
        const float red = (c * (1.0f - k.ObjectR) + k.ObjectR) * light * 255.0f;
        const float green = (c * (0.5f - k.ObjectG) * 0.5f + k.ObjectG) * light * 255.0f;
        const float blue = light * (k.ObjectB - 0.3f * c) * 255.0f;
        row[x] = PackOpaque(TruncClamp(red, 0, 255), TruncClamp(green, 0, 255), TruncClamp(blue, 0, 255));
    }
}

namespace {

enum Term { kTermA, kTermB, kTermC, kTermD, kTermCount };
// Sample columns: u, and u + e for x from −3 on, which serves as the right sample of x and
// (e being 1.5 pixels) the left sample of x + 3.
constexpr int kCentre = 0, kHalf = 1, kPositions = 2;
constexpr int kHalfLead = 3;

// The height of one pattern as m = A(X)·A(Y) + B(X)·B(Y) + C(X)·C(Y) + D(X) + D(Y) + radial(X, Y).
struct RowTerms {
    float A = 0, B = 0, C = 0, D = 0, Y = 0;
};

void ColumnTerms(int pattern, float X, float t, float& a, float& b, float& c, float& d) {
    a = b = c = d = 0.0f;
    switch (pattern) {
    case 1: // sin(0.5(X + Y) + 0.4t) split at 0.5X
        b = 0.25f * std::sin(0.5f * X);
        c = 0.25f * std::cos(0.5f * X);
        d = 0.25f * std::sin(X + 0.3f * t);
        break;
    case 2: // sin(sin(0.6Y) + 1.7X + 0.2t) split at 1.7X
        b = 0.5f * std::sin(1.7f * X);
        c = 0.5f * std::cos(1.7f * X);
        break;
    case 3:
        a = std::fabs(std::sin(1.3f * X + 0.3f * t));
        break;
    default: // sin(0.7(X + Y) + 0.55t) split at 0.7X
        a = std::sin(X + 0.4f * t);
        b = 0.4f * std::sin(0.7f * X);
        c = 0.4f * std::cos(0.7f * X);
        break;
    }
}

RowTerms MakeRowTerms(int pattern, float Y, float t) {
    RowTerms r;
    r.Y = Y;
    switch (pattern) {
    case 1:
        r.B = std::cos(0.5f * Y + 0.4f * t);
        r.C = std::sin(0.5f * Y + 0.4f * t);
        r.D = 0.25f * std::sin(0.8f * Y - 0.25f * t);
        break;
    case 2: {
        const float inner = std::sin(0.6f * Y) + 0.2f * t;
        r.B = std::cos(inner);
        r.C = std::sin(inner);
        r.D = 0.25f * std::sin(2.1f * Y + 0.15f * t);
        break;
    }
    case 3:
        r.A = std::fabs(std::sin(1.3f * Y + 0.25f * t));
        r.D = -0.3f;
        break;
    default:
        r.A = std::sin(Y + 0.31f * t);
        r.B = std::cos(0.7f * Y + 0.55f * t);
        r.C = std::sin(0.7f * Y + 0.55f * t);
        break;
    }
    return r;
}

} // namespace

void BumpMapSourceEffect::BuildColumnTables(const FrameConstants& k) {
    const size_t stride = ColumnStride(k.W);
    const size_t needed = static_cast<size_t>(kTermCount) * kPositions * stride;
    if (columns_.size() < needed) columns_.resize(needed);
    // A few thousand sines: on the pool too, in column bands.
    struct Job {
        const FrameConstants& k;
        float* columns;
    } job{k, columns_.data()};
    Rendering::ParallelRender::RowRanges(static_cast<int>(stride), [&job](int j0, int j1) {
        const FrameConstants& k = job.k;
        const size_t stride = ColumnStride(k.W);
        for (int p = 0; p < kPositions; ++p)
            for (int j = j0; j < j1; ++j) {
                const int x = j - (p == kHalf ? kHalfLead : 0);
                const float u = static_cast<float>(x) * k.InvW;
                // Same sums as the scalar kernel, so X is the same float (the left sample's
                // differs by its rounding).
                const float X = (p == kHalf ? u + k.E + k.Sx : u + k.Sx) * k.Frequency;
                float a, b, c, d;
                ColumnTerms(k.Pattern, X, k.Time, a, b, c, d);
                float* base = job.columns + static_cast<size_t>(j);
                base[(kTermA * kPositions + p) * stride] = a;
                base[(kTermB * kPositions + p) * stride] = b;
                base[(kTermC * kPositions + p) * stride] = c;
                base[(kTermD * kPositions + p) * stride] = d;
            }
    });
}

namespace {

// Pixels per row segment of the 4-lane kernel, and rows per chunk of a band.
constexpr int kSegment = 256;
constexpr int kRowChunk = 32;

// The powers PowUniform raises by repeated squaring.
bool SquaringPower(float p) { return p >= 0.0f && p <= 64.0f && p == std::floor(p); }

// shines[i]^p for the first n (a multiple of four): the products of PowUniform's squaring loop
// in the same order, one pass per bit; returns where they are, powers or (for a power of two)
// shines. The loop's leading 1 × x is x, so the first set bit copies instead of multiplying,
// and a power of two needs no copy at all; shines is overwritten.
const float* PowerBySquaring(float* shines, float* powers, int n, int p) {
    if (p == 0) {
        for (int i = 0; i < n; i += 4) Float4(1.0f).Store(powers + i);
        return powers;
    }
    if ((p & (p - 1)) == 0) {
        for (; p > 1; p >>= 1)
            for (int i = 0; i < n; i += 4) (Float4::Load(shines + i) * Float4::Load(shines + i)).Store(shines + i);
        return shines;
    }
    bool started = false;
    for (; p > 0; p >>= 1) {
        if (p & 1) {
            if (started)
                for (int i = 0; i < n; i += 4) (Float4::Load(powers + i) * Float4::Load(shines + i)).Store(powers + i);
            else
                for (int i = 0; i < n; i += 4) Float4::Load(shines + i).Store(powers + i);
            started = true;
        }
        if (p > 1)
            for (int i = 0; i < n; i += 4) (Float4::Load(shines + i) * Float4::Load(shines + i)).Store(shines + i);
    }
    return powers;
}

// The heights of four pixels' sample points: the column terms at one sample column, the row
// terms of one sample row.
struct SampleSource {
    const float *A, *B, *C, *D;
};

// A row's terms in all four lanes.
struct RowTerms4 {
    Float4 A, B, C, D, YY;
    explicit RowTerms4(const RowTerms& r) : A(r.A), B(r.B), C(r.C), D(r.D), YY(r.Y * r.Y) {}
};

// The separable part of m, without the terms that are zero for the pattern.
template <int Pattern>
[[gnu::always_inline]] inline Float4 Separable(const SampleSource& col, int x, const RowTerms4& r) {
    if constexpr (Pattern == 0)
        return Float4::Load(col.A + x) * r.A + Float4::Load(col.B + x) * r.B + Float4::Load(col.C + x) * r.C;
    else if constexpr (Pattern == 1)
        return Float4::Load(col.B + x) * r.B + Float4::Load(col.C + x) * r.C + Float4::Load(col.D + x) + r.D;
    else if constexpr (Pattern == 2)
        return Float4::Load(col.B + x) * r.B + Float4::Load(col.C + x) * r.C + r.D;
    else
        return Float4::Load(col.A + x) * r.A + r.D;
}

// The radial term of patterns 0 and 1 at X for a row's Y².
template <int Pattern>
[[gnu::always_inline]] inline Float4 Radial(Float4 X, Float4 yy, Float4 t) {
    const Float4 r2 = X * X + yy;
    if constexpr (Pattern == 0)
        return Float4(0.3f) * SimdMath::SinPoly(Float4(0.6f) * Float4::Sqrt(r2) - Float4(0.7f) * t);
    else
        return Float4(0.25f) * SimdMath::CosPoly(Float4::Sqrt(r2 + Float4(1.0f)) + Float4(0.5f) * t);
}

// m × amp × ½ + ½ clamped to 0..1, halfAmp being amp × ½: halving is exact, so m × halfAmp is
// (m × amp) × ½ (past the float range both clamp alike).
[[gnu::always_inline]] inline Float4 ClampedHeight(Float4 m, Float4 halfAmp) {
    const Float4 half(0.5f);
    return Float4::Clamp(m * halfAmp + half, Float4(0.0f), Float4(1.0f));
}

// One row segment's heights at one sample kind (centre or half step) of one row: m from the
// tables, plus the radial term interpolated between nodes for patterns 0 and 1.
template <int Pattern>
void SegmentHeights(const BumpMapSourceEffect::FrameConstants& k, const SampleSource& columns, const RowTerms& terms,
                    int s0, int count, int lead, float lift, float* out) {
    const RowTerms4 r(terms);
    const Float4 halfAmp(0.5f * k.Amplitude);
    // A copy the stores through out cannot alias, so the table pointers stay in registers.
    const SampleSource col = columns;
    if constexpr (Pattern == 0 || Pattern == 1) {
        // The radial term changes by a few 1e-4 of m per pixel, so it is evaluated at every
        // fourth sample column (nodes) and interpolated linearly between them: nodes[q] holds
        // it at segment sample 4q, and samples 4q … 4q + 3 take nodes q and q + 1.
        constexpr int kNodes = kSegment / 4 + 8;
        alignas(16) float nodes[kNodes], steps[kNodes];
        const Float4 t(k.Time), invW(k.InvW), sx(k.Sx), e(lift), frequency(k.Frequency);
        // The nodes' X by the column tables' sums: sample column s0 + 4q.
        const Core::Int4 step(0, 4, 8, 12);
        const int nodeCount = count / 4 + 1;
        int q = 0;
        for (; q < nodeCount; q += 4) {
            const Float4 u = Core::ToFloat(Core::Int4(s0 + 4 * q - lead) + step) * invW;
            const Float4 X = lead != 0 ? (u + e + sx) * frequency : (u + sx) * frequency;
            Radial<Pattern>(X, r.YY, t).Store(nodes + q);
        }
        Float4(0.0f).Store(nodes + q); // read by the last steps' unused lanes
        for (q = 0; q + 1 < nodeCount; q += 4) (Float4::Load(nodes + q + 1) - Float4::Load(nodes + q)).Store(steps + q);
        const Float4 ramp(0.0f, 0.25f, 0.5f, 0.75f);
        q = 0;
        for (int i = 0; i < count; ++q, i += 4) {
            const Float4 radial = Float4(nodes[q]) + Float4(steps[q]) * ramp;
            ClampedHeight(Separable<Pattern>(col, s0 + i, r) + radial, halfAmp).Store(out + i);
        }
    } else {
        for (int i = 0; i < count; i += 4) ClampedHeight(Separable<Pattern>(col, s0 + i, r), halfAmp).Store(out + i);
    }
}

void SegmentHeights(int pattern, const BumpMapSourceEffect::FrameConstants& k, const SampleSource& columns,
                    const RowTerms& terms, int s0, int count, int lead, float lift, float* out) {
    switch (pattern) {
    case 1: SegmentHeights<1>(k, columns, terms, s0, count, lead, lift, out); break;
    case 2: SegmentHeights<2>(k, columns, terms, s0, count, lead, lift, out); break;
    case 3: SegmentHeights<3>(k, columns, terms, s0, count, lead, lift, out); break;
    default: SegmentHeights<0>(k, columns, terms, s0, count, lead, lift, out); break;
    }
}

} // namespace

void BumpMapSourceEffect::ShadeRowsSimd(const FrameConstants& k, FrameBuffer& target, int y0, int y1) const {
    const int W = k.W;
    const int full = W & ~3;
    const Float4 zero(0.0f), one(1.0f), normalZ(kNormalZ);
    auto source = [&](int position) {
        return SampleSource{Column(kTermA, position, W), Column(kTermB, position, W), Column(kTermC, position, W),
                            Column(kTermD, position, W)};
    };
    const SampleSource centre = source(kCentre), halfStep = source(kHalf);
    // Across the row the slope spans the formula's 2e (half-step samples). Down the column,
    // where 2e is within half a row of two rows (1.69 rows at 16:9, 2.25 at 4:3), it spans the
    // neighbouring rows' centre samples, 2 / H apart, so every centre height serves three rows;
    // elsewhere each row samples v ± e itself.
    const bool sharedRows = std::fabs(2.0f * k.E * static_cast<float>(k.H) - 2.0f) <= 0.5f;
    const Float4 invTwoE(1.0f / (2.0f * k.E));
    const Float4 invTwoDown = sharedRows ? Float4(0.5f * static_cast<float>(k.H)) : invTwoE;
    const Float4 lx(k.Lx), ly(k.Ly), lzFlat(kNormalZ * k.Lz), vx(k.Vx), vy(k.Vy), vzFlat(kNormalZ * k.Vz);
    const Float4 specWeight(k.SpecWeight), diffuseK(k.Diffuse), ambient(k.Ambient);
    // Each channel's colour is linear in the height: its slope and value at 0, times 255.
    const float c = k.Colorize;
    const Float4 redPerHeight(c * (1.0f - k.ObjectR) * 255.0f), red0(k.ObjectR * 255.0f);
    const Float4 greenPerHeight(c * (0.5f - k.ObjectG) * 0.5f * 255.0f), green0(k.ObjectG * 255.0f);
    const Float4 bluePerHeight(-0.3f * c * 255.0f), blue0(k.ObjectB * 255.0f);
    // Bytes b0..b3 g0..g3 r0..r3 a0..a3 to b g r a per pixel.
    const __m128i alpha = _mm_set1_epi32(255), interleave = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    // A column segment down the band: the centre heights of rows y − 1, y and y + 1 in a ring
    // (or of row y and its samples at v ∓ e), the half-step heights of row y (hL(x) = half[x],
    // hR(x) = half[x + 3]).
    alignas(16) float ring[3][kSegment], lights[kSegment], shines[kSegment], powers[kSegment], hL[kSegment + 4];
    // A whole specular power is raised by squaring a segment at a time, so the squarings of
    // neighbouring pixels overlap instead of forming one chain per four pixels.
    const bool squarings = SquaringPower(k.SpecPower);
    const int powerBits = squarings ? static_cast<int>(k.SpecPower) : 0;
    // Other powers through log2 and 2^x polynomials (a few 1e-7 relative) instead of four
    // calls of pow per four pixels; NaN and huge powers keep pow.
    const bool fastPower = !squarings && std::fabs(k.SpecPower) <= 1e4f;
    const float* const hR = hL + kHalfLead;
    // Bands go down in chunks of rows whose terms are made once for all segments.
    RowTerms mid[kRowChunk + 2], up[kRowChunk], down[kRowChunk];
    auto terms = [&k](float v) { return MakeRowTerms(k.Pattern, (v + k.Sy) * k.Frequency, k.Time); };
    for (int c0 = y0; c0 < y1; c0 += kRowChunk) {
    const int c1 = std::min(y1, c0 + kRowChunk);
    for (int y = c0 - 1; y <= c1; ++y) mid[y - c0 + 1] = terms(static_cast<float>(y) * k.InvH);
    if (!sharedRows)
        for (int y = c0; y < c1; ++y) {
            const float v = static_cast<float>(y) * k.InvH;
            up[y - c0] = terms(v - k.E);
            down[y - c0] = terms(v + k.E);
        }
    for (int s0 = 0; s0 < full; s0 += kSegment) {
        const int n = std::min(kSegment, full - s0);
        const int halfCount = (n + kHalfLead + 3) & ~3;
        if (sharedRows) {
            SegmentHeights(k.Pattern, k, centre, mid[0], s0, n, 0, 0.0f, ring[(c0 + 2) % 3]);
            SegmentHeights(k.Pattern, k, centre, mid[1], s0, n, 0, 0.0f, ring[c0 % 3]);
        }
        for (int y = c0; y < c1; ++y) {
            const float *hU = ring[0], *h0 = ring[1];
            float* hD = ring[2];
            if (sharedRows) {
                hU = ring[(y + 2) % 3];
                h0 = ring[y % 3];
                hD = ring[(y + 1) % 3];
                SegmentHeights(k.Pattern, k, centre, mid[y - c0 + 2], s0, n, 0, 0.0f, hD);
            } else {
                SegmentHeights(k.Pattern, k, centre, mid[y - c0 + 1], s0, n, 0, 0.0f, ring[1]);
                SegmentHeights(k.Pattern, k, centre, up[y - c0], s0, n, 0, 0.0f, ring[0]);
                SegmentHeights(k.Pattern, k, centre, down[y - c0], s0, n, 0, 0.0f, ring[2]);
            }
            SegmentHeights(k.Pattern, k, halfStep, mid[y - c0 + 1], s0, halfCount, kHalfLead, k.E, hL);
            for (int i = 0; i < n; i += 4) {
                const Float4 nx = (Float4::Load(hL + i) - Float4::Load(hR + i)) * invTwoE;
                const Float4 ny = (Float4::Load(hU + i) - Float4::Load(hD + i)) * invTwoDown;
                // The dot products of the unit normal as those of (nx, ny, flatness) over its
                // length. The length is at least the relief's flatness, so the scalar kernel's
                // length test only fails for NaN slopes, which shade NaN either way.
                const Float4 inv = one / Float4::Sqrt(nx * nx + ny * ny + Float4(kNormalZSquared));
                const Float4 diffuse = Float4::Clamp((nx * lx + ny * ly + lzFlat) * inv, zero, one);
                const Float4 spec = Float4::Clamp((nx * vx + ny * vy + vzFlat) * inv, zero, one);
                if (squarings) {
                    spec.Store(shines + i);
                    (diffuse * diffuseK + ambient).Store(lights + i);
                } else {
                    const Float4 power = fastPower ? SimdMath::PowFast(spec, Float4(k.SpecPower)) : SimdMath::PowUniform(spec, k.SpecPower);
                    (power * specWeight + (diffuse * diffuseK + ambient)).Store(lights + i);
                }
            }
            const float* const raised = squarings ? PowerBySquaring(shines, powers, n, powerBits) : nullptr;
            uint32_t* const row = target.Row(y) + s0;
            for (int i = 0; i < n; i += 4) {
                const Float4 light =
                    squarings ? Float4::Load(raised + i) * specWeight + Float4::Load(lights + i) : Float4::Load(lights + i);
                const Float4 h = Float4::Load(h0 + i);
                const Float4 red = (h * redPerHeight + red0) * light;
                const Float4 green = (h * greenPerHeight + green0) * light;
                const Float4 blue = (h * bluePerHeight + blue0) * light;
                // cvttps gives INT_MIN for NaN and far-out lanes, exactly like the scalar truncation;
                // the signed then unsigned saturating packs clamp to 0..255 as the scalar clamp does.
                const __m128i blueGreen = _mm_packs_epi32(Core::TruncateToInt(blue).v, Core::TruncateToInt(green).v);
                const __m128i redAlpha = _mm_packs_epi32(Core::TruncateToInt(red).v, alpha);
                const __m128i packed = _mm_shuffle_epi8(_mm_packus_epi16(blueGreen, redAlpha), interleave);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), packed);
            }
        }
    }
    }
    for (int y = y0; y < y1; ++y) ShadeRowScalar(k, target.Row(y), y, full, W);
}

void BumpMapSourceEffect::Render(const EffectContext& context, FrameBuffer& target) {
    const BumpMapParams& p = context.ParamsOrDefault<BumpMapParams>();
    if (target.Width <= 0 || target.Height <= 0) return;
    const FrameConstants k = MakeConstants(p, context.Time, context.State.FlashIntensity, target.Width, target.Height);
    const bool simd = UseSimd.load(std::memory_order_relaxed);
    if (simd) BuildColumnTables(k);
    struct Job {
        const BumpMapSourceEffect* self;
        const FrameConstants& k;
        FrameBuffer& target;
        bool simd;
    } job{this, k, target, simd};
    Rendering::ParallelRender::RowRanges(k.H, [&job](int y0, int y1) {
        if (job.simd) job.self->ShadeRowsSimd(job.k, job.target, y0, y1);
        else
            for (int y = y0; y < y1; ++y) ShadeRowScalar(job.k, job.target.Row(y), y, 0, job.k.W);
    });
}

} // namespace Orvanti::Effects::Sources
