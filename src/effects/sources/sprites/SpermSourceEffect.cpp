/*
 * Renders the swimmer field. Render re-seeds through Init on the first call or when the target
 * height changes, clears to kBackground, moves each swimmer up by its speed times the frame step,
 * wraps it below the frame once its tail has left the top, and draws it with DrawSperm. DrawSperm
 * draws the tail through PlotDot, then a head glow and an elliptic head written pixel by pixel.
 * Both paths mix colour in through AddPixel, which adds and clamps each channel. Hash supplies
 * every seeded value, so for one frame size a swimmer index always gets the same start.
 */
#include "effects/sources/sprites/SpermSourceEffect.h"

#include <algorithm>
#include <cmath>

#include "core/MathConstants.h"
#include "core/Numeric.h"
#include "effects/sources/PixelMath.h"

namespace Orvanti::Effects::Sources {

using Rendering::EffectContext;
using Rendering::FrameBuffer;

namespace {

using ::Orvanti::Core::Num::kTwoPi;
using ::Orvanti::Core::Num::kPi;
// Phase lag between neighbouring tail dots; 32 dots span 4π, so the tail shows two wave periods.
constexpr float kTailStep = 0.3926991f; // π / 8 per dot

// Pixel index offsets of a dot or head; kept in int64 so far-off swimmers cannot overflow.
bool Inside(const FrameBuffer& t, int64_t x, int64_t y) { return x >= 0 && x < t.Width && y >= 0 && y < t.Height; }

// Rows or columns of −e..e around c that fall inside 0..size−1 (empty when lo > hi).
void ClipSpan(int64_t c, int64_t e, int size, int64_t& lo, int64_t& hi) {
    // Example: c = 2, e = 5, size 100 gives lo = −2, hi = 5; c = −10, e = 3 gives lo = 10 > hi =
    // 3, an empty span.
    lo = std::max(-e, -c);
    hi = std::min(e, static_cast<int64_t>(size) - 1 - c);
}

} // namespace

// Mixes by xor-shift and multiply; Hash(0) is 0, so swimmer 0 starts at the top-left corner with
// the minimum speed, size and brightness.
float SpermSourceEffect::Hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x45D9F3Bu;
    x ^= x >> 16;
    // At most 65535 / 65536, so the result never reaches 1.
    return static_cast<float>(x & 0xFFFFu) / 65536.0f;
}

void SpermSourceEffect::Init(int width, int height) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // Scale unit: sizes and speeds are in pixels at a 200-pixel height; at 720 pixels k = 3.6.
    const float k = h / 200.0f;
    for (int i = 0; i < kSwimmers; ++i) {
        const uint32_t u = static_cast<uint32_t>(i);
        SwimmerX[i] = Hash(127u * u) * w;
        SwimmerY[i] = Hash(311u * u) * h;
        // Speed ranges over 18..46 × k pixels per second, size over 3..6.5 × k, brightness over
        // 0.6..1.0.
        SwimmerSpeed[i] = (Hash(91u * u) * 28.0f + 18.0f) * k;
        SwimmerPhase[i] = Hash(241u * u) * kTwoPi;
        SwimmerSize[i] = (Hash(53u * u) * 3.5f + 3.0f) * k;
        SwimmerBrightness[i] = Hash(67u * u) * 0.4f + 0.6f;
    }
    // Only the height is recorded, so a width change alone keeps the old X positions.
    InitializedHeight = height;
    Initialized = true;
}

void SpermSourceEffect::AddPixel(uint32_t& pixel, float weight, const Rgb& colour) {
    const auto channel = [&](int shift, float c) {
        // The sum is kept in int64 and clamped to 0..255. Example: channel 200 plus weight 0.5 ×
        // 193.5 = 96 gives 296, which stores 255.
        const int64_t sum = static_cast<int64_t>((pixel >> shift) & 0xFFu) + TruncOrMin(weight * c);
        return static_cast<uint32_t>(std::clamp<int64_t>(sum, 0, 255)) << shift;
    };
    pixel = 0xFF000000u | channel(16, colour.R) | channel(8, colour.G) | channel(0, colour.B);
}

