// The integer bilinear read shared by the feedback and warp modifiers: a fractional
// position split into a whole cell and weights out of 256, edge indices folded by the
// caller's rule, four pixels mixed per channel. Positions that are NaN or beyond the
// 32-bit range still give a cell (saturated, NaN → 0) and weights that sum to 256.
#pragma once

#include <smmintrin.h>

#include <climits>
#include <cmath>
#include <cstdint>

#include "core/Float4.h"
#include "core/Numeric.h"

namespace Orvanti::Effects::Modifiers::Bilinear {

struct Axis {
    int64_t Cell;    // floor of the position
    uint32_t Weight; // fraction × 256, 0..256
};

// Below this magnitude floor and truncation fit int32 and need none of ToInt's guards.
constexpr float kPlainRange = 1073741824.0f; // 2^30

inline Axis Split(float position) {
    if (std::fabs(position) < kPlainRange) { // NaN fails the test and takes the guarded path
        const float cell = std::floor(position);
        return {static_cast<int32_t>(cell), static_cast<uint32_t>(static_cast<int32_t>((position - cell) * 256.0f))};
    }
    const float cell = std::floor(position);
    // Just below a whole number the fraction can round to 1.0f: weight 256 is still a valid split.
    const int32_t weight = Core::Num::ToInt((position - cell) * 256.0f);
    return {Core::Num::FloorToInt(position), static_cast<uint32_t>(weight < 0 ? 0 : (weight > 256 ? 256 : weight))};
}

// Split of four positions on each axis with Split's steps per lane (the same cells and
// weights); a group with any lane beyond 2^30 or NaN takes the scalar Split lane by lane.
inline void SplitFour(Core::Float4 x, Core::Float4 y, Axis* ax, Axis* ay) {
    using Core::Float4;
    const Float4 range(kPlainRange);
    if (_mm_movemask_ps(((Float4::Abs(x) < range) & (Float4::Abs(y) < range)).v) == 0xF) {
        const Float4 cellX = Float4::Floor(x), cellY = Float4::Floor(y);
        alignas(16) int32_t cx[4], cy[4], wx[4], wy[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(cx), Core::TruncateToInt(cellX).v);
        _mm_store_si128(reinterpret_cast<__m128i*>(cy), Core::TruncateToInt(cellY).v);
        _mm_store_si128(reinterpret_cast<__m128i*>(wx), Core::TruncateToInt((x - cellX) * Float4(256.0f)).v);
        _mm_store_si128(reinterpret_cast<__m128i*>(wy), Core::TruncateToInt((y - cellY) * Float4(256.0f)).v);
        for (int l = 0; l < 4; ++l) {
            ax[l] = {cx[l], static_cast<uint32_t>(wx[l])};
            ay[l] = {cy[l], static_cast<uint32_t>(wy[l])};
        }
        return;
    }
    alignas(16) float px[4], py[4];
    x.Store(px);
    y.Store(py);
    for (int l = 0; l < 4; ++l) ax[l] = Split(px[l]), ay[l] = Split(py[l]);
}

// Remainder with the sign of the divisor: any index into 0..n−1 (n ≥ 1).
inline int WrapIndex(int64_t i, int n) {
    const int64_t r = i % n;
    return static_cast<int>(r < 0 ? r + n : r);
}

inline int ClampIndex(int64_t i, int n) { return static_cast<int>(i < 0 ? 0 : (i >= n ? n - 1 : i)); }

inline int MirrorIndex(int64_t i, int n) {
    const int64_t m = 2 * static_cast<int64_t>(n);
    int64_t r = i % m;
    if (r < 0) r += m;
    return static_cast<int>(r < n ? r : m - r - 1);
}

// Interior cells (0 ≤ i < n − 1) need no folding in any mode; the caller folds the rest.
inline bool Interior(int64_t i, int n) { return static_cast<uint64_t>(i) < static_cast<uint64_t>(n - 1); }

// (wy0 × (wx0 × c00 + wx1 × c10) + wy1 × (wx0 × c01 + wx1 × c11)) >> 16 for each channel.
inline uint32_t Mix(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t wx0, uint32_t wx1, uint32_t wy0,
                    uint32_t wy1) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t top = wx0 * ((c00 >> shift) & 0xFF) + wx1 * ((c10 >> shift) & 0xFF);
        const uint32_t bottom = wx0 * ((c01 >> shift) & 0xFF) + wx1 * ((c11 >> shift) & 0xFF);
        out |= ((wy0 * top + wy1 * bottom) >> 16) << shift;
    }
    return out;
}

