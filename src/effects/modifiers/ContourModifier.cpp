/*
 * Draws the contour of a layer by moving each pixel's channels from the source towards a Sobel
 * edge magnitude times the edge colour, by the amount, while keeping alpha. Apply turns the
 * settings into EdgeConstants and picks one of three routes. The first is a fixed-point route on
 * 16-bit luma, used when the edge colours lie within 0..1 and UseSimdKernels is set. The second is
 * a float route that keeps three luma rows per band on the stack. For widths over kMaxFusedWidth,
 * one parallel pass fills the luma_ plane and a second pass finds the edges. Every route clamps
 * neighbours at the borders and handles interior columns several at a time, with scalar pixels at
 * the ends.
 */
#include "effects/modifiers/ContourModifier.h"

#include <smmintrin.h>

#include <algorithm>
#include <cmath>

#include "core/Float4.h"
#include "core/Numeric.h"
#include "rendering/ParallelRender.h"
#include "rendering/SimdSwitch.h"

namespace Orvanti::Effects::Modifiers {

using Core::Float4;
using Core::Int4;
using Core::Effects::Params::ContourParams;
using Rendering::FrameBuffer;
using Rendering::ParallelRender;

namespace {
// At or below this amount, Apply copies the source unchanged.
constexpr float kMinAmount = 0.0005f;
}

void ContourModifier::Apply(const Rendering::EffectContext& context, const FrameBuffer& source,
                            FrameBuffer& destination) {
    const auto& p = context.ParamsOrDefault<ContourParams>();
    const int w = source.Width, h = source.Height;
    // A NaN amount counts as nothing to do.
    if (!(p.Amount > kMinAmount) || w <= 0 || h <= 0) {
        destination.CopyFrom(source);
        return;
    }
    EdgeConstants c;
    // Capping at 1 keeps each channel between its source value and the edge target.
    c.Amount = std::min(p.Amount, 1.0f);
    c.Boost = p.Boost > 0.0f ? p.Boost : 0.0f;  // negative and NaN: no edges
    c.ColorR = p.ColorR;
    c.ColorG = p.ColorG;
    c.ColorB = p.ColorB;
    // fourLane holds only when every edge colour lies within 0..1, so e × colour × 255 stays
    // within a byte; a NaN colour fails both tests.
    auto inByte = [](float v) { return v >= 0.0f && v <= 1.0f; };
    const bool fourLane = inByte(p.ColorR) && inByte(p.ColorG) && inByte(p.ColorB);
    // The fixed-point route needs fourLane, a width that fits its int16 ring and the SIMD switch;
    // otherwise the float routes run.
    if (w <= kMaxFusedWidth && fourLane && Rendering::UseSimdKernels.load(std::memory_order_relaxed)) {
        ParallelRender::RowRanges(h, [&](int y0, int y1) { FusedRowsFixed(source, destination, y0, y1, c); });
        return;
    }
    // With fourLane false, every pixel goes through MixPixel, whose Lerp8 clamps.
    if (w <= kMaxFusedWidth) {
        ParallelRender::RowRanges(h, [&](int y0, int y1) { FusedRows(source, destination, y0, y1, c, fourLane); });
        return;
    }
    // luma_ only grows: a smaller layer reuses the front of a larger plane, and the zero fill runs
    // only on growth. The size_t product keeps w × h from overflowing int.
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (luma_.size() < count) luma_.assign(count, 0.0f);
    float* luma = luma_.data();
    ParallelRender::RowRanges(h, [&](int y0, int y1) { LumaRows(source, luma, y0, y1); });
    // The edge pass reads luma rows of its neighbours: it starts after the luma pass.
    ParallelRender::RowRanges(h, [&](int y0, int y1) { EdgeRows(source, luma, destination, y0, y1, c, fourLane); });
}

// Each band keeps its own ring, so bands share no luma and each recomputes the rows bordering it.
void ContourModifier::FusedRows(const FrameBuffer& source, FrameBuffer& destination, int y0, int y1,
                                const EdgeConstants& c, bool fourLane) {
    const int w = source.Width, h = source.Height;
    // Rows y − 1, y and y + 1 live in slots (row mod 3); computing y + 1 frees y − 2.
    alignas(16) float ring[3][kMaxFusedWidth];
    // y0 = 5 gives 3, so the first step computes rows 4, 5 and 6 into slots 1, 2 and 0. y0 = 0
    // gives −1, because row 0 is its own upper neighbour.
    int computed = std::max(y0 - 1, 0) - 1; // last luma row in the ring
    for (int y = y0; y < y1; ++y) {
        const int ym = std::max(y - 1, 0), yp = std::min(y + 1, h - 1);
        // At the bottom, yp is clamped to h − 1, so the last row computes nothing new.
        while (computed < yp) {
            ++computed;
            LumaRow(source.Row(computed), ring[computed % 3], w);
        }
        EdgeRow(ring[ym % 3], ring[y % 3], ring[yp % 3], source.Row(y), destination.Row(y), w, c, fourLane);
    }
}

// Bits 16–23 are red, 8–15 green and 0–7 blue; alpha is ignored. For w = 10, the vector loop takes
// eight columns and the scalar tail takes two.
void ContourModifier::LumaRow(const uint32_t* in, float* out, int w) {
    const int w4 = w - w % 4;
    const Float4 wr(0.299f), wg(0.587f), wb(0.114f), f255(255.0f);
    const Int4 byteMask(0xFF);
    for (int x = 0; x < w4; x += 4) {
        const Int4 px(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x)));
        const Float4 r = Core::ToFloat(px.ShiftRightLogical(16) & byteMask);
        const Float4 g = Core::ToFloat(px.ShiftRightLogical(8) & byteMask);
        const Float4 b = Core::ToFloat(px & byteMask);
        ((wr * r + wg * g + wb * b) / f255).Store(out + x);
    }
    for (int x = w4; x < w; ++x) {
        const uint32_t px = in[x];
        out[x] = (0.299f * static_cast<float>((px >> 16) & 0xFFu) + 0.587f * static_cast<float>((px >> 8) & 0xFFu) +
                  0.114f * static_cast<float>(px & 0xFFu)) /
                 255.0f;
    }
}

