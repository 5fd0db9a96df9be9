// 256-entry sine and cosine tables with linear interpolation, for inner loops that need
// many cheap, smooth angles. Any angle wraps through the 8-bit index.
#pragma once

#include <array>

namespace Orvanti::Effects::Sources {

class TrigLut {
public:
    static constexpr float Step = 0.024543693f;  // 2π/256
    static constexpr float Scale = 40.743664f;   // 256/2π

    static const std::array<float, 256>& SinTable();
    static const std::array<float, 256>& CosTable();
    static float Sin(float radians);
    static float Cos(float radians);
};

} // namespace Orvanti::Effects::Sources