// Mix on SSE4.1 from the byte pairs (c00, c10) of each channel in the low half and
// (c01, c11) in the high half: the same integer products and sums (none overflows 31
// bits), one channel per 32-bit lane, so the result is identical.
inline uint32_t MixPairs(__m128i pairs, uint32_t wx0, uint32_t wx1, uint32_t wy0, uint32_t wy1) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i wx = _mm_set1_epi32(static_cast<int>(wx0 | (wx1 << 16)));
    const __m128i top = _mm_madd_epi16(_mm_unpacklo_epi8(pairs, zero), wx);
    const __m128i bottom = _mm_madd_epi16(_mm_unpackhi_epi8(pairs, zero), wx);
    const __m128i sum = _mm_add_epi32(_mm_mullo_epi32(top, _mm_set1_epi32(static_cast<int>(wy0))),
                                      _mm_mullo_epi32(bottom, _mm_set1_epi32(static_cast<int>(wy1))));
    const __m128i channels = _mm_packus_epi32(_mm_srli_epi32(sum, 16), zero);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(channels, zero)));
}

inline uint32_t MixSimd(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t wx0, uint32_t wx1,
                        uint32_t wy0, uint32_t wy1) {
    const __m128i pairs = _mm_unpacklo_epi8(_mm_setr_epi32(static_cast<int>(c00), static_cast<int>(c01), 0, 0),
                                            _mm_setr_epi32(static_cast<int>(c10), static_cast<int>(c11), 0, 0));
    return MixPairs(pairs, wx0, wx1, wy0, wy1);
}

// MixSimd of an interior cell: the pixels at x and x + 1 of two rows, two loads instead of four.
inline uint32_t MixAdjacent(const uint32_t* row0, const uint32_t* row1, int x, uint32_t wx0, uint32_t wx1,
                            uint32_t wy0, uint32_t wy1) {
    const __m128i quad = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row0 + x)),
                                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row1 + x)));
    // c00 c10 c01 c11 → (c00, c10) per channel, then (c01, c11).
    const __m128i pairs = _mm_shuffle_epi8(quad, _mm_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15));
    return MixPairs(pairs, wx0, wx1, wy0, wy1);
}

// MixAdjacent of four positions whose cells all lie inside the frame (row-major `pixels`,
// w × h): the cells, weights and indices for the four at once, then the same integer mix per
// pixel, so the bytes are MixAdjacent's, returned packed in `out` (lane l = position l).
// False, with `out` untouched, when any lane is beyond 2^30, NaN or on a border cell; the
// caller then splits and folds lane by lane.
inline bool MixFourInteriorPacked(const uint32_t* pixels, int w, int h, Core::Float4 x, Core::Float4 y, __m128i& out) {
    using Core::Float4;
    using Core::Int4;
    const Float4 range(kPlainRange);
    if (_mm_movemask_ps(((Float4::Abs(x) < range) & (Float4::Abs(y) < range)).v) != 0xF) return false;
    const Float4 cellX = Float4::Floor(x), cellY = Float4::Floor(y);
    const Int4 cx = Core::TruncateToInt(cellX), cy = Core::TruncateToInt(cellY);
    // 0 ≤ cell < n − 1 per lane as one unsigned compare (sign bits flipped).
    const Int4 flip(INT32_MIN);
    const __m128i inX = _mm_cmpgt_epi32((Int4(w - 1) + flip).v, (cx + flip).v);
    const __m128i inY = _mm_cmpgt_epi32((Int4(h - 1) + flip).v, (cy + flip).v);
    if (_mm_movemask_ps(_mm_castsi128_ps(_mm_and_si128(inX, inY))) != 0xF) return false;
    const Int4 wx = Core::TruncateToInt((x - cellX) * Float4(256.0f));
    const Int4 wy = Core::TruncateToInt((y - cellY) * Float4(256.0f));
    alignas(16) int32_t index[4], wxPair[4], wy0[4], wy1[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(index), (cy * Int4(w) + cx).v);
    _mm_store_si128(reinterpret_cast<__m128i*>(wxPair), ((Int4(256) - wx) | wx.ShiftLeft(16)).v);
    _mm_store_si128(reinterpret_cast<__m128i*>(wy0), (Int4(256) - wy).v);
    _mm_store_si128(reinterpret_cast<__m128i*>(wy1), wy.v);
    const __m128i order = _mm_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
    const __m128i zero = _mm_setzero_si128();
    // One pixel's four channels (0..255), one per 32-bit lane.
    const auto channels = [&](int l) {
        const uint32_t* p0 = pixels + index[l];
        const __m128i quad = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p0)),
                                                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p0 + w)));
        const __m128i pairs = _mm_shuffle_epi8(quad, order);
        const __m128i weights = _mm_set1_epi32(wxPair[l]);
        const __m128i top = _mm_madd_epi16(_mm_unpacklo_epi8(pairs, zero), weights);
        const __m128i bottom = _mm_madd_epi16(_mm_unpackhi_epi8(pairs, zero), weights);
        const __m128i sum = _mm_add_epi32(_mm_mullo_epi32(top, _mm_set1_epi32(wy0[l])),
                                          _mm_mullo_epi32(bottom, _mm_set1_epi32(wy1[l])));
        return _mm_srli_epi32(sum, 16);
    };
    // Packed together instead of stored one by one: a caller reading the four back as one
    // vector would otherwise stall on four narrow stores.
    const __m128i low = _mm_packus_epi32(channels(0), channels(1));
    const __m128i high = _mm_packus_epi32(channels(2), channels(3));
    out = _mm_packus_epi16(low, high);
    return true;
}

