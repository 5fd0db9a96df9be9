#include "effects/modifiers/BloomModifier.h"

#include <smmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/Float4.h"
#include "core/Numeric.h"
#include "rendering/ParallelRender.h"

namespace Orvanti::Effects::Modifiers {

using Core::Float4;
using Core::Int4;
using Core::Effects::Params::BloomParams;
using Rendering::FrameBuffer;
using Rendering::ParallelRender;

namespace {

constexpr float kMinStrength = 0.001f;
// Columns summed together in the vertical pass: their running sums live on the stack and
// each step down reads one contiguous stretch of every plane row.
constexpr int kColumnBlock = 256;

} // namespace

void BloomModifier::EnsurePlanes(size_t count) {
    if (planeR_.size() >= count) return;
    planeR_.assign(count, 0.0f);
    planeG_.assign(count, 0.0f);
    planeB_.assign(count, 0.0f);
    bright_.assign(count, 0u);
}

void BloomModifier::Apply(const Rendering::EffectContext& context, const FrameBuffer& source,
                          FrameBuffer& destination) {
    const auto& p = context.ParamsOrDefault<BloomParams>();
    const int w = source.Width, h = source.Height;
    // NaN strength counts as nothing to add.
    if (!(p.Strength > kMinStrength) || p.Radius <= 0 || w <= 0 || h <= 0) {
        destination.CopyFrom(source);
        return;
    }
    const float thresholdClamped = std::min(std::max(p.Threshold, 0.0f), 1.0f);  // NaN stays NaN and converts to 0
    const int threshold = Core::Num::ToInt(thresholdClamped * 255.0f);
    const int radius = std::min(p.Radius, std::max(w, h));
    const float k = 1.0f / static_cast<float>(2 * radius + 1);
    if (UseSimd && radius <= kMaxFusedRadius) {
        // Bands of columns (inline below 64, as a column pass is), cut where the destination's
        // cache lines start (on every row when a row is a whole number of lines) so that no two
        // workers write one line; as many as strips of at most kStripWidth need, and a multiple
        // of the processors.
        constexpr int kLine = 16;  // pixels per 64-byte line
        const auto address = reinterpret_cast<uintptr_t>(destination.Data());
        const int phase = static_cast<int>((64u - address % 64u) % 64u / 4u) % kLine;
        const auto snap = [&](int x) {
            return x <= 0 ? 0 : std::min(w, phase + kLine * ((x - phase + kLine - 1) / kLine));
        };
        const int processors = ParallelRender::ProcessorCount();
        const int bands = ((w + kStripWidth - 1) / kStripWidth + processors - 1) / processors * processors;
        ParallelRender::Bands(w, [&](int c0, int c1) {
            const int b0 = snap(c0), b1 = snap(c1);
            const int count = (b1 - b0 + kStripWidth - 1) / kStripWidth;
            for (int i = 0; i < count; ++i) {
                const int x0 = snap(b0 + (b1 - b0) * i / count), x1 = snap(b0 + (b1 - b0) * (i + 1) / count);
                if (x0 < x1) StripColumns(source, destination, x0, x1, radius, threshold, k, p.Strength);
            }
        }, bands);
        return;
    }
    EnsurePlanes(static_cast<size_t>(w) * static_cast<size_t>(h));
    HorizontalPass(source, radius, threshold, k);
    VerticalPass(source, destination, radius, k, p.Strength);
}

namespace {

// BrightPixel of a whole row, four pixels at a time (the same integer luma and test).
void BrightRow(const uint32_t* row, uint32_t* out, int w, int threshold) {
    const Int4 byteMask(0xFF), limit(threshold), rw(77), gw(150), bw(29);
    int x = 0;
    for (; x + 4 <= w; x += 4) {
        const Int4 px(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)));
        const Int4 luma = (rw * (px.ShiftRightLogical(16) & byteMask) + gw * (px.ShiftRightLogical(8) & byteMask) +
                           bw * (px & byteMask)).ShiftRightArithmetic(8);
        const __m128i dark = _mm_cmpgt_epi32(limit.v, luma.v); // luma below the threshold
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_andnot_si128(dark, px.v));
    }
    for (; x < w; ++x) out[x] = BloomModifier::BrightPixel(row[x], threshold);
}

inline Int4 Column(const uint32_t* const* rows, int x) {
    return _mm_setr_epi32(static_cast<int>(rows[0][x]), static_cast<int>(rows[1][x]), static_cast<int>(rows[2][x]),
                          static_cast<int>(rows[3][x]));
}

