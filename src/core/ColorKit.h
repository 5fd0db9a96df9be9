// The player's HSV→RGB and float→byte conversions, one function per rule. The effects'
// variants differ on purpose — how the hue wraps, which sector 6h = 6 or a NaN hue takes,
// whether a channel truncates or rounds — and each effect's bytes depend on its rule, so
// a caller picks its variant by name and none is folded into another. Also the exact
// remainder by one and the [0, 1] clamp these rules are built from, with 4-lane twins that
// give the same bits lane by lane.
#pragma once

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/Float4.h"
#include "core/Numeric.h"

namespace Orvanti::Core::ColorKit {

struct Rgb {
    float R = 0.0f, G = 0.0f, B = 0.0f;
};

struct Rgb4 {
    Float4 R, G, B;
};

// ---- Hexcone sector pick ---------------------------------------------------------------

// Sector `i` of the hexcone with value v and the three mixes p (low), q (falling), t (rising):
// 0 (v, t, p), 1 (q, v, p), 2 (p, v, t), 3 (p, q, v), 4 (t, p, v), any other (v, p, q).
// Out is any aggregate of three floats R, G, B in that order.
template <class Out = Rgb>
constexpr Out HsvSector(int i, float v, float p, float q, float t) {
    switch (i) {
    case 0: return {v, t, p};
    case 1: return {q, v, p};
    case 2: return {p, v, t};
    case 3: return {p, q, v};
    case 4: return {t, p, v};
    default: return {v, p, q};
    }
}

// The same pick four lanes at a time; `sector` holds whole numbers, 0..4 as above and any
// other value (NaN included) the last mix.
inline Rgb4 HsvSector4(Float4 sector, Float4 v, Float4 p, Float4 q, Float4 t) {
    const Float4 s0 = Float4::Equal(sector, Float4(0.0f)), s1 = Float4::Equal(sector, Float4(1.0f));
    const Float4 s2 = Float4::Equal(sector, Float4(2.0f)), s3 = Float4::Equal(sector, Float4(3.0f));
    const Float4 s4 = Float4::Equal(sector, Float4(4.0f));
    return {Float4::Select(s1, q, Float4::Select(s2 | s3, p, Float4::Select(s4, t, v))),
            Float4::Select(s0, t, Float4::Select(s1 | s2, v, Float4::Select(s3, q, p))),
            Float4::Select(s0 | s1, p, Float4::Select(s2, t, Float4::Select(s3 | s4, v, q)))};
}

// Sector i with fraction f of saturation s and value v: the mixes v(1−s), v(1−sf), v(1−s(1−f)).
template <class Out = Rgb>
constexpr Out HsvMix(int i, float f, float s, float v) {
    return HsvSector<Out>(i, v, v * (1.0f - s), v * (1.0f - s * f), v * (1.0f - s * (1.0f - f)));
}

// ---- Remainders and hue wraps ----------------------------------------------------------

// fmod(x, 1) with the sign of x: x − trunc(x) is exact for finite |x| < 2^23 and far
// cheaper than fmodf, which stays for the rest.
inline float Rem1(float x) { return std::fabs(x) < 8388608.0f ? x - std::trunc(x) : std::fmod(x, 1.0f); }
// x − trunc(x): exact for every finite x, as Rem1 (NaN and infinities give NaN).
inline Float4 Rem1(Float4 x) { return x - Float4::Truncate(x); }

// Hue of any sign into [0, 1); NaN and infinities give NaN. Bit for bit
// fmod(fmod(h, 1) + 1, 1).
inline float WrapHue(float h) { return Rem1(Rem1(h) + 1.0f); }
inline Float4 WrapHue(Float4 h) { return Rem1(Rem1(h) + Float4(1.0f)); }

// h − ⌊h⌋: [0, 1], where a tiny negative hue rounds up to exactly 1 (6h = 6).
inline float WrapHueFloor(float h) { return Num::Fract(h); }

// ---- HSV → RGB, by rule -----------------------------------------------------------------

// Hue as given (the caller wraps it); sector = trunc(6h) mod 6, so 6h = 6 gives sector 0,
// a negative sector the last one, NaN sector 0.
template <class Out = Rgb>
Out HsvToRgbTruncated(float h, float s, float v) {
    const float h6 = 6.0f * h;
    const int i = Num::ToInt(h6);
    return HsvMix<Out>(i % 6, h6 - static_cast<float>(i), s, v);
}

// Hue wrapped by h − ⌊h⌋, then as HsvToRgbTruncated: 6h = 6 gives sector 0.
template <class Out = Rgb>
Out HsvToRgbFloorWrapped(float h, float s, float v) {
    return HsvToRgbTruncated<Out>(WrapHueFloor(h), s, v);
}

// Hue wrapped by h − ⌊h⌋ and sector trunc(6h) with no modulo: 6h = 6 takes the last sector
// (v, p, q), not sector 0. NaN gives sector 0.
template <class Out = Rgb>
Out HsvToRgbFloorWrappedSixLast(float h, float s, float v) {
    const float h6 = WrapHueFloor(h) * 6.0f;
    const int i = Num::ToInt(h6);
    return HsvMix<Out>(i, h6 - static_cast<float>(i), s, v);
}

// Hue of any sign wrapped into [0, 1) by WrapHue, sector trunc(6h); a NaN or infinite hue
// takes sector 0 (and NaN mixes).
template <class Out = Rgb>
Out HsvToRgbWrappedTruncated(float h, float s, float v) {
    const float h6 = WrapHue(h) * 6.0f;
    const int i = std::isnan(h6) ? 0 : static_cast<int>(h6);  // h6 lies in [0, 6)
    return HsvMix<Out>(i, h6 - static_cast<float>(i), s, v);
}

// As HsvToRgbWrappedTruncated, but a NaN or infinite hue takes the last sector: (v, p, NaN).
template <class Out = Rgb>
Out HsvToRgbWrappedNanLast(float h, float s, float v) {
    const float h6 = WrapHue(h) * 6.0f;
    const int i = std::isnan(h6) ? 5 : static_cast<int>(h6);
    return HsvMix<Out>(i, h6 - static_cast<float>(i), s, v);
}

// HsvToRgbWrappedTruncated, four hues at a time.
inline Rgb4 HsvToRgbWrappedTruncated(Float4 hue, Float4 s, Float4 v) {
    const Float4 h6 = WrapHue(hue) * Float4(6.0f);
    const Float4 sector = Float4::Select(Float4::IsNumber(h6), Float4::Truncate(h6), Float4(0.0f));
    const Float4 f = h6 - sector, one(1.0f);
    return HsvSector4(sector, v, v * (one - s), v * (one - s * f), v * (one - (one - f) * s));
}

// ---- Clamps and bytes -------------------------------------------------------------------

// Clamp to [0, 1] four lanes at a time, NaN passing through (SSE max and min return their
// second operand when a lane is NaN).
inline Float4 Clamp01(Float4 v) { return Float4::Min(Float4(1.0f), Float4::Max(Float4(0.0f), v)); }

// Truncated toward zero into 0..255: below 0 and NaN give 0, above 255 (+∞ too) gives 255.
inline int ByteTruncated(float value) {
    if (!(value > 0.0f)) return 0;
    if (value > 255.0f) return 255;
    return static_cast<int>(value);
}
// ByteTruncated(x × 255).
inline int UnitToByteTruncated(float x) { return ByteTruncated(x * 255.0f); }
// ByteTruncated four lanes at a time.
inline Int4 ByteTruncated(Float4 value) {
    return TruncateToInt(Float4::Min(Float4(255.0f), Float4::Max(value, Float4(0.0f))));
}
inline Int4 UnitToByteTruncated(Float4 x) { return ByteTruncated(x * Float4(255.0f)); }

// Truncated toward zero into 0..255, but NaN, ±∞ and anything past the 32-bit range give 0
// (the hardware conversion's INT_MIN landing on the lower bound): +∞ is 0 here, 255 above.
inline int ByteTruncatedOutOfRangeZero(float value) {
    const int32_t i = _mm_cvtt_ss2si(_mm_set_ss(value));
    return i < 0 ? 0 : (i > 255 ? 255 : i);
}

// x × 255 rounded half up (+0.5, then truncation) into 0..255; NaN gives 0.
inline int UnitToByteRoundedHalfUp(float x) { return std::clamp(Num::ToInt(x * 255.0f + 0.5f), 0, 255); }
// The same four lanes at a time (NaN lanes give 0, as the scalar form does).
inline Int4 UnitToByteRoundedHalfUp(Float4 x) { return ByteTruncated(x * Float4(255.0f) + Float4(0.5f)); }

} // namespace Orvanti::Core::ColorKit