// MixFourInteriorPacked stored to out[0..3].
inline bool MixFourInterior(const uint32_t* pixels, int w, int h, Core::Float4 x, Core::Float4 y, uint32_t* out) {
    __m128i four;
    if (!MixFourInteriorPacked(pixels, w, h, x, y, four)) return false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), four);
    return true;
}

// The approximate bilinear sum of four lanes, each lane's quad holding its cell's pixels in the
// order c00 c10 c01 c11, with weights from the low bytes of the 1/256-pixel positions fx, fy:
// the vertical weight rounded to 1/128 so that the vertical step runs on bytes (pmaddubsw,
// pixels biased to signed), then the horizontal step on 16-bit pairs.
[[gnu::always_inline]] inline __m128i MixQuadsApprox(__m128i q0, __m128i q1, __m128i q2, __m128i q3, __m128i fx,
                                                     __m128i fy) {
    const __m128i low8 = _mm_set1_epi32(255);
    const __m128i wx = _mm_and_si128(fx, low8);
    const __m128i wy7 = _mm_srli_epi32(_mm_add_epi32(_mm_and_si128(fy, low8), _mm_set1_epi32(1)), 1); // 0..128
    // Byte pair (128 − wy7, wy7) twice per lane; word pair (256 − wx, wx) once.
    const __m128i pairY = _mm_or_si128(_mm_sub_epi32(_mm_set1_epi32(128), wy7), _mm_slli_epi32(wy7, 8));
    const __m128i wyBytes = _mm_or_si128(pairY, _mm_slli_epi32(pairY, 16));
    const __m128i wxWords = _mm_or_si128(_mm_sub_epi32(_mm_set1_epi32(256), wx), _mm_slli_epi32(wx, 16));
    // c00 c10 c01 c11 → per channel (c00, c01), (c10, c11): vertical pairs, then the two columns.
    const __m128i order = _mm_setr_epi8(0, 8, 4, 12, 1, 9, 5, 13, 2, 10, 6, 14, 3, 11, 7, 15);
    const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
    // Σ wx · (Σ wy7 · (c − 128)) = Σ wx · Σ wy7 · c − 2^22, so the shift by 15 gives channel − 128.
    const auto channels = [&](__m128i quad, __m128i wyl, __m128i wxl) {
        const __m128i vertical = _mm_maddubs_epi16(wyl, _mm_xor_si128(_mm_shuffle_epi8(quad, order), bias));
        return _mm_srai_epi32(_mm_madd_epi16(vertical, wxl), 15);
    };
    const __m128i c0 = channels(q0, _mm_shuffle_epi32(wyBytes, 0x00), _mm_shuffle_epi32(wxWords, 0x00));
    const __m128i c1 = channels(q1, _mm_shuffle_epi32(wyBytes, 0x55), _mm_shuffle_epi32(wxWords, 0x55));
    const __m128i c2 = channels(q2, _mm_shuffle_epi32(wyBytes, 0xAA), _mm_shuffle_epi32(wxWords, 0xAA));
    const __m128i c3 = channels(q3, _mm_shuffle_epi32(wyBytes, 0xFF), _mm_shuffle_epi32(wxWords, 0xFF));
    return _mm_xor_si128(_mm_packs_epi16(_mm_packs_epi32(c0, c1), _mm_packs_epi32(c2, c3)), bias);
}

