// The one set of angle constants, as the float the renderers compute in. Written as
// std::numbers values so no copy can drift by a digit; 2π and π/2 are exact in float.
#pragma once

#include <numbers>

namespace Orvanti::Core::Num {

inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kTwoPi = 2.0f * kPi;
inline constexpr float kHalfPi = 0.5f * kPi;

static_assert(kPi == 3.1415927f && kTwoPi == 6.2831855f && kHalfPi == 1.5707964f);

} // namespace Orvanti::Core::Num
