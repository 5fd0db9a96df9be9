#include "effects/sources/generators/TestPatternSourceEffect.h"

#include <smmintrin.h>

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

// A row without its green channel for cell rows of one parity: red and blue depend only on x
// and that parity, and the blue byte tells the lighter cells apart.
void FillTemplate(uint32_t* row, int width, int parity) {
    RampStepper gx(width);
    for (int x = 0; x < width; ++x, gx.Next()) {
        const int checker = (x / kCell + parity) % 2 == 0 ? kChecker : 0;
        const uint32_t r = static_cast<uint32_t>(std::min(255, gx.Value() + checker));
        const uint32_t b = static_cast<uint32_t>(checker + kBlue);
        row[x] = 0xFF000000u | (r << 16) | b;
    }
}
} // namespace

void TestPatternSourceEffect::Render(const Rendering::EffectContext&, Rendering::FrameBuffer& target) {
    const int W = target.Width, H = target.Height;
    if (W <= 0 || H <= 0) return;
    const size_t width = static_cast<size_t>(W);
    if (templates_.size() != 2 * width) templates_.assign(2 * width, 0u);  // only when the size changes
    FillTemplate(templates_.data(), W, 0);
    FillTemplate(templates_.data() + width, W, 1);
    const __m128i lighterBlue = _mm_set1_epi32(kChecker + kBlue), byteMask = _mm_set1_epi32(0xFF);
    for (int y = 0; y < H; ++y) {
        uint32_t* row = target.Row(y);
        const uint32_t* source = templates_.data() + ((y / kCell) % 2 == 0 ? 0 : width);
        const int gy = Ramp(y, H);
        const uint32_t plain = static_cast<uint32_t>(gy) << 8;
        const uint32_t lighter = static_cast<uint32_t>(std::min(255, gy + kChecker)) << 8;
        const __m128i plain4 = _mm_set1_epi32(static_cast<int32_t>(plain));
        const __m128i lighter4 = _mm_set1_epi32(static_cast<int32_t>(lighter));
        int x = 0;
        for (; x + 4 <= W; x += 4) {
            const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
            const __m128i light = _mm_cmpeq_epi32(_mm_and_si128(t, byteMask), lighterBlue);
            const __m128i green = _mm_blendv_epi8(plain4, lighter4, light);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_or_si128(t, green));
        }
        for (; x < W; ++x)
            row[x] = source[x] | ((source[x] & 0xFFu) == static_cast<uint32_t>(kChecker + kBlue) ? lighter : plain);
    }
}

} // namespace Orvanti::Effects::Sources