inline void StoreLanes(Float4 v, float* const* rows, int x) {
    const auto put = [](float* at, int bits) { std::memcpy(at, &bits, sizeof(float)); };
    _mm_store_ss(rows[0] + x, v.v);
    put(rows[1] + x, _mm_extract_ps(v.v, 1));
    put(rows[2] + x, _mm_extract_ps(v.v, 2));
    put(rows[3] + x, _mm_extract_ps(v.v, 3));
}

// A pixel's blue, green and red in the low three 16-bit fields of a word (alpha field 0).
inline uint64_t BloomSpread(uint32_t pixel) {
    return static_cast<uint64_t>(pixel & 0xFFu) | static_cast<uint64_t>((pixel >> 8) & 0xFFu) << 16 |
           static_cast<uint64_t>((pixel >> 16) & 0xFFu) << 32;
}

// The bright pass of `w` pixels spread out to channel fields, four pixels at a time: the luma
// from one multiply-add of the fields (blue × 29 + green × 150, red × 77 + 0) and a pairwise add.
void BloomSpreadRow(const uint32_t* row, uint64_t* out, int w, int threshold) {
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF), weights = _mm_setr_epi16(29, 150, 77, 0, 29, 150, 77, 0);
    const __m128i limit = _mm_set1_epi32(threshold), zero = _mm_setzero_si128();
    int x = 0;
    for (; x + 4 <= w; x += 4) {
        const __m128i px = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)), colour);
        const __m128i f01 = _mm_cvtepu8_epi16(px), f23 = _mm_unpackhi_epi8(px, zero);
        const __m128i luma = _mm_srai_epi32(
            _mm_hadd_epi32(_mm_madd_epi16(f01, weights), _mm_madd_epi16(f23, weights)), 8);
        const __m128i dark = _mm_cmpgt_epi32(limit, luma);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_andnot_si128(_mm_unpacklo_epi32(dark, dark), f01));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 2),
                         _mm_andnot_si128(_mm_unpackhi_epi32(dark, dark), f23));
    }
    for (; x < w; ++x) out[x] = BloomSpread(BloomModifier::BrightPixel(row[x], threshold));
}

// Box sums along a row of spread words: out[j] = Σ padded[j + i] for i = −r … r, j < n, where
// `padded` is readable from −r to n + r − 1. Every field sum stays below 2^16 and never goes
// negative, so whole words add and subtract without carries between fields (a word of
// differences may borrow, but sums modulo 2^64 land on the same word). The differences are
// taken two at a time first, so the running sum is one add per pixel.
void BloomBoxRow(const uint64_t* padded, uint64_t* out, int n, int radius) {
    const uint64_t* in = padded + radius;          // enters the box at j
    const uint64_t* leaving = padded - radius - 1;  // leaves it at j
    int j = 1;
    for (; j + 2 <= n; j += 2)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j),
                         _mm_sub_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + j)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(leaving + j))));
    for (; j < n; ++j) out[j] = in[j] - leaving[j];
    uint64_t sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += padded[i];
    out[0] = sum;
    for (j = 1; j < n; ++j) out[j] = sum += out[j];
}

// Four box-sum words as red, green and blue planes of whole numbers times k (in float, as
// the plane entries of the two-pass form are made).
inline void BloomSpreadToPlanes(const uint64_t* box, Float4 k, float* r, float* g, float* b) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(box));      // b0 g0 r0 0 b1 g1 r1 0
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(box + 2));  // b2 g2 r2 0 b3 g3 r3 0
    const __m128i t0 = _mm_unpacklo_epi16(lo, hi);  // b0 b2 g0 g2 r0 r2 0 0
    const __m128i t1 = _mm_unpackhi_epi16(lo, hi);  // b1 b3 g1 g3 r1 r3 0 0
    const __m128i bg = _mm_unpacklo_epi16(t0, t1);  // b0 b1 b2 b3 g0 g1 g2 g3
    const __m128i r0 = _mm_unpackhi_epi16(t0, t1);  // r0 r1 r2 r3 0 0 0 0
    (Core::ToFloat(Int4(_mm_cvtepu16_epi32(r0))) * k).Store(r);
    (Core::ToFloat(Int4(_mm_unpackhi_epi16(bg, _mm_setzero_si128()))) * k).Store(g);
    (Core::ToFloat(Int4(_mm_cvtepu16_epi32(bg))) * k).Store(b);
}