// An approximate MixFourInteriorPacked for positions given in 1/256 pixel (x256 = 256 · x):
// the cell and the horizontal weight are the exact ones (floor(x256) splits into cell and
// fraction with no rounding), the vertical weight is rounded to 1/128 so that the vertical step
// runs on bytes (pmaddubsw, pixels biased to signed), then the horizontal step on 16-bit pairs.
// Each channel is floor(Σ wy7 · Σ wx · c / 2^15): within 2 of MixAdjacent's, and 0 where all
// four pixels agree. False, with `out` untouched, when any lane is NaN, beyond 2^23 pixels or on
// a border cell.
[[gnu::always_inline]] inline bool MixFourInteriorFixedApprox(const uint32_t* pixels, int w, int h,
                                                               Core::Float4 x256, Core::Float4 y256, __m128i& out) {
    using Core::Float4;
    using Core::Int4;
    // NaN and positions beyond the int32 range convert to INT_MIN, whose cell fails the interior test.
    const __m128i fx = Core::TruncateToInt(Float4::Floor(x256)).v, fy = Core::TruncateToInt(Float4::Floor(y256)).v;
    const Int4 cx(_mm_srai_epi32(fx, 8)), cy(_mm_srai_epi32(fy, 8));
    const Int4 flip(INT32_MIN);
    const __m128i inX = _mm_cmpgt_epi32((Int4(w - 1) + flip).v, (cx + flip).v);
    const __m128i inY = _mm_cmpgt_epi32((Int4(h - 1) + flip).v, (cy + flip).v);
    if (_mm_movemask_ps(_mm_castsi128_ps(_mm_and_si128(inX, inY))) != 0xF) return false;
    alignas(16) int32_t index[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(index), (cy * Int4(w) + cx).v);
    const auto quad = [&](int l) {
        const uint32_t* p0 = pixels + index[l];
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p0)),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p0 + w)));
    };
    out = MixQuadsApprox(quad(0), quad(1), quad(2), quad(3), fx, fy);
    return true;
}

// Positions in fixed point: 16 fraction bits in a 32-bit lane (|position| < 2^15).
constexpr int kFixedShift = 16;

// The cell and weight of one fixed-point position, as Split gives them for the same value.
inline Axis SplitFixed(int32_t position) {
    return {position >> kFixedShift, static_cast<uint32_t>(position >> (kFixedShift - 8)) & 0xFFu};
}

// Mix of two interior cells in 16-bit lanes, pixel A in the low half and B in the high half:
// the same integers as Mix. Each row's sum c0 × wx0 + c1 × wx1 stays ≤ 255 × 256; the column
// sum (top × wy0 + bottom × wy1) >> 16 is taken as the high halves of both products plus the
// carry out of their low halves.
inline __m128i MixTwoInterior(const uint32_t* a, const uint32_t* b, int w, __m128i wx1, __m128i wy1) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(256);
    const __m128i top = _mm_unpacklo_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
    const __m128i bottom = _mm_unpacklo_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + w)),
                                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + w)));
    const __m128i wx0 = _mm_sub_epi16(full, wx1), wy0 = _mm_sub_epi16(full, wy1);
    // top = [A x, B x, A x+1, B x+1]: the left pixels widen from the low half, the right ones from the high.
    const auto row = [&](__m128i pair) {
        return _mm_add_epi16(_mm_mullo_epi16(_mm_cvtepu8_epi16(pair), wx0),
                             _mm_mullo_epi16(_mm_unpackhi_epi8(pair, zero), wx1));
    };
    const __m128i t = row(top), u = row(bottom);
    const __m128i high = _mm_add_epi16(_mm_mulhi_epu16(t, wy0), _mm_mulhi_epu16(u, wy1));
    const __m128i lowT = _mm_mullo_epi16(t, wy0);
    const __m128i lowSum = _mm_add_epi16(lowT, _mm_mullo_epi16(u, wy1));
    // All ones where the low halves did not carry (the wrapped sum is not below its first term).
    const __m128i noCarry = _mm_cmpeq_epi16(_mm_max_epu16(lowSum, lowT), lowSum);
    return _mm_add_epi16(_mm_add_epi16(high, _mm_set1_epi16(1)), noCarry);
}

// The same reads split for callers that step through runs of positions: the border test on
// its own, the mix of cells already known to lie inside, and the clamp rule's read of cells
// anywhere.

