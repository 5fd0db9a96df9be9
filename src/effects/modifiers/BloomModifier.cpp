#include "effects/modifiers/BloomModifier.h"

#include <smmintrin.h>

#include <algorithm>
#include <cmath>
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
    if (UseSimd && radius <= kMaxFusedRadius && w <= kMaxFusedWidth) {
        // Box sum × strength / box area in one multiply; an infinite strength is capped at 255
        // per channel (0 where the box is black) as on the exact path.
        const double area = static_cast<double>(2 * radius + 1) * static_cast<double>(2 * radius + 1);
        const float scale = static_cast<float>(static_cast<double>(p.Strength) / area);
        ParallelRender::RowRanges(h, [&](int y0, int y1) {
            FusedRows(source, destination, y0, y1, radius, threshold, scale);
        });
        return;
    }
    EnsurePlanes(static_cast<size_t>(w) * static_cast<size_t>(h));
    const float k = 1.0f / static_cast<float>(2 * radius + 1);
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

// One row's bright pass spread out to channel fields, four pixels at a time: the luma from
// one multiply-add of the fields (blue × 29 + green × 150, red × 77 + 0) and a pairwise add.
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
        _mm_store_si128(reinterpret_cast<__m128i*>(out + x), _mm_andnot_si128(_mm_unpacklo_epi32(dark, dark), f01));
        _mm_store_si128(reinterpret_cast<__m128i*>(out + x + 2),
                        _mm_andnot_si128(_mm_unpackhi_epi32(dark, dark), f23));
    }
    for (; x < w; ++x) out[x] = BloomSpread(BloomModifier::BrightPixel(row[x], threshold));
}

// Horizontal box sums of a row of column sums. `column` has room for `radius` + 1 replicated
// words at each end. Every field sum stays below 2^16 and never goes negative, so whole words
// add and subtract without carries between fields (a word of differences may borrow, but
// sums modulo 2^64 land on the same word). The differences are taken two at a time first, so
// the running sum is one add per pixel.
void BloomBoxRow(uint64_t* column, uint64_t* out, int w, int radius) {
    for (int i = 1; i <= radius; ++i) column[-i] = column[0];
    for (int i = 0; i <= radius; ++i) column[w + i] = column[w - 1];
    const uint64_t* in = column + radius;        // enters the box at x
    const uint64_t* leaving = column - radius - 1;  // leaves it at x
    int x = 1;
    for (; x + 2 <= w; x += 2)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_sub_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(leaving + x))));
    for (; x < w; ++x) out[x] = in[x] - leaving[x];
    uint64_t sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += column[i];
    out[0] = sum;
    for (x = 1; x < w; ++x) out[x] = sum += out[x];
}

// box += in − out field by field (16-bit lanes wrap, the result is in range).
void BloomSlide(uint64_t* box, const uint64_t* in, const uint64_t* out, int w) {
    int x = 0;
    for (; x + 2 <= w; x += 2) {
        const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(box + x));
        const __m128i d = _mm_sub_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(in + x)),
                                        _mm_load_si128(reinterpret_cast<const __m128i*>(out + x)));
        _mm_store_si128(reinterpret_cast<__m128i*>(box + x), _mm_add_epi16(b, d));
    }
    for (; x < w; ++x) box[x] = box[x] + in[x] - out[x];
}

// A scale below 1 as a 16-bit multiplier with 16 significant bits: trunc(sum × scale) is
// then (sum × multiplier) >> (16 + shift), off from the float product by under 2^-16 of it.
struct BloomGain {
    bool Fixed = false;
    int Multiplier = 0;
    int Shift = 0;
};

BloomGain BloomFixedGain(float scale) {
    BloomGain g;
    if (!(scale > 0.0f && scale < 1.0f)) return g;
    double m = static_cast<double>(scale) * 65536.0;
    int shift = 0;
    while (m < 32768.0 && shift < 30) {
        m *= 2.0;
        ++shift;
    }
    g.Multiplier = std::min(65535, static_cast<int>(std::nearbyint(m)));
    g.Shift = shift;
    g.Fixed = true;
    return g;
}

