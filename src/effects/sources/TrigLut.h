// 256-entry sine and cosine tables with linear interpolation, for inner loops that need
// many cheap, smooth angles. Any angle wraps through the 8-bit index. Inline, because the
// distance-field scenes look up a dozen angles per evaluation.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "core/Numeric.h"

namespace Orvanti::Effects::Sources {

class TrigLut {
public:
    static constexpr float Step = 0.024543693f;  // 2π/256
    static constexpr float Scale = 40.743664f;   // 256/2π

    static const std::array<float, 256>& SinTable() { return Get().Sin; }
    static const std::array<float, 256>& CosTable() { return Get().Cos; }
    static float Sin(float radians) { return Lookup(Get().Sin, radians); }
    static float Cos(float radians) { return Lookup(Get().Cos, radians); }

private:
    struct Tables {
        std::array<float, 256> Sin{};
        std::array<float, 256> Cos{};
        Tables();
    };
    // Built on first use, so a static initialiser elsewhere may already use the tables.
    static const Tables& Get() {
        static const Tables tables;
        return tables;
    }
    static float Lookup(const std::array<float, 256>& t, float x) {
        const float f = x * Scale;
        const float fl = std::floor(f);
        // Low 8 bits of the integer value; far-out angles saturate rather than invoke UB.
        const int i = static_cast<int>(static_cast<uint32_t>(Core::Num::ToInt64(fl)) & 255u);
        const int j = (i + 1) & 255;
        return t[i] + (f - fl) * (t[j] - t[i]);
    }
};

} // namespace Orvanti::Effects::Sources
