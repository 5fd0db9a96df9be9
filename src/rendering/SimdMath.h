// 4-lane approximations of sine, cosine, atan2, e^x, log(1 + x), log2, 2^x and powers for
// per-pixel loops: branch-free polynomials. The …Poly / …Fast forms of the angles are
// accurate to a few 1e-4; the …Fine forms (quadrant reduction, longer polynomials) to a
// few 1e-7 for |x| up to 1e4 (1e-6 at 3e4), for kernels whose angles place lookups far
// from the centre or feed steep palettes. Log2Fast, Exp2Fast and PowFast are good to a
// few 1e-7 relative, for terms that are raised to high powers.
#pragma once

#include <cmath>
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
    // atan2 to about 2e-4 rad (atan2(0, 0) = 0). Inline: per-pixel kernels call it in their
    // inner loops.
    [[gnu::always_inline]] static Float4 Atan2Fast(Float4 y, Float4 x) {
        const Float4 ax = Float4::Abs(x), ay = Float4::Abs(y);
        const Float4 z = Float4::Min(ax, ay) / (Float4::Max(ax, ay) + Float4(kAtanFastEpsilon));
        const Float4 z2 = z * z;
        const Float4 p = z + z * z2 * (Float4(kAtanFast3) + z2 * (Float4(kAtanFast5) + z2 * Float4(kAtanFast7)));
        Float4 a = Float4::Select(ax < ay, Float4(Core::Num::kHalfPi) - p, p);
        a = Float4::Select(x < Float4(0.0f), Float4(Core::Num::kPi) - a, a);
        return Float4::Select(y < Float4(0.0f), -a, a);
    }
    static Float4 Log1p(Float4 x);
    // x^p with one exponent for all lanes: repeated squaring when p is a whole number 0..64
    // (specular powers; a few ulps from powf), else the platform's pow per lane.
    static Float4 PowUniform(Float4 x, float p) {
        if (p >= 0.0f && p <= 64.0f && p == std::floor(p)) {
            int n = static_cast<int>(p);
            Float4 result(1.0f), base = x;
            while (n > 0) {
                if (n & 1) result = result * base;
                base = base * base;
                n >>= 1;
            }
            return result;
        }
        alignas(16) float lanes[4];
        x.Store(lanes);
        for (float& v : lanes) v = std::pow(v, p);
        return Float4::Load(lanes);
    }

    // atan2 in [−π, π] (atan2(0, 0) = 0); sine and cosine of one angle, |x| up to about 1e4.
    // Inline: the polar kernels call them up to three times per pixel.
    [[gnu::always_inline]] static Float4 Atan2Fine(Float4 y, Float4 x) {
        const Float4 ax = Float4::Abs(x), ay = Float4::Abs(y);
        const Float4 hi = Float4::Max(ax, ay);
        // z in [0, 1]; both zero gives 0 (not 0/0).
        const Float4 z = Float4::Select(hi > Float4(0.0f), Float4::Min(ax, ay) / hi, Float4(0.0f));
        const Float4 far = z > Float4(kTanPiOver8);
        const Float4 r = Float4::Select(far, (z - Float4(1.0f)) / (z + Float4(1.0f)), z);
        const Float4 r2 = r * r;
        const Float4 poly = Float4(kAtanFine3) + r2 * (Float4(kAtanFine5) + r2 * (Float4(kAtanFine7) + r2 * Float4(kAtanFine9)));
        const Float4 p = (far & Float4(kQuarterPi)) + r + r * r2 * poly;
        Float4 a = Float4::Select(ax < ay, Float4(Core::Num::kHalfPi) - p, p);
        a = Float4::Select(x < Float4(0.0f), Float4(Core::Num::kPi) - a, a);
        return Float4::Select(y < Float4(0.0f), -a, a);
    }

    [[gnu::always_inline]] static void SinCosFine(Float4 x, Float4& sine, Float4& cosine) {
        // Nearest quadrant j and the remainder r in [−π/4, π/4].
        const Core::Int4 j = _mm_cvtps_epi32((x * Float4(kTwoOverPi)).v);
        const Float4 jf = Core::ToFloat(j);
        const Float4 r = ((x - jf * Float4(kHalfPiHigh)) - jf * Float4(kHalfPiMid)) - jf * Float4(kHalfPiLow);
        const Float4 r2 = r * r;
        const Float4 s = r + r * r2 * (Float4(kSinFine3) + r2 * (Float4(kSinFine5) + r2 * Float4(kSinFine7)));
        const Float4 c = Float4(1.0f) + r2 * (Float4(kCosFine2) + r2 * (Float4(kCosFine4) + r2 * (Float4(kCosFine6) + r2 * Float4(kCosFine8))));
        // Quadrant 1 and 3 swap sine and cosine; the sign of sine flips in 2, 3, of cosine in 1, 2.
        const Float4 swap = Core::BitsToFloat(((j & Core::Int4(1)) - Core::Int4(1)) ^ Core::Int4(-1));
        const Float4 sineSign = Core::BitsToFloat((j & Core::Int4(2)).ShiftLeft(30));
        const Float4 cosineSign = Core::BitsToFloat(((j + Core::Int4(1)) & Core::Int4(2)).ShiftLeft(30));
        sine = Float4::Select(swap, c, s) ^ sineSign;
        cosine = Float4::Select(swap, s, c) ^ cosineSign;
    }
    // e^x to a few float ulps; below −87 gives 0, above 88 gives a huge finite value, NaN stays.
    [[gnu::always_inline]] static Float4 ExpFine(Float4 x) {
        x = Float4::Min(Float4(kExpMax), Float4::Max(Float4(kExpMin), x)); // SSE operand order keeps NaN
        const Float4 n = Float4::Floor(x * Float4(kLog2E) + Float4(0.5f));
        const Float4 r = (x - n * Float4(kLn2High)) - n * Float4(kLn2Low);
        Float4 p = Float4(kExp7) * r + Float4(kExp6);
        p = p * r + Float4(kExp5);
        p = p * r + Float4(kExp4);
        p = p * r + Float4(kExp3);
        p = p * r + Float4(kExp2);
        const Float4 y = p * r * r + r + Float4(1.0f);
        const Float4 scale = Core::BitsToFloat((Core::TruncateToInt(n) + Core::Int4(127)).ShiftLeft(23));
        return y * scale;
    }
    [[gnu::always_inline]] static Float4 SinFine(Float4 x) {
        Float4 sine, cosine;
        SinCosFine(x, sine, cosine);
        return sine;
    }

    // Scalar forms of the same formulas, for tails and for comparison.
    static float SinPoly(float x);
    static float CosPoly(float x);
    static float Atan2Fast(float y, float x);
    static float Log1p(float x);

