// 256-entry sine and cosine tables with linear interpolation, for inner loops that need
// many cheap, smooth angles. Any angle wraps through the 8-bit index. Inline, because the
// distance-field scenes look up a dozen angles per evaluation.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "core/Float4.h"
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
    // Sin on four lanes, lane for lane the same value as the one-angle form.
    static Core::Float4 Sin(Core::Float4 radians) { return Lookup(Get().Sin, radians); }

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
    static Core::Float4 Lookup(const std::array<float, 256>& t, Core::Float4 x) {
        using Core::Float4;
        using Core::Int4;
        const Float4 f = x * Float4(Scale);
        const Float4 fl = Float4::Floor(f);
        // The 32-bit conversion gives INT_MIN past ±2^31, whose low bits are 0 like those of
        // every float that large; only the int64 saturation at the top ends in 255.
        const Int4 low = Core::TruncateToInt(fl) & Int4(255);
        const Int4 top = Core::FloatToBits(fl >= Float4(9.22337204e18f));
        const Int4 i = (low & (top ^ Int4(-1))) | (top & Int4(255));
        alignas(16) int32_t idx[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(idx), i.v);
        const Float4 ti(t[idx[0]], t[idx[1]], t[idx[2]], t[idx[3]]);
        const Float4 tj(t[(idx[0] + 1) & 255], t[(idx[1] + 1) & 255], t[(idx[2] + 1) & 255], t[(idx[3] + 1) & 255]);
        return ti + (f - fl) * (tj - ti);
    }
};

} // namespace Orvanti::Effects::Sources
