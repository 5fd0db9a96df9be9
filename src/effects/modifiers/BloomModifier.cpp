#include "effects/modifiers/BloomModifier.h"

#include <smmintrin.h>

#include <algorithm>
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
    EnsurePlanes(static_cast<size_t>(w) * static_cast<size_t>(h));
    const float thresholdClamped = std::min(std::max(p.Threshold, 0.0f), 1.0f);  // NaN stays NaN and converts to 0
    const int threshold = Core::Num::ToInt(thresholdClamped * 255.0f);
    const int radius = std::min(p.Radius, std::max(w, h));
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

} // namespace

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