// Four pixels plus trunc(blur × k × strength) per channel, in Composite's steps: the gain is
// clamped to 0..255 before it is truncated (NaN gives 0) and added with byte saturation.
inline __m128i BloomCompositeFour(__m128i px, Float4 r, Float4 g, Float4 b, Float4 k, Float4 strength) {
    const Int4 gr = Core::ColorKit::ByteTruncated(r * k * strength);
    const Int4 gg = Core::ColorKit::ByteTruncated(g * k * strength);
    const Int4 gb = Core::ColorKit::ByteTruncated(b * k * strength);
    return _mm_adds_epu8(px, (gr.ShiftLeft(16) | gg.ShiftLeft(8) | gb).v);
}

} // namespace

// Columns x0 … x1 − 1 from top to bottom: each row entering the box is bright-passed, box-summed
// along the row in whole numbers and turned into plane entries (sum × k) held in a ring of
// 2r + 2 rows; the column sums then run down in float exactly as the two-pass form's vertical
// pass does, so the bytes are the same. The column sums carry from row 0 down, which is why
// the strips are cut across columns and not into row bands.
void BloomModifier::StripColumns(const FrameBuffer& source, FrameBuffer& destination, int x0, int x1, int radius,
                                 int threshold, float k, float strength) {
    const int w = source.Width, h = source.Height, n = x1 - x0;
    const int groups = (n + 3) / 4, width = groups * 4;  // the last group's spare lanes are computed, not stored
    const int slots = 2 * radius + 2;
    alignas(16) float ring[2 * kMaxFusedRadius + 2][3][kStripWidth];
    alignas(16) float sums[3][kStripWidth];
    alignas(16) uint64_t paddedRoom[kStripWidth + 2 * kMaxFusedRadius + 4];
    alignas(16) uint64_t box[kStripWidth];
    uint64_t* const padded = paddedRoom + radius;  // padded[j] is column x0 + j, held to the picture
    const Float4 kv(k), sv(strength);

    // Plane entries of row y in its ring slot.
    const auto enter = [&](int y) {
        const int lo = std::max(x0 - radius, 0), hi = std::min(x0 + width + radius, w);
        BloomSpreadRow(source.Row(y) + lo, padded + (lo - x0), hi - lo, threshold);
        for (int j = -radius; j < lo - x0; ++j) padded[j] = padded[lo - x0];
        for (int j = hi - x0; j < width + radius; ++j) padded[j] = padded[hi - x0 - 1];
        BloomBoxRow(padded, box, width, radius);
        float(*planes)[kStripWidth] = ring[y % slots];
        for (int j = 0; j < width; j += 4) BloomSpreadToPlanes(box + j, kv, planes[0] + j, planes[1] + j, planes[2] + j);
    };

    const int first = std::min(radius, h - 1);
    for (int y = 0; y <= first; ++y) enter(y);
    std::fill(&sums[0][0], &sums[0][0] + 3 * kStripWidth, 0.0f);
    // Rows −r … r in order, as the one-column pass adds them.
    for (int i = -radius; i <= radius; ++i) {
        const float(*planes)[kStripWidth] = ring[std::clamp(i, 0, h - 1) % slots];
        for (int c = 0; c < 3; ++c)
            for (int j = 0; j < width; j += 4)
                (Float4::Load(sums[c] + j) + Float4::Load(planes[c] + j)).Store(sums[c] + j);
    }
    const int whole = n & ~3;
    constexpr int kAhead = 6;
    for (int y = 0; y < h; ++y) {
        const int adding = std::min(y + radius + 1, h - 1), leaving = std::max(y - radius, 0);
        if (y + radius + 1 <= h - 1) enter(y + radius + 1);  // its slot held the row that left last step
        const float(*in)[kStripWidth] = ring[adding % slots];
        const float(*out)[kStripWidth] = ring[leaving % slots];
        const uint32_t* src = source.Row(y) + x0;
        uint32_t* dst = destination.Row(y) + x0;
        // A strip's rows lie a frame row apart, a stride the hardware does not fetch ahead on
        // (about a tenth off the pooled time, measured): the rows entering and written a few steps on.
        if (y + kAhead < h) {
            for (int j = 0; j < n; j += 16) __builtin_prefetch(dst + kAhead * w + j, 1);
            if (y + radius + 1 + kAhead < h) {
                const uint32_t* ahead = source.Row(y + radius + 1 + kAhead);
                for (int x = std::max(x0 - radius, 0); x < std::min(x0 + n + radius, w); x += 16)
                    __builtin_prefetch(ahead + x, 0);
            }
        }
        const auto group = [&](int j, auto composite) {
            const Float4 r = Float4::Load(sums[0] + j), g = Float4::Load(sums[1] + j), b = Float4::Load(sums[2] + j);
            composite(r, g, b);
            (r + (Float4::Load(in[0] + j) - Float4::Load(out[0] + j))).Store(sums[0] + j);
            (g + (Float4::Load(in[1] + j) - Float4::Load(out[1] + j))).Store(sums[1] + j);
            (b + (Float4::Load(in[2] + j) - Float4::Load(out[2] + j))).Store(sums[2] + j);
        };
        for (int j = 0; j < whole; j += 4)
            group(j, [&](Float4 r, Float4 g, Float4 b) {
                const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + j), BloomCompositeFour(px, r, g, b, kv, sv));
            });
        if (whole < n)  // the strip's last one to three columns, through a copy
            group(whole, [&](Float4 r, Float4 g, Float4 b) {
                alignas(16) uint32_t lanes[4] = {};
                const size_t bytes = static_cast<size_t>(n - whole) * sizeof(uint32_t);
                std::memcpy(lanes, src + whole, bytes);
                const __m128i px = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes));
                _mm_store_si128(reinterpret_cast<__m128i*>(lanes), BloomCompositeFour(px, r, g, b, kv, sv));
                std::memcpy(dst + whole, lanes, bytes);
            });
    }
}