// True when the cells of all four fixed-point positions lie inside a w × h frame (0 ≤ cell < n − 1).
[[gnu::always_inline]] inline bool FourInteriorFixed(__m128i u, __m128i v, int w, int h) {
    const __m128i cx = _mm_srai_epi32(u, kFixedShift), cy = _mm_srai_epi32(v, kFixedShift);
    // One unsigned compare per lane (sign bits flipped).
    const __m128i flip = _mm_set1_epi32(INT32_MIN);
    const __m128i inX = _mm_cmpgt_epi32(_mm_set1_epi32((w - 1) ^ INT32_MIN), _mm_xor_si128(cx, flip));
    const __m128i inY = _mm_cmpgt_epi32(_mm_set1_epi32((h - 1) ^ INT32_MIN), _mm_xor_si128(cy, flip));
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_and_si128(inX, inY))) == 0xF;
}

// Mix of four cells (0 ≤ cell ≤ n − 2) with weights 0..256 in 32-bit lanes (row-major
// `pixels`, width w), the integers of Mix per lane, packed (lane l = cell l).
[[gnu::always_inline]] inline __m128i MixFourCells(const uint32_t* pixels, int w, __m128i cx, __m128i cy, __m128i wx,
                                                   __m128i wy) {
    alignas(16) int32_t index[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_add_epi32(_mm_mullo_epi32(cy, _mm_set1_epi32(w)), cx));
    // Lane l's weight repeated over the four channels of its pixel.
    const __m128i lanes01 = _mm_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5);
    const __m128i lanes23 = _mm_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13);
    const __m128i first = MixTwoInterior(pixels + index[0], pixels + index[1], w, _mm_shuffle_epi8(wx, lanes01),
                                         _mm_shuffle_epi8(wy, lanes01));
    const __m128i second = MixTwoInterior(pixels + index[2], pixels + index[3], w, _mm_shuffle_epi8(wx, lanes23),
                                          _mm_shuffle_epi8(wy, lanes23));
    return _mm_packus_epi16(first, second);
}

// Mix of four fixed-point positions that FourInteriorFixed accepts (row-major `pixels`, width
// w), with the cells and weights of SplitFixed and the integers of Mix, packed (lane l =
// position l).
[[gnu::always_inline]] inline __m128i MixFourFixed(const uint32_t* pixels, int w, __m128i u, __m128i v) {
    const __m128i byte = _mm_set1_epi32(0xFF);
    return MixFourCells(pixels, w, _mm_srai_epi32(u, kFixedShift), _mm_srai_epi32(v, kFixedShift),
                        _mm_and_si128(_mm_srli_epi32(u, kFixedShift - 8), byte),
                        _mm_and_si128(_mm_srli_epi32(v, kFixedShift - 8), byte));
}

// The clamp rule's read of four fixed-point positions anywhere (a w × h frame, w, h ≥ 2): a
// cell left of or above the frame becomes cell 0 with weight 0, one on or past the last
// pixel cell n − 2 with weight 256 — the same sums as both indices clamped to the edge pixel,
// so the bytes of Mix over ClampIndex(cell) and ClampIndex(cell + 1).
inline __m128i MixFourClampedFixed(const uint32_t* pixels, int w, int h, __m128i u, __m128i v) {
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi32(256), byte = _mm_set1_epi32(0xFF);
    const auto axis = [&](__m128i position, int n, __m128i& cell, __m128i& weight) {
        const __m128i raw = _mm_srai_epi32(position, kFixedShift), last = _mm_set1_epi32(n - 2);
        const __m128i before = _mm_cmpgt_epi32(zero, raw), after = _mm_cmpgt_epi32(raw, last);
        cell = _mm_min_epi32(_mm_max_epi32(raw, zero), last);
        const __m128i fraction = _mm_and_si128(_mm_srli_epi32(position, kFixedShift - 8), byte);
        weight = _mm_or_si128(_mm_and_si128(after, full), _mm_andnot_si128(_mm_or_si128(before, after), fraction));
    };
    __m128i cx, cy, wx, wy;
    axis(u, w, cx, wx);
    axis(v, h, cy, wy);
    return MixFourCells(pixels, w, cx, cy, wx, wy);
}

// Mix of four fixed-point positions whose cells all lie inside the frame (row-major `pixels`,
// w × h), with the cells and weights of SplitFixed and the integers of Mix, packed in `out`
// (lane l = position l). False, with `out` untouched, when any cell is on a border or outside.
inline bool MixFourInteriorFixed(const uint32_t* pixels, int w, int h, __m128i u, __m128i v, __m128i& out) {
    if (!FourInteriorFixed(u, v, w, h)) return false;
    out = MixFourFixed(pixels, w, u, v);
    return true;
}

