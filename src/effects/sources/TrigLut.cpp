#include "effects/sources/TrigLut.h"

#include <cmath>

#include "core/Numeric.h"

namespace Orvanti::Effects::Sources {

namespace {
struct Tables {
    std::array<float, 256> Sin{};
    std::array<float, 256> Cos{};
    Tables() {
        for (int i = 0; i < 256; ++i) {
            const float a = static_cast<float>(i) * TrigLut::Step;
            Sin[i] = std::sin(a);
            Cos[i] = std::cos(a);
        }
    }
};
const Tables& Get() {
    static const Tables tables;
    return tables;
}

float Lookup(const std::array<float, 256>& t, float x) {
    const float f = x * TrigLut::Scale;
    const float fl = std::floor(f);
    // Low 8 bits of the integer value; far-out angles saturate rather than invoke UB.
    const int i = static_cast<int>(static_cast<uint32_t>(Core::Num::ToInt64(fl)) & 255u);
    const int j = (i + 1) & 255;
    return t[i] + (f - fl) * (t[j] - t[i]);
}
} // namespace

const std::array<float, 256>& TrigLut::SinTable() { return Get().Sin; }
const std::array<float, 256>& TrigLut::CosTable() { return Get().Cos; }
float TrigLut::Sin(float radians) { return Lookup(Get().Sin, radians); }
float TrigLut::Cos(float radians) { return Lookup(Get().Cos, radians); }

} // namespace Orvanti::Effects::Sources
