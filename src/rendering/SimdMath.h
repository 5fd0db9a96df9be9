// 4-lane approximations of sine, cosine, atan2 and log(1 + x) for per-pixel loops:
// branch-free polynomials. The …Poly / …Fast forms are accurate to a few 1e-4; the …Fine
// forms (octant reduction, longer polynomials) to a few 1e-7, for kernels whose angles pick
// pixel positions far from the centre, where 1e-4 rad would move a lookup by a pixel.
#pragma once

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
    static Float4 Atan2Fast(Float4 y, Float4 x);
    static Float4 Log1p(Float4 x);

    // atan2 in [−π, π] (atan2(0, 0) = 0); sine and cosine of one angle, |x| up to about 1e4.
    static Float4 Atan2Fine(Float4 y, Float4 x);
    static void SinCosFine(Float4 x, Float4& sine, Float4& cosine);

    // Scalar forms of the same formulas, for tails and for comparison.
    static float SinPoly(float x);
    static float CosPoly(float x);
    static float Atan2Fast(float y, float x);
    static float Log1p(float x);
};

} // namespace Orvanti::Rendering