void ContourModifier::LumaRows(const FrameBuffer& source, float* luma, int y0, int y1) {
    const int w = source.Width;
    // Plane row y starts at y × w.
    for (int y = y0; y < y1; ++y) LumaRow(source.Row(y), luma + static_cast<size_t>(y) * static_cast<size_t>(w), w);
}

void ContourModifier::EdgeRows(const FrameBuffer& source, const float* luma, FrameBuffer& destination, int y0,
                               int y1, const EdgeConstants& c, bool fourLane) {
    const int w = source.Width, h = source.Height;
    for (int y = y0; y < y1; ++y) {
        // Clamping the rows above the top and below the bottom matches FusedRows, so both routes
        // read the same neighbours.
        const float* up = luma + static_cast<size_t>(std::max(y - 1, 0)) * static_cast<size_t>(w);
        const float* mid = luma + static_cast<size_t>(y) * static_cast<size_t>(w);
        const float* down = luma + static_cast<size_t>(std::min(y + 1, h - 1)) * static_cast<size_t>(w);
        EdgeRow(up, mid, down, source.Row(y), destination.Row(y), w, c, fourLane);
    }
}

void ContourModifier::EdgeRow(const float* up, const float* mid, const float* down, const uint32_t* in, uint32_t* out,
                              int w, const EdgeConstants& c, bool fourLane) {
    const Float4 two(2.0f), one(1.0f), f255(255.0f), boost(c.Boost), amount(c.Amount);
    const Float4 colorR(c.ColorR), colorG(c.ColorG), colorB(c.ColorB);
    const Int4 byteMask(0xFF), alphaMask(static_cast<int32_t>(0xFF000000u));

    // gx weights the right column 1, 2, 1 against the left, and gy does the same for the lower row
    // against the upper. A black-to-white step across x gives gx = 4, so boost 0.25 already
    // saturates e at 1.
    auto scalarPixel = [&](int x) {
        const int xm = std::max(x - 1, 0), xp = std::min(x + 1, w - 1);
        const float gx = (2.0f * mid[xp] + up[xp] + down[xp]) - (2.0f * mid[xm] + up[xm] + down[xm]);
        const float gy = (down[xm] + 2.0f * down[x] + down[xp]) - (up[xm] + 2.0f * up[x] + up[xp]);
        out[x] = MixPixel(in[x], std::min(1.0f, std::sqrt(gx * gx + gy * gy) * c.Boost), c);
    };

    // Interior columns 1 .. w − 2 need no clamping; four at a time when allowed.
    int x = 0;
    // Column 0 goes first so the vector loop starts at 1; w ≤ 2 has no interior.
    if (fourLane && w > 2) {
        scalarPixel(0);
        // x + 4 ≤ w − 1 keeps the read at x + 4 inside the row. For w = 10, the groups are 1–4 and
        // 5–8, and column 9 is left to the scalar loop.
        for (x = 1; x + 4 <= w - 1; x += 4) {
            auto at = [](const float* row, int i) { return Float4::Load(row + i); };
            const Float4 gx = (two * at(mid, x + 1) + at(up, x + 1) + at(down, x + 1)) -
                              (two * at(mid, x - 1) + at(up, x - 1) + at(down, x - 1));
            const Float4 gy = (at(down, x - 1) + two * at(down, x) + at(down, x + 1)) -
                              (at(up, x - 1) + two * at(up, x) + at(up, x + 1));
            const Float4 e = Float4::Min(Float4::Sqrt(gx * gx + gy * gy) * boost, one);
            const Int4 px(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x)));
            // Targets and channels are bytes here, so Lerp8's clamp never bites.
            auto lerp = [&](Int4 channel, Float4 colour) {
                // With amount 0.4, channel 200, e 0.5 and colour 1: target = trunc(127.5) = 127,
                // then trunc(−73 × 0.4 + 200) = trunc(170.8) = 170.
                const Int4 target = Core::TruncateToInt(e * colour * f255);
                return Core::TruncateToInt(Core::ToFloat(target - channel) * amount + Core::ToFloat(channel));
            };
            const Int4 r = lerp(px.ShiftRightLogical(16) & byteMask, colorR);
            const Int4 g = lerp(px.ShiftRightLogical(8) & byteMask, colorG);
            const Int4 b = lerp(px & byteMask, colorB);
            // A mix between two bytes with amount in (0, 1] stays within 0..255, so the shifted
            // channels cannot spill into each other.
            const Int4 packed = (px & alphaMask) | r.ShiftLeft(16) | g.ShiftLeft(8) | b;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), packed.v);
        }
    }
    // Finishes the right border and leftover columns, or every column when the vector loop did not
    // run.
    for (; x < w; ++x) scalarPixel(x);
}

