// The one set of angle constants, as the float the renderers compute in. Written as
// std::numbers values so no copy can drift by a digit; 2π, π/2 and
// 1/(2π) are exact scalings of the float π and 1/π.
#pragma once

#include <numbers>

namespace Orvanti::Core::Num {

inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kTwoPi = 2.0f * kPi;
inline constexpr float kHalfPi = 0.5f * kPi;
inline constexpr float kInvTwoPi = 0.5f * std::numbers::inv_pi_v<float>;

static_assert(kPi == 3.1415927f && kTwoPi == 6.2831855f && kHalfPi == 1.5707964f);
static_assert(kInvTwoPi == 0.15915494f && kInvTwoPi == 1.0f / kTwoPi);

} // namespace Orvanti::Core::Num