void SpermSourceEffect::PlotDot(FrameBuffer& target, float x, float y, float intensity, const Rgb& colour,
                                float radius) {
    // The negated test also rejects a NaN radius.
    if (!(radius >= 0.3f)) return;
    // Adding 0.5 before truncation rounds the centre to the nearest pixel for non-negative
    // coordinates.
    const int64_t cx = TruncOrMin(x + 0.5f), cy = TruncOrMin(y + 0.5f);
    const int64_t e = Core::Num::CeilToInt(radius); // sizes follow the height, so this stays small
    int64_t dy0, dy1, dx0, dx1;
    ClipSpan(cy, e, target.Height, dy0, dy1);
    ClipSpan(cx, e, target.Width, dx0, dx1);
    // The falloff reaches zero half a pixel past the radius. Example: radius 2 gives a pixel at
    // distance 1 the weight 1 − 1/2.5 = 0.6 times the intensity.
    const float reach = radius + 0.5f;
    for (int64_t dy = dy0; dy <= dy1; ++dy) {
        uint32_t* row = target.Row(static_cast<int>(cy + dy));
        for (int64_t dx = dx0; dx <= dx1; ++dx) {
            const float fx = static_cast<float>(dx), fy = static_cast<float>(dy);
            const float w = std::max(0.0f, 1.0f - std::sqrt(fx * fx + fy * fy) / reach) * intensity;
            if (w >= 0.004f) AddPixel(row[cx + dx], w, colour);
        }
    }
}

void SpermSourceEffect::DrawSperm(FrameBuffer& target, int i, float time, float flash) const {
    static constexpr Rgb kTail{136.5f, 172.5f, 193.5f};
    static constexpr Rgb kHead{210.0f, 230.0f, 215.0f};
    const float x = SwimmerX[i], y = SwimmerY[i], s = SwimmerSize[i];
    // A flash of 1 raises the brightness by half.
    const float b = (flash * 0.5f + 1.0f) * SwimmerBrightness[i];
    for (int n = kTailDots - 1; n >= 0; --n) {
        // m runs 1/32..1 from the first dot to the tip. The tip dot gets zero intensity, and the
        // sway amplitude s·1.1·sin(mπ) peaks halfway along the tail.
        const float m = static_cast<float>(n + 1) * 0.03125f;
        const float sway = std::sin(time * 5.8f - SwimmerPhase[i] - static_cast<float>(n) * kTailStep) *
                           (s * 1.1f * std::sin(m * kPi));
        // Tail dots hang below the head (y down), up to 12 s at the tip, trailing the upward
        // motion.
        PlotDot(target, x + sway, y + s * 12.0f * m, b * (1.0f - m) * 0.85f, kTail,
                std::max(0.08f, (1.0f - m) * 0.42f) * s);
    }
    // A wide, faint glow of radius 2.2 s around the head.
    PlotDot(target, x, y, b * 0.25f, kHead, 2.2f * s);
    const int64_t e = Core::Num::CeilToInt(1.5f * s);
    const float sy = s * 1.35f;
    for (int64_t dy = -e; dy <= e; ++dy)
        for (int64_t dx = -e; dx <= e; ++dx) {
            const float fx = static_cast<float>(dx), fy = static_cast<float>(dy);
            // The head ellipse is 1.35 times taller than wide. Pixels up to u = 1.5 are painted,
            // with weight falling from 1 at the centre to 0.125 at u = 1.5.
            const float u = (fy / sy) * (fy / sy) + (fx / s) * (fx / s);
            if (!(u <= 1.5f)) continue;
            const int64_t px = TruncOrMin(x + fx), py = TruncOrMin(y + fy);
            if (Inside(target, px, py))
                AddPixel(target.Pixels[static_cast<size_t>(py) * static_cast<size_t>(target.Width) +
                                       static_cast<size_t>(px)],
                         std::max(0.0f, 1.0f - 0.75f * u) * b, kHead);
        }
}

void SpermSourceEffect::Render(const EffectContext& context, FrameBuffer& target) {
    if (!Initialized || target.Height != InitializedHeight) Init(target.Width, target.Height);
    std::fill(target.Pixels.begin(), target.Pixels.end(), kBackground);
    const float flash = context.State.FlashIntensity;
    const float t = context.Time, dt = context.DeltaTime;
    const float w = static_cast<float>(target.Width), h = static_cast<float>(target.Height);
    for (int i = 0; i < kSwimmers; ++i) {
        SwimmerY[i] -= dt * SwimmerSpeed[i];
        // −12 s is the tail length, so a swimmer wraps only after its whole tail is above the
        // frame.
        if (SwimmerY[i] < -12.0f * SwimmerSize[i]) {
            SwimmerY[i] = h + 8.0f * SwimmerSize[i];
            // The new Y is the same on every wrap of one swimmer, so each swimmer re-enters at the
            // same column every time.
            SwimmerX[i] = Hash(static_cast<uint32_t>(TruncOrMin(SwimmerY[i])) + 1327u * static_cast<uint32_t>(i)) * w;
        }
        DrawSperm(target, i, t, flash);
    }
}

} // namespace Orvanti::Effects::Sources