// Four rows at once, one per lane: the running sums are whole numbers, kept in integers here
// and in floats by the one-row pass (exact either way below 2^24), so the planes are equal.
void BloomModifier::HorizontalFourRows(const FrameBuffer& source, int y, int radius, int threshold, float k) {
    const int w = source.Width;
    const uint32_t* bright[4];
    float *outR[4], *outG[4], *outB[4];
    for (int l = 0; l < 4; ++l) {
        const size_t base = static_cast<size_t>(y + l) * static_cast<size_t>(w);
        BrightRow(source.Row(y + l), bright_.data() + base, w, threshold);
        bright[l] = bright_.data() + base;
        outR[l] = planeR_.data() + base;
        outG[l] = planeG_.data() + base;
        outB[l] = planeB_.data() + base;
    }
    const Int4 byteMask(0xFF);
    const Float4 kv(k);
    Int4 sr(0), sg(0), sb(0);
    for (int i = -radius; i <= radius; ++i) {
        const Int4 c = Column(bright, std::clamp(i, 0, w - 1));
        sr = sr + (c.ShiftRightLogical(16) & byteMask);
        sg = sg + (c.ShiftRightLogical(8) & byteMask);
        sb = sb + (c & byteMask);
    }
    for (int x = 0; x < w; ++x) {
        StoreLanes(Core::ToFloat(sr) * kv, outR, x);
        StoreLanes(Core::ToFloat(sg) * kv, outG, x);
        StoreLanes(Core::ToFloat(sb) * kv, outB, x);
        const Int4 in = Column(bright, std::min(x + radius + 1, w - 1));
        const Int4 out = Column(bright, std::max(x - radius, 0));
        sr = sr + (in.ShiftRightLogical(16) & byteMask) - (out.ShiftRightLogical(16) & byteMask);
        sg = sg + (in.ShiftRightLogical(8) & byteMask) - (out.ShiftRightLogical(8) & byteMask);
        sb = sb + (in & byteMask) - (out & byteMask);
    }
}

void BloomModifier::HorizontalPass(const FrameBuffer& source, int radius, int threshold, float k) {
    const int w = source.Width;
    const bool simd = UseSimd;
    ParallelRender::RowRanges(source.Height, [&](int y0, int y1) {
        int y = y0;
        if (simd)
            for (; y + 4 <= y1; y += 4) HorizontalFourRows(source, y, radius, threshold, k);
        for (; y < y1; ++y) {
            const uint32_t* row = source.Row(y);
            const size_t base = static_cast<size_t>(y) * static_cast<size_t>(w);
            float* outR = planeR_.data() + base;
            float* outG = planeG_.data() + base;
            float* outB = planeB_.data() + base;
            float sr = 0.0f, sg = 0.0f, sb = 0.0f;
            for (int i = -radius; i <= radius; ++i) {
                const BloomRgb c = Bright(row[std::clamp(i, 0, w - 1)], threshold);
                sr += c.R;
                sg += c.G;
                sb += c.B;
            }
            for (int x = 0; x < w; ++x) {
                outR[x] = sr * k;
                outG[x] = sg * k;
                outB[x] = sb * k;
                // Channel differences of whole numbers: exact in integers, as in float.
                const uint32_t in = BrightPixel(row[std::min(x + radius + 1, w - 1)], threshold);
                const uint32_t out = BrightPixel(row[std::max(x - radius, 0)], threshold);
                sr += static_cast<float>(static_cast<int>((in >> 16) & 0xFFu) - static_cast<int>((out >> 16) & 0xFFu));
                sg += static_cast<float>(static_cast<int>((in >> 8) & 0xFFu) - static_cast<int>((out >> 8) & 0xFFu));
                sb += static_cast<float>(static_cast<int>(in & 0xFFu) - static_cast<int>(out & 0xFFu));
            }
        }
    });
}