// Each pixel plus trunc(box sum × scale) per channel, saturating; alpha kept.
void BloomCompositeRow(const uint32_t* in, const uint64_t* box, uint32_t* out, int w, float scale) {
    const __m128i none = _mm_setzero_si128();
    const BloomGain fixed = BloomFixedGain(scale);
    int x = 0;
    if (fixed.Fixed) {
        const __m128i multiplier = _mm_set1_epi16(static_cast<short>(fixed.Multiplier));
        const __m128i shift = _mm_cvtsi32_si128(fixed.Shift), limit = _mm_set1_epi16(255);
        const auto gain = [&](__m128i fields) {
            return _mm_min_epu16(_mm_srl_epi16(_mm_mulhi_epu16(fields, multiplier), shift), limit);
        };
        for (; x + 4 <= w; x += 4) {
            const __m128i g01 = gain(_mm_load_si128(reinterpret_cast<const __m128i*>(box + x)));
            const __m128i g23 = gain(_mm_load_si128(reinterpret_cast<const __m128i*>(box + x + 2)));
            const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
            const __m128i s01 = _mm_add_epi16(_mm_cvtepu8_epi16(px), g01);
            const __m128i s23 = _mm_add_epi16(_mm_unpackhi_epi8(px, none), g23);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(s01, s23));
        }
        for (; x < w; ++x) {
            const auto channel = [&](int shiftOut) {
                const uint64_t sum = (box[x] >> shiftOut) & 0xFFFFu;
                const int g = static_cast<int>(std::min<uint64_t>(255, (sum * static_cast<uint64_t>(fixed.Multiplier)) >>
                                                                           (16 + fixed.Shift)));
                return static_cast<uint32_t>(std::min(255, g + static_cast<int>((in[x] >> shiftOut / 2) & 0xFFu)));
            };
            out[x] = (in[x] & 0xFF000000u) | channel(32) << 16 | channel(16) << 8 | channel(0);
        }
        return;
    }
    const Float4 sv(scale), zero(0.0f), f255(255.0f);
    const auto gain = [&](__m128i fields) {
        return Core::TruncateToInt(Float4::Min(Float4::Max(Core::ToFloat(Int4(fields)) * sv, zero), f255)).v;
    };
    for (; x + 4 <= w; x += 4) {
        const __m128i b01 = _mm_load_si128(reinterpret_cast<const __m128i*>(box + x));
        const __m128i b23 = _mm_load_si128(reinterpret_cast<const __m128i*>(box + x + 2));
        const __m128i g01 = _mm_packs_epi32(gain(_mm_unpacklo_epi16(b01, none)), gain(_mm_unpackhi_epi16(b01, none)));
        const __m128i g23 = _mm_packs_epi32(gain(_mm_unpacklo_epi16(b23, none)), gain(_mm_unpackhi_epi16(b23, none)));
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
        const __m128i s01 = _mm_add_epi16(_mm_cvtepu8_epi16(px), g01);
        const __m128i s23 = _mm_add_epi16(_mm_unpackhi_epi8(px, none), g23);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(s01, s23));
    }
    for (; x < w; ++x) {
        const auto field = [&](int shift) { return static_cast<float>((box[x] >> shift) & 0xFFFFu); };
        out[x] = BloomModifier::Composite(in[x], field(32), field(16), field(0), scale);
    }
}

} // namespace

// The bright rows y0 − r … y1 + r pass through a ring of 2r + 2 rows; the column sums slide
// down the band and each output row takes its box along them. Whole-number sums make a band
// independent of the rows above it.
void BloomModifier::FusedRows(const FrameBuffer& source, FrameBuffer& destination, int y0, int y1, int radius,
                              int threshold, float scale) {
    const int w = source.Width, h = source.Height;
    const int slots = 2 * radius + 2;
    alignas(16) uint64_t ring[2 * kMaxFusedRadius + 2][kMaxFusedWidth];
    alignas(16) uint64_t columnRoom[kMaxFusedWidth + 2 * kMaxFusedRadius + 2];
    alignas(16) uint64_t box[kMaxFusedWidth];
    uint64_t* column = columnRoom + 2 * ((radius + 1) / 2);  // 16-byte aligned, `radius` words of room
    const int first = y0 - radius;  // the row in slot 0
    const auto slot = [&](int i) { return ring[(i - first) % slots]; };
    const auto bright = [&](int i) { BloomSpreadRow(source.Row(std::clamp(i, 0, h - 1)), slot(i), w, threshold); };
    std::fill(column, column + w, uint64_t{0});
    for (int i = first; i <= y0 + radius; ++i) {
        bright(i);
        const uint64_t* row = slot(i);
        for (int x = 0; x < w; ++x) column[x] += row[x];
    }
    for (int y = y0; y < y1; ++y) {
        BloomBoxRow(column, box, w, radius);
        BloomCompositeRow(source.Row(y), box, destination.Row(y), w, scale);
        if (y + 1 == y1) break;
        bright(y + radius + 1);
        BloomSlide(column, slot(y + radius + 1), slot(y - radius), w);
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