namespace {

constexpr int kLumaWhite = 4080;  // fixed-point luma of white: 16 steps per byte level
constexpr int kContourShift = 10; // weights below sum to 2^14; 2^14 × 255 >> 10 = 4080

// Rec. 601 luma in 1/16 byte levels, four pixels: weights 1868, 9617, 4899 on blue, green,
// red (0.114, 0.587, 0.299 × 2^14), rounded.
inline __m128i ContourLumaFour(__m128i px) {
    // The weight order follows the bytes B, G, R, A of a little-endian pixel.
    const __m128i weights = _mm_setr_epi16(1868, 9617, 4899, 0, 1868, 9617, 4899, 0);
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF), zero = _mm_setzero_si128();
    const __m128i p = _mm_and_si128(px, colour);
    // cvtepu8 widens pixels 0–1 and unpackhi widens pixels 2–3. madd gives B·1868 + G·9617 and
    // R·4899 for each pixel, and hadd adds each pair, leaving one sum per pixel in order.
    const __m128i sums = _mm_hadd_epi32(_mm_madd_epi16(_mm_cvtepu8_epi16(p), weights),
                                        _mm_madd_epi16(_mm_unpackhi_epi8(p, zero), weights));
    // Adding 2^9 rounds: white gives (255 × 16384 + 512) >> 10 = 4080.
    return _mm_srai_epi32(_mm_add_epi32(sums, _mm_set1_epi32(1 << (kContourShift - 1))), kContourShift);
}

// The scalar twin of ContourLumaFour, with the same rounding, for the tail columns.
inline int16_t ContourLuma(uint32_t px) {
    return static_cast<int16_t>((1868 * static_cast<int>(px & 0xFFu) + 9617 * static_cast<int>((px >> 8) & 0xFFu) +
                                 4899 * static_cast<int>((px >> 16) & 0xFFu) + (1 << (kContourShift - 1))) >>
                                kContourShift);
}

void ContourLumaRow(const uint32_t* in, int16_t* out, int w) {
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        const __m128i a = ContourLumaFour(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x)));
        const __m128i b = ContourLumaFour(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x + 4)));
        // The aligned store relies on each ring row starting on a 16-byte boundary, with x
        // stepping by eight int16. packs_epi32 never saturates because luma stays within 0..4080.
        _mm_store_si128(reinterpret_cast<__m128i*>(out + x), _mm_packs_epi32(a, b));
    }
    for (; x < w; ++x) out[x] = ContourLuma(in[x]);
}

// Four pixels moved towards edge × colour as EdgeRow's four-pixel form does.
struct ContourMix {
    Float4 ColorR, ColorG, ColorB, Amount;
    // Broadcasts the colours and amount once per row call instead of once per group.
    explicit ContourMix(const ContourModifier::EdgeConstants& c)
        : ColorR(c.ColorR), ColorG(c.ColorG), ColorB(c.ColorB), Amount(c.Amount) {}
};