// MixFourInteriorFixedApprox's sum for positions on or across the frame's border, both axes
// wrapped: cell c and c + 1 are read at their wrapped indices. For frames up to 2^22 on a side and
// 2^31 pixels; false, with `out` untouched, when a position is NaN or a whole frame or more outside.
[[gnu::always_inline]] inline bool MixFourWrappedFixedApprox(const uint32_t* pixels, int w, int h,
                                                              Core::Float4 x256, Core::Float4 y256, __m128i& out) {
    using Core::Float4;
    if (w < 1 || h < 1 || w > (1 << 22) || h > (1 << 22) || static_cast<int64_t>(w) * h > INT32_MAX) return false;
    const Float4 spanX(256.0f * static_cast<float>(w)), spanY(256.0f * static_cast<float>(h));
    if (_mm_movemask_ps(((Float4::Abs(x256) < spanX) & (Float4::Abs(y256) < spanY)).v) != 0xF) return false;
    const __m128i fx = Core::TruncateToInt(Float4::Floor(x256)).v, fy = Core::TruncateToInt(Float4::Floor(y256)).v;
    // Cells in [−n, n − 1]: one fold makes c, then c + 1 wraps from n to 0.
    const auto wrap = [](__m128i position, int n, __m128i& c0, __m128i& c1) {
        const __m128i size = _mm_set1_epi32(n), cell = _mm_srai_epi32(position, 8);
        c0 = _mm_add_epi32(cell, _mm_and_si128(_mm_cmpgt_epi32(_mm_setzero_si128(), cell), size));
        c1 = _mm_add_epi32(c0, _mm_set1_epi32(1));
        c1 = _mm_sub_epi32(c1, _mm_and_si128(_mm_cmpeq_epi32(c1, size), size));
    };
    __m128i x0, x1, y0, y1;
    wrap(fx, w, x0, x1);
    wrap(fy, h, y0, y1);
    const __m128i stride = _mm_set1_epi32(w);
    const __m128i row0 = _mm_mullo_epi32(y0, stride), row1 = _mm_mullo_epi32(y1, stride);
    alignas(16) int32_t i00[4], i10[4], i01[4], i11[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i00), _mm_add_epi32(row0, x0));
    _mm_store_si128(reinterpret_cast<__m128i*>(i10), _mm_add_epi32(row0, x1));
    _mm_store_si128(reinterpret_cast<__m128i*>(i01), _mm_add_epi32(row1, x0));
    _mm_store_si128(reinterpret_cast<__m128i*>(i11), _mm_add_epi32(row1, x1));
    const auto quad = [&](int l) {
        return _mm_setr_epi32(static_cast<int>(pixels[i00[l]]), static_cast<int>(pixels[i10[l]]),
                              static_cast<int>(pixels[i01[l]]), static_cast<int>(pixels[i11[l]]));
    };
    out = MixQuadsApprox(quad(0), quad(1), quad(2), quad(3), fx, fy);
    return true;
}

// MixQuadsApprox's sums with the weights negated instead of the pixels biased: the pixels
// are pmaddubsw's unsigned operand and the weights its signed one (−128..0 fit a byte where
// 128 does not), so no bias and no copy of the weights per read. Weights per lane, from the low
// byte of a 1/256-pixel position: the word pair −(256 − wx, wx), and the byte pair
// −(128 − wy7, wy7) twice; worked out once, they serve any number of reads.
[[gnu::always_inline]] inline __m128i ApproxWeightX(__m128i fx) {
    const __m128i wx = _mm_and_si128(fx, _mm_set1_epi32(255));
    const __m128i pair = _mm_or_si128(_mm_sub_epi32(_mm_set1_epi32(256), wx), _mm_slli_epi32(wx, 16));
    return _mm_sub_epi16(_mm_setzero_si128(), pair);
}
[[gnu::always_inline]] inline __m128i ApproxWeightY(__m128i fy) {
    const __m128i wy7 = _mm_srli_epi32(_mm_add_epi32(_mm_and_si128(fy, _mm_set1_epi32(255)), _mm_set1_epi32(1)), 1);
    const __m128i pair = _mm_or_si128(_mm_sub_epi32(_mm_set1_epi32(128), wy7), _mm_slli_epi32(wy7, 8));
    return _mm_sub_epi8(_mm_setzero_si128(), _mm_or_si128(pair, _mm_slli_epi32(pair, 16)));
}