void BloomModifier::VerticalPass(const FrameBuffer& source, FrameBuffer& destination, int radius, float k,
                                 float strength) {
    const int w = source.Width, h = source.Height;
    const size_t stride = static_cast<size_t>(w);
    const bool simd = UseSimd;
    const float* planeR = planeR_.data();
    const float* planeG = planeG_.data();
    const float* planeB = planeB_.data();

    ParallelRender::RowRanges(w, [&](int c0, int c1) {
        alignas(16) float sumR[kColumnBlock], sumG[kColumnBlock], sumB[kColumnBlock];
        const Float4 kv(k), sv(strength), zero(0.0f), f255(255.0f);
        const Int4 byteMask(0xFF), i255(255), alphaMask(static_cast<int32_t>(0xFF000000u));

        for (int b0 = c0; b0 < c1; b0 += kColumnBlock) {
            const int n = std::min(kColumnBlock, c1 - b0);
            const int n4 = simd ? n - n % 4 : 0;
            std::fill(sumR, sumR + n, 0.0f);
            std::fill(sumG, sumG + n, 0.0f);
            std::fill(sumB, sumB + n, 0.0f);
            // Each column adds the rows -r..r in the same order as the one-column pass would.
            for (int i = -radius; i <= radius; ++i) {
                const size_t at = static_cast<size_t>(std::clamp(i, 0, h - 1)) * stride + static_cast<size_t>(b0);
                for (int j = 0; j < n; ++j) {
                    sumR[j] += planeR[at + j];
                    sumG[j] += planeG[at + j];
                    sumB[j] += planeB[at + j];
                }
            }
            for (int y = 0; y < h; ++y) {
                const size_t rowAt = static_cast<size_t>(y) * stride + static_cast<size_t>(b0);
                const size_t addAt = static_cast<size_t>(std::min(y + radius + 1, h - 1)) * stride + static_cast<size_t>(b0);
                const size_t subAt = static_cast<size_t>(std::max(y - radius, 0)) * stride + static_cast<size_t>(b0);
                const uint32_t* in = source.Data() + rowAt;
                uint32_t* out = destination.Data() + rowAt;

                for (int j = 0; j < n4; j += 4) {
                    Float4 r = Float4::Load(sumR + j), g = Float4::Load(sumG + j), b = Float4::Load(sumB + j);
                    // Same steps as Composite, four pixels at once.
                    const Int4 px(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + j)));
                    auto add = [&](Float4 blur, Int4 channel) {
                        const Float4 v = Float4::Min(Float4::Max(blur * kv * sv, zero), f255);
                        return Int4::Min(Core::TruncateToInt(v) + channel, i255);
                    };
                    const Int4 outR = add(r, px.ShiftRightLogical(16) & byteMask);
                    const Int4 outG = add(g, px.ShiftRightLogical(8) & byteMask);
                    const Int4 outB = add(b, px & byteMask);
                    const Int4 packed = (px & alphaMask) | outR.ShiftLeft(16) | outG.ShiftLeft(8) | outB;
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), packed.v);

                    r += Float4::Load(planeR + addAt + j) - Float4::Load(planeR + subAt + j);
                    g += Float4::Load(planeG + addAt + j) - Float4::Load(planeG + subAt + j);
                    b += Float4::Load(planeB + addAt + j) - Float4::Load(planeB + subAt + j);
                    r.Store(sumR + j);
                    g.Store(sumG + j);
                    b.Store(sumB + j);
                }
                for (int j = n4; j < n; ++j) {
                    out[j] = Composite(in[j], sumR[j] * k, sumG[j] * k, sumB[j] * k, strength);
                    sumR[j] += planeR[addAt + j] - planeR[subAt + j];
                    sumG[j] += planeG[addAt + j] - planeG[subAt + j];
                    sumB[j] += planeB[addAt + j] - planeB[subAt + j];
                }
            }
        }
    });
}

} // namespace Orvanti::Effects::Modifiers