// Only valid with byte-sized targets; Apply reaches this only when fourLane holds.
[[gnu::always_inline]] inline void ContourMixFour(const uint32_t* in, uint32_t* out, Float4 e, const ContourMix& m) {
    const Int4 byteMask(0xFF), alphaMask(static_cast<int32_t>(0xFF000000u));
    const Int4 px(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)));
    const Float4 f255(255.0f);
    const auto lerp = [&](Int4 channel, Float4 colour) {
        const Int4 target = Core::TruncateToInt(e * colour * f255);
        return Core::TruncateToInt(Core::ToFloat(target - channel) * m.Amount + Core::ToFloat(channel));
    };
    const Int4 r = lerp(px.ShiftRightLogical(16) & byteMask, m.ColorR);
    const Int4 g = lerp(px.ShiftRightLogical(8) & byteMask, m.ColorG);
    const Int4 b = lerp(px & byteMask, m.ColorB);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), ((px & alphaMask) | r.ShiftLeft(16) | g.ShiftLeft(8) | b).v);
}

} // namespace

// Same ring scheme as FusedRows but with int16 luma, which takes 24 KiB of stack per band against
// 48 KiB for floats.
void ContourModifier::FusedRowsFixed(const FrameBuffer& source, FrameBuffer& destination, int y0, int y1,
                                     const EdgeConstants& c) {
    const int w = source.Width, h = source.Height;
    alignas(16) int16_t ring[3][kMaxFusedWidth];
    int computed = std::max(y0 - 1, 0) - 1; // last luma row in the ring
    for (int y = y0; y < y1; ++y) {
        const int ym = std::max(y - 1, 0), yp = std::min(y + 1, h - 1);
        while (computed < yp) {
            ++computed;
            ContourLumaRow(source.Row(computed), ring[computed % 3], w);
        }
        EdgeRowFixed(ring[ym % 3], ring[y % 3], ring[yp % 3], source.Row(y), destination.Row(y), w, c);
    }
}

void ContourModifier::EdgeRowFixed(const int16_t* up, const int16_t* mid, const int16_t* down, const uint32_t* in,
                                   uint32_t* out, int w, const EdgeConstants& c) {
    // e = |gradient| × boost with the gradient in luma units: the 1/4080 goes into the boost.
    const float boostPerStep = c.Boost / static_cast<float>(kLumaWhite);
    // A black-to-white step gives gx = 4 × 4080 = 16320, which times boost / 4080 makes 4 × boost,
    // as in the float route.
    const Float4 one(1.0f), boost(boostPerStep);
    const ContourMix mix(c);

    auto scalarPixel = [&](int x) {
        const int xm = std::max(x - 1, 0), xp = std::min(x + 1, w - 1);
        const int gx = (2 * mid[xp] + up[xp] + down[xp]) - (2 * mid[xm] + up[xm] + down[xm]);
        const int gy = (down[xm] + 2 * down[x] + down[xp]) - (up[xm] + 2 * up[x] + up[xp]);
        // gx² + gy² is at most 2 × 16320² ≈ 5.3e8, which fits in int.
        out[x] = MixPixel(in[x], std::min(1.0f, std::sqrt(static_cast<float>(gx * gx + gy * gy)) * boostPerStep), c);
    };
    // Interior columns 1 .. w − 2, eight at a time: 16-bit sums (|g| ≤ 4 × 4080), squared
    // and added pairwise in 32 bits.
    int x = 0;
    if (w > 2) {
        scalarPixel(0);
        // x + 8 ≤ w − 1 keeps the read at x + 8 inside the row.
        for (x = 1; x + 8 <= w - 1; x += 8) {
            auto at = [](const int16_t* row, int i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)); };
            auto column = [&](int i) {
                const __m128i m = at(mid, i);
                return _mm_add_epi16(_mm_add_epi16(m, m), _mm_add_epi16(at(up, i), at(down, i)));
            };
            auto across = [&](const int16_t* row) {
                const __m128i centre = at(row, x);
                return _mm_add_epi16(_mm_add_epi16(centre, centre), _mm_add_epi16(at(row, x - 1), at(row, x + 1)));
            };
            // column(i) is the vertical 1, 2, 1 sum at column i and across(row) is the horizontal
            // 1, 2, 1 sum around x, matching scalarPixel.
            const __m128i gx = _mm_sub_epi16(column(x + 1), column(x - 1));
            const __m128i gy = _mm_sub_epi16(across(down), across(up));
            auto edge = [&](__m128i pairs) {
                const Float4 squared = Core::ToFloat(Int4(_mm_madd_epi16(pairs, pairs)));
                return Float4::Min(Float4::Sqrt(squared) * boost, one);
            };
            // Interleaving gx with gy lets madd add each pixel's squares; unpacklo feeds pixels
            // x..x+3 and unpackhi feeds x+4..x+7.
            ContourMixFour(in + x, out + x, edge(_mm_unpacklo_epi16(gx, gy)), mix);
            ContourMixFour(in + x + 4, out + x + 4, edge(_mm_unpackhi_epi16(gx, gy)), mix);
        }
    }
    // The right border and leftover columns, or all columns when w ≤ 2.
    for (; x < w; ++x) scalarPixel(x);
}

} // namespace Orvanti::Effects::Modifiers