// One cell's channels as MixQuadsApprox gives them (0..255), one per 32-bit lane: `quad` holds
// c00 c10 c01 c11, `wyBytes` and `wxWords` that cell's weights in every lane. The vertical
// sums −(wy0·c0 + wy1·c1) lie in −32640..0 (no saturation); the horizontal step's two negative
// factors give the same non-negative sum as MixQuadsApprox before its bias is taken off.
[[gnu::always_inline]] inline __m128i ApproxChannels(__m128i quad, __m128i wyBytes, __m128i wxWords) {
    const __m128i order = _mm_setr_epi8(0, 8, 4, 12, 1, 9, 5, 13, 2, 10, 6, 14, 3, 11, 7, 15);
    const __m128i vertical = _mm_maddubs_epi16(_mm_shuffle_epi8(quad, order), wyBytes);
    return _mm_srli_epi32(_mm_madd_epi16(vertical, wxWords), 15);
}

// The byte-lane read of four fixed-point positions that FourInteriorFixed accepts (row-major
// `pixels`, width w): the cells and horizontal weights of SplitFixed, the vertical weight
// rounded to 1/128, MixQuadsApprox's sums, so each channel is within 2 of MixFourFixed's and
// equal where the four pixels agree. Left as channels in 16-bit words, pixels 0 and 1 in `lo`,
// 2 and 3 in `hi`, for a caller that goes on in 16-bit lanes.
[[gnu::always_inline]] inline __m128i ApproxQuad(const uint32_t* p0, int w) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p0)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p0 + w)));
}

// Cell l's channels from its top-left pixel; `wy` per lane, or one pair for all (kOneRow).
template <int l, bool kOneRow>
[[gnu::always_inline]] inline __m128i ApproxLane(const uint32_t* const* cell, int w, __m128i wx, __m128i wy) {
    const __m128i wyLane = kOneRow ? wy : _mm_shuffle_epi32(wy, l * 0x55);
    return ApproxChannels(ApproxQuad(cell[l], w), wyLane, _mm_shuffle_epi32(wx, l * 0x55));
}

template <bool kOneRow>
[[gnu::always_inline]] inline void ApproxWordsOfCells(const uint32_t* const* cell, int w, __m128i wx, __m128i wy,
                                                      __m128i& lo, __m128i& hi) {
    lo = _mm_packs_epi32(ApproxLane<0, kOneRow>(cell, w, wx, wy), ApproxLane<1, kOneRow>(cell, w, wx, wy));
    hi = _mm_packs_epi32(ApproxLane<2, kOneRow>(cell, w, wx, wy), ApproxLane<3, kOneRow>(cell, w, wx, wy));
}

[[gnu::always_inline]] inline void MixFourFixedApproxWords(const uint32_t* pixels, int w, __m128i u, __m128i v,
                                                           __m128i& lo, __m128i& hi) {
    // Unsigned: inside the frame they are not negative, and widen to pointers for free.
    alignas(16) uint32_t index[4];
    const __m128i rows = _mm_mullo_epi32(_mm_srai_epi32(v, kFixedShift), _mm_set1_epi32(w));
    _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_add_epi32(rows, _mm_srai_epi32(u, kFixedShift)));
    const uint32_t* cell[4] = {pixels + index[0], pixels + index[1], pixels + index[2], pixels + index[3]};
    ApproxWordsOfCells<false>(cell, w, ApproxWeightX(_mm_srli_epi32(u, kFixedShift - 8)),
                              ApproxWeightY(_mm_srli_epi32(v, kFixedShift - 8)), lo, hi);
}

// The same for four positions on one row of cells (all with the same vertical position):
// `row` is that row's first pixel, `wy` = ApproxWeightY of the vertical position, both worked
// out once for any number of reads along the row.
[[gnu::always_inline]] inline void MixFourFixedApproxOnRow(const uint32_t* row, int w, __m128i u, __m128i wy,
                                                           __m128i& lo, __m128i& hi) {
    alignas(16) uint32_t column[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(column), _mm_srai_epi32(u, kFixedShift));
    const uint32_t* cell[4] = {row + column[0], row + column[1], row + column[2], row + column[3]};
    ApproxWordsOfCells<true>(cell, w, ApproxWeightX(_mm_srli_epi32(u, kFixedShift - 8)), wy, lo, hi);
}