private:
    // Minimax arctangent on [0, tan(π/8)] and sine / cosine on [−π/4, π/4] (Cephes' single-precision
    // coefficients); π/2 split in three parts so the quadrant reduction stays exact for |x| < 1e4.
    static constexpr float kAtanFast3 = -0.327622771f;
    static constexpr float kAtanFast5 = 0.159314215f;
    static constexpr float kAtanFast7 = -0.0464964733f;
    static constexpr float kAtanFastEpsilon = 1e-10f;
    static constexpr float kTanPiOver8 = 0.414213562f;
    static constexpr float kQuarterPi = 0.785398163f;
    static constexpr float kAtanFine3 = -3.33329491539e-1f;
    static constexpr float kAtanFine5 = 1.99777106478e-1f;
    static constexpr float kAtanFine7 = -1.38776856032e-1f;
    static constexpr float kAtanFine9 = 8.05374449538e-2f;
    static constexpr float kSinFine3 = -1.6666654611e-1f;
    static constexpr float kSinFine5 = 8.3321608736e-3f;
    static constexpr float kSinFine7 = -1.9515295891e-4f;
    static constexpr float kCosFine2 = -0.5f;
    static constexpr float kCosFine4 = 4.166664568298827e-2f;
    static constexpr float kCosFine6 = -1.388731625493765e-3f;
    static constexpr float kCosFine8 = 2.443315711809948e-5f;
    static constexpr float kTwoOverPi = 0.636619772f;
    static constexpr float kHalfPiHigh = 1.5703125f;
    static constexpr float kHalfPiMid = 4.837512969970703125e-4f;
    static constexpr float kHalfPiLow = 7.54978995489188216e-8f;
    // e^x = 2^n · e^r with ln 2 in two parts and Cephes' single-precision polynomial for e^r.
    static constexpr float kExpMax = 88.0f;
    static constexpr float kExpMin = -87.0f;
    static constexpr float kLog2E = 1.44269504088896341f;
    static constexpr float kLn2High = 0.693359375f;
    static constexpr float kLn2Low = -2.12194440e-4f;
    static constexpr float kExp7 = 1.9875691500e-4f;
    static constexpr float kExp6 = 1.3981999507e-3f;
    static constexpr float kExp5 = 8.3334519073e-3f;
    static constexpr float kExp4 = 4.1665795894e-2f;
    static constexpr float kExp3 = 1.6666665459e-1f;
    static constexpr float kExp2 = 5.0000001201e-1f;

public:
    // Sine alone to SinFine's accuracy (a few 1e-7 for |x| up to 1e4) at about half its cost:
    // the remainder of the nearest multiple of π (π in three parts) in [−π/2, π/2] through one
    // odd minimax polynomial (1.8e-8 in exact arithmetic), the sign flipped on odd multiples.
    [[gnu::always_inline]] static Float4 SinFineOnly(Float4 x) {
        const Core::Int4 j = _mm_cvtps_epi32((x * Float4(kOneOverPi)).v);
        const Float4 jf = Core::ToFloat(j);
        const Float4 r = ((x - jf * Float4(2.0f * kHalfPiHigh)) - jf * Float4(2.0f * kHalfPiMid)) - jf * Float4(2.0f * kHalfPiLow);
        const Float4 r2 = r * r;
        const Float4 p = Float4(kSinOnly9) + r2 * Float4(kSinOnly11);
        const Float4 s = r + r * r2 * (Float4(kSinOnly3) + r2 * (Float4(kSinOnly5) + r2 * (Float4(kSinOnly7) + r2 * p)));
        return s ^ Core::BitsToFloat(j.ShiftLeft(31));
    }

private:
    static constexpr float kOneOverPi = 0.318309886f;
    static constexpr float kSinOnly3 = -1.6666666641626524e-1f;
    static constexpr float kSinOnly5 = 8.333329385889463e-3f;
    static constexpr float kSinOnly7 = -1.9840874255613e-4f;
    static constexpr float kSinOnly9 = 2.752556315e-6f;
    static constexpr float kSinOnly11 = -2.388985948e-8f;
};

} // namespace Orvanti::Rendering
