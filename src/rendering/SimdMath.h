// 4-lane approximations of sine, cosine, atan2 and log(1 + x) for per-pixel loops:
// branch-free polynomials, accurate to a few 1e-4, not to the last bit. Log2, Exp2 and
// Pow are finer (a few 1e-7 relative) for terms that are raised to high powers.
#pragma once

#include <limits>

#include "core/Float4.h"
#include "core/MathConstants.h"

namespace Orvanti::Rendering {

class SimdMath {
public:
    using Float4 = Core::Float4;

    static inline const Float4 Pi{Core::Num::kPi};
    static inline const Float4 TwoPi{Core::Num::kTwoPi};
    static inline const Float4 InvTwoPi{Core::Num::kInvTwoPi};
    static inline const Float4 HalfPi{Core::Num::kHalfPi};
    static inline const Float4 Half{0.5f};
    static inline const Float4 NegHalf{-0.5f};

    // Inline: the distance-field scene calls these a dozen times per march step.
    [[gnu::always_inline]] static Float4 SinPoly(Float4 x) {
        const Float4 q = x * Float4(Core::Num::kInvTwoPi);
        const Float4 rounded = Float4::Select(q >= Float4(0.0f), q + Float4(0.5f), q - Float4(0.5f));
        const Float4 k = Core::ToFloat(Core::TruncateToInt(rounded));
        Float4 r = x - k * Float4(Core::Num::kTwoPi);
        const Float4 reflect = Float4::Abs(r) > Float4(Core::Num::kHalfPi);
        const Float4 reflected = Float4::Select(r >= Float4(0.0f), Float4(Core::Num::kPi) - r, Float4(-Core::Num::kPi) - r);
        r = Float4::Select(reflect, reflected, r);
        const Float4 r2 = r * r;
        return r * (Float4(1.0f) +
                    r2 * (Float4(-0.166666672f) + r2 * (Float4(0.00833333377f) + r2 * Float4(-0.000198412701f))));
    }
    [[gnu::always_inline]] static Float4 CosPoly(Float4 x) { return SinPoly(x + Float4(Core::Num::kHalfPi)); }
    // log2 of positive finite lanes (subnormals count as the smallest normal float):
    // exponent bits plus an odd series in s = (m − 1) / (m + 1), m in [√½, √2).
    [[gnu::always_inline]] static Float4 Log2Fast(Float4 x) {
        using Core::Int4;
        const Int4 bits = Core::FloatToBits(Float4::Max(x, Float4(1.17549435e-38f)));
        Int4 e = (bits.ShiftRightLogical(23) & Int4(255)) - Int4(127);
        Float4 m = Core::BitsToFloat((bits & Int4(0x007FFFFF)) | Int4(0x3F800000));
        const Float4 high = m > Float4(1.41421356f);
        m = Float4::Select(high, m * Float4(0.5f), m);
        e = e - Core::FloatToBits(high); // the mask is −1 where true
        const Float4 s = (m - Float4(1.0f)) / (m + Float4(1.0f));
        const Float4 s2 = s * s;
        const Float4 series =
            Float4(2.88539008f) +
            s2 * (Float4(0.961796694f) + s2 * (Float4(0.577078016f) + s2 * (Float4(0.412198583f) + s2 * Float4(0.320598898f))));
        return Core::ToFloat(e) + s * series;
    }
    // 2^y: +∞ from 128 up, 0 below −125 (no subnormals), NaN stays NaN. The power of two
    // is applied as two halves so that every exponent in range is a normal float; y is
    // clamped to −125 first so that no lane ever computes a subnormal, which would cost
    // a microcode assist per operation.
    [[gnu::always_inline]] static Float4 Exp2Fast(Float4 y) {
        using Core::Int4;
        const Float4 clamped = Float4::Min(Float4::Max(y, Float4(-125.0f)), Float4(128.0f));
        const Float4 whole = _mm_round_ps(clamped.v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        const Float4 f = clamped - whole; // −0.5 … 0.5
        const Float4 poly =
            Float4(1.0f) +
            f * (Float4(0.693147181f) +
                 f * (Float4(0.240226507f) +
                      f * (Float4(0.0555041087f) +
                           f * (Float4(0.00961812911f) +
                                f * (Float4(0.00133335581f) + f * (Float4(0.000154035304f) + f * Float4(1.52527338e-5f)))))));
        const Int4 n = Core::TruncateToInt(whole);
        const Int4 half = n.ShiftRightArithmetic(1);
        auto powerOfTwo = [](Int4 k) { return Core::BitsToFloat((k + Int4(127)).ShiftLeft(23)); };
        Float4 r = poly * powerOfTwo(half) * powerOfTwo(n - half);
        r = Float4::Select(y < Float4(-125.0f), Float4(0.0f), r);
        r = Float4::Select(y >= Float4(128.0f), Float4(std::numeric_limits<float>::infinity()), r);
        return Float4::Select(y == y, r, y);
    }
    // base^power for positive finite bases and finite powers; zero bases are the caller's.
    [[gnu::always_inline]] static Float4 PowFast(Float4 base, Float4 power) { return Exp2Fast(power * Log2Fast(base)); }
    static Float4 Atan2Fast(Float4 y, Float4 x);
    static Float4 Log1p(Float4 x);

    // Scalar forms of the same formulas, for tails and for comparison.
    static float SinPoly(float x);
    static float CosPoly(float x);
    static float Atan2Fast(float y, float x);
    static float Log1p(float x);
};

} // namespace Orvanti::Rendering
