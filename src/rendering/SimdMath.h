// 4-lane approximations of sine, cosine, atan2 and log(1 + x) for per-pixel loops:
// branch-free polynomials, accurate to a few 1e-4, not to the last bit.
#pragma once

#include "core/Float4.h"
#include "core/MathConstants.h"

namespace Orvanti::Rendering {

class SimdMath {
public:
    using Float4 = Core::Float4;

    static inline const Float4 Pi{Core::Num::kPi};
    static inline const Float4 TwoPi{Core::Num::kTwoPi};
    static inline const Float4 InvTwoPi{0.159154937f};
    static inline const Float4 HalfPi{Core::Num::kHalfPi};
    static inline const Float4 Half{0.5f};
    static inline const Float4 NegHalf{-0.5f};

    static Float4 SinPoly(Float4 x);
    static Float4 CosPoly(Float4 x);
    static Float4 Atan2Fast(Float4 y, Float4 x);
    static Float4 Log1p(Float4 x);

    // Scalar forms of the same formulas, for tails and for comparison.
    static float SinPoly(float x);
    static float CosPoly(float x);
    static float Atan2Fast(float y, float x);
    static float Log1p(float x);
};

} // namespace Orvanti::Rendering