// An approximate mix of four 16.16 fixed-point positions (cell = position >> 16, weight = the
// next 8 bits) whose cells FourInteriorFixed accepts, for frames narrower and lower than 2^15.
// The vertical step on bytes (pmaddubsw) with the weight rounded to 1/128 and negated, so that
// both weights fit signed bytes and the pixels need no bias; the horizontal one on two pixels per
// register in 16-bit lanes, left + (right − left) · wx / 256 rounded (pmulhrsw). With the negated
// sums left' = −left, right' = −right, each channel is
// floor(−(left' + round((right' − left') · wx / 256)) / 128): within 2 of Mix, and exact where
// all four pixels agree. Two pixels' rows come in one register each, so pairing a pixel's rows
// takes one unpack. Packed (lane l = position l).
[[gnu::always_inline]] inline __m128i MixFourInteriorPairsApprox(const uint32_t* pixels, int w, __m128i u, __m128i v) {
    // cy · w + cx in one multiply-add: cx in the low word, cy in the high one.
    const __m128i cells = _mm_blend_epi16(_mm_srli_epi32(u, kFixedShift), v, 0xAA);
    alignas(16) uint32_t index[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_madd_epi16(cells, _mm_set1_epi32(1 | (w << 16))));
    // Per lane the bytes (wy7 − 128, −wy7) twice, wy7 = (fraction byte + 1) / 2; and wx · 128 in the low word.
    const __m128i fractionY = _mm_shuffle_epi8(v, _mm_setr_epi8(1, 1, 1, 1, 5, 5, 5, 5, 9, 9, 9, 9, 13, 13, 13, 13));
    const __m128i wy7 = _mm_avg_epu8(fractionY, _mm_setzero_si128());
    const __m128i wyBytes = _mm_add_epi8(_mm_sign_epi8(wy7, _mm_set1_epi16(static_cast<short>(0xFF01))),
                                         _mm_set1_epi16(0x0080));
    const __m128i wx128 = _mm_srli_epi16(_mm_and_si128(u, _mm_set1_epi32(0xFF00)), 1);
    const uint32_t* const below = pixels + w;
    const auto rowPair = [&](const uint32_t* row, uint32_t a, uint32_t b) {
        const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + a));
        return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(low), reinterpret_cast<const double*>(row + b)));
    };
    // Two pixels: channel words of pixel a in the low half, b in the high half.
    const auto pair = [&](int a, int b, __m128i wyA, __m128i wyB, __m128i wxWords) {
        const __m128i top = rowPair(pixels, index[a], index[b]);
        const __m128i bottom = rowPair(below, index[a], index[b]);
        // Per pixel the channels' vertical byte pairs of the left column, then of the right one.
        const __m128i va = _mm_maddubs_epi16(_mm_unpacklo_epi8(top, bottom), wyA);
        const __m128i vb = _mm_maddubs_epi16(_mm_unpackhi_epi8(top, bottom), wyB);
        const __m128i left = _mm_unpacklo_epi64(va, vb), right = _mm_unpackhi_epi64(va, vb);
        const __m128i mixed = _mm_add_epi16(left, _mm_mulhrs_epi16(_mm_sub_epi16(right, left), wxWords));
        // floor(−mixed / 128) as the high half of mixed · −512: the negation and the shift in one.
        return _mm_mulhi_epi16(mixed, _mm_set1_epi16(-512));
    };
    const __m128i p01 = pair(0, 1, _mm_shuffle_epi32(wyBytes, 0x00), _mm_shuffle_epi32(wyBytes, 0x55),
                             _mm_shuffle_epi8(wx128, _mm_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5)));
    const __m128i p23 = pair(2, 3, _mm_shuffle_epi32(wyBytes, 0xAA), _mm_shuffle_epi32(wyBytes, 0xFF),
                             _mm_shuffle_epi8(wx128, _mm_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13)));
    return _mm_packus_epi16(p01, p23);
}

// FourInteriorFixed for positions known to lie within ±2^30 (a bounded field): 0 ≤ u and
// u ≤ ((n − 1) << 16) − 1 hold exactly when the sign bits of u and of that bound minus u are clear,
// so one sign test serves both axes.
[[gnu::always_inline]] inline bool FourInteriorFixedBounded(__m128i u, __m128i v, int w, int h) {
    const __m128i beforeX = _mm_sub_epi32(_mm_set1_epi32(((w - 1) << kFixedShift) - 1), u);
    const __m128i beforeY = _mm_sub_epi32(_mm_set1_epi32(((h - 1) << kFixedShift) - 1), v);
    const __m128i signs = _mm_or_si128(_mm_or_si128(u, beforeX), _mm_or_si128(v, beforeY));
    return _mm_movemask_ps(_mm_castsi128_ps(signs)) == 0;
}

} // namespace Orvanti::Effects::Modifiers::Bilinear
