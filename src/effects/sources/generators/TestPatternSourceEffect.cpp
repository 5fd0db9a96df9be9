#include "effects/sources/generators/TestPatternSourceEffect.h"

#include <algorithm>
#include <cstdint>

namespace Orvanti::Effects::Sources {

namespace {
constexpr int kCell = 16;
constexpr int kChecker = 40;
constexpr int kBlue = 90;

// x × 255 / (n − 1); a frame one pixel across has no ramp (0) instead of a division by zero.
int Ramp(int i, int n) { return n > 1 ? static_cast<int>(static_cast<int64_t>(i) * 255 / (n - 1)) : 0; }

// The same ramp stepped along a row: quotient and remainder of x × 255 by (n − 1), carried
// from one pixel to the next instead of divided anew.
struct RampStepper {
    int Divisor, Quotient = 0, Remainder = 0;
    explicit RampStepper(int n) : Divisor(n > 1 ? n - 1 : 0) {}
    int Value() const { return Quotient; }
    void Next() {
        if (Divisor == 0) return;
        Remainder += 255;
        while (Remainder >= Divisor) {
            Remainder -= Divisor;
            ++Quotient;
        }
    }
};
} // namespace

void TestPatternSourceEffect::Render(const Rendering::EffectContext&, Rendering::FrameBuffer& target) {
    const int W = target.Width, H = target.Height;
    for (int y = 0; y < H; ++y) {
        uint32_t* row = target.Row(y);
        const int gy = Ramp(y, H);
        const int cellY = y / kCell;
        RampStepper gx(W);
        for (int x = 0; x < W; ++x, gx.Next()) {
            const int checker = (x / kCell + cellY) % 2 == 0 ? kChecker : 0;
            const uint32_t r = static_cast<uint32_t>(std::min(255, gx.Value() + checker));
            const uint32_t g = static_cast<uint32_t>(std::min(255, gy + checker));
            const uint32_t b = static_cast<uint32_t>(checker + kBlue);
            row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
}

} // namespace Orvanti::Effects::Sources
