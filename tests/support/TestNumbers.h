// Non-finite values the tests feed to code that must survive hostile scene numbers.
#pragma once

#include <limits>

namespace TestNumbers {

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();

} // namespace TestNumbers
