/*
 * Scalar forms of the sine, cosine, atan2 and log(1 + x) approximations, plus the 4-lane log(1 +
 * x). They use the same polynomials as the inline 4-lane kernels in the header, so tails agree
 * with the vector lanes. Every function is stateless, and the anonymous constants are shared by
 * both log(1 + x) forms and the sine polynomial.
 */
#include "rendering/SimdMath.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "core/Numeric.h"
#include "core/MathConstants.h"

namespace Orvanti::Rendering {

using Core::Float4;
using Core::Int4;

namespace {
using ::Orvanti::Core::Num::kPi;
using ::Orvanti::Core::Num::kTwoPi;
using ::Orvanti::Core::Num::kInvTwoPi;
using ::Orvanti::Core::Num::kHalfPi;
constexpr float kSin3 = -0.166666672f;
constexpr float kSin5 = 0.00833333377f;
constexpr float kSin7 = -0.000198412701f;
constexpr float kLn2 = 0.693147182f;
constexpr float kThird = 0.333333343f;
constexpr float kFifth = 0.2f;
constexpr float kSeventh = 0.142857149f;
constexpr int32_t kExponentMask = 0x7F800000;
constexpr int32_t kMantissaMask = 0x007FFFFF;
constexpr int32_t kOneBits = 0x3F800000;
constexpr int32_t kExponentBias = 127;
} // namespace

Float4 SimdMath::Log1p(Float4 x) {
    const Float4 y = x + Float4(1.0f);
    const Int4 bits = Core::FloatToBits(y);
    // Splits y = 1 + x into 2^e · m with m in [1, 2) by reading the IEEE exponent field and
    // forcing the exponent bits of 1.0. For x = 1, y = 2 gives e = 1 and m = 1.
    const Float4 e = Core::ToFloat((bits & Int4(kExponentMask)).ShiftRightLogical(23) - Int4(kExponentBias));
    const Float4 m = Core::BitsToFloat((bits & Int4(kMantissaMask)) | Int4(kOneBits));
    // ln m = 2·atanh(s), summed here to the s^7 term. Because s stays in [0, 1/3) the series
    // converges fast. At m = 1, s = 0 and the result is exactly e·ln 2.
    const Float4 s = (m - Float4(1.0f)) / (m + Float4(1.0f));
    const Float4 s2 = s * s;
    return e * Float4(kLn2) +
           Float4(2.0f) * s * (Float4(1.0f) + s2 * (Float4(kThird) + s2 * (Float4(kFifth) + s2 * Float4(kSeventh))));
}

float SimdMath::SinPoly(float x) {
    const float q = x * kInvTwoPi;
    const float k = static_cast<float>(Core::Num::ToInt(q >= 0.0f ? q + 0.5f : q - 0.5f));
    float r = x - k * kTwoPi;
    // Reflects r into [−π/2, π/2] using sin(π − r) = sin r, where the odd polynomial is accurate.
    // For example r = 2.5 becomes 0.6416, and both have a sine of about 0.598.
    if (std::fabs(r) > kHalfPi) r = r >= 0.0f ? kPi - r : -kPi - r;
    const float r2 = r * r;
    return r * (1.0f + r2 * (kSin3 + r2 * (kSin5 + r2 * kSin7)));
}

float SimdMath::CosPoly(float x) { return SinPoly(x + kHalfPi); }

float SimdMath::Atan2Fast(float y, float x) {
    const float ax = std::fabs(x), ay = std::fabs(y);
    const float z = (ax < ay ? ax : ay) / ((ax > ay ? ax : ay) + kAtanFastEpsilon);
    const float z2 = z * z;
    const float p = z + z * z2 * (kAtanFast3 + z2 * (kAtanFast5 + z2 * kAtanFast7));
    // Above the diagonal the angle is π/2 minus the atan of the ratio. Then x < 0 mirrors it and y
    // < 0 negates it. For (y, x) = (1, −1), p ≈ 0.785 becomes π − 0.785 ≈ 2.356.
    float a = ax < ay ? kHalfPi - p : p;
    if (x < 0.0f) a = kPi - a;
    return y < 0.0f ? -a : a;
}

float SimdMath::Log1p(float x) {
    const float y = x + 1.0f;
    const int32_t bits = std::bit_cast<int32_t>(y);
    const float e = static_cast<float>(((bits & kExponentMask) >> 23) - kExponentBias);
    const float m = std::bit_cast<float>((bits & kMantissaMask) | kOneBits);
    const float s = (m - 1.0f) / (m + 1.0f);
    const float s2 = s * s;
    return e * kLn2 + 2.0f * s * (1.0f + s2 * (kThird + s2 * (kFifth + s2 * kSeventh)));
}

} // namespace Orvanti::Rendering
