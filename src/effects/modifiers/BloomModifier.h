// Bloom of a layer: bright pass on the integer luma, square box blur by running sums
// (cost independent of the radius) with replicated edges, added back by a strength.
// Owns three float planes (and a bright-pass plane) that grow to the largest layer met, used
// by the two-pass form (large radii, or the 4-lane switch off); nothing else persists.
#pragma once

#include "rendering/SimdSwitch.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/ColorKit.h"
#include "core/Numeric.h"

#include "effects/modifiers/BloomParams.h"
#include "effects/modifiers/IModifierEffect.h"

namespace Orvanti::Effects::Modifiers {

struct BloomRgb {
    float R, G, B;
};

class BloomModifier final : public IModifierEffect {
public:
    // Stand-in for the pipeline's process-wide 4-lane switch (on from start-up); chooses the
    // one-sweep path for small radii (below) and otherwise the 4-column vertical pass and the
    // four-row horizontal one; all give the same bytes as the one-column and one-row passes.
    static inline std::atomic<bool>& UseSimd = Rendering::UseSimdKernels;

    void Apply(const Rendering::EffectContext& context, const Rendering::FrameBuffer& source,
               Rendering::FrameBuffer& destination) override;

    // The bright pass of one pixel: its channels (0..255) when its integer luma reaches
    // `threshold`, else black.
    static BloomRgb Bright(uint32_t pixel, int threshold) {
        const uint32_t kept = BrightPixel(pixel, threshold);
        return {static_cast<float>((kept >> 16) & 0xFFu), static_cast<float>((kept >> 8) & 0xFFu),
                static_cast<float>(kept & 0xFFu)};
    }
    // The same pass on the packed pixel: the pixel when bright enough, else 0.
    static uint32_t BrightPixel(uint32_t pixel, int threshold) {
        const int luma = (77 * static_cast<int>((pixel >> 16) & 0xFFu) + 150 * static_cast<int>((pixel >> 8) & 0xFFu) +
                          29 * static_cast<int>(pixel & 0xFFu)) >> 8;
        return luma < threshold ? 0u : pixel;
    }
    // The pixel with blur × strength added to each channel (saturating), alpha kept.
    static uint32_t Composite(uint32_t pixel, float blurR, float blurG, float blurB, float strength) {
        const int r = std::min(255, TruncByte(blurR * strength) + static_cast<int>((pixel >> 16) & 0xFFu));
        const int g = std::min(255, TruncByte(blurG * strength) + static_cast<int>((pixel >> 8) & 0xFFu));
        const int b = std::min(255, TruncByte(blurB * strength) + static_cast<int>(pixel & 0xFFu));
        return (pixel & 0xFF000000u) | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
               static_cast<uint32_t>(b);
    }

private:
    // trunc(value) limited to 0..255: NaN and negatives give 0, as the lanes' max/min do.
    static int TruncByte(float value) { return Core::ColorKit::ByteTruncated(value); }

    // Small radii on the 4-lane path: bright pass, both box passes and the composite in one
    // sweep down each strip of columns, with the row-box rows on the strip's stack (2r + 2 of
    // them). Same bytes as the two passes; a strip recomputes r columns of row box at each side.
    static constexpr int kMaxFusedRadius = 7;
    static constexpr int kStripWidth = 128;
    static void StripColumns(const Rendering::FrameBuffer& source, Rendering::FrameBuffer& destination, int x0,
                             int x1, int radius, int threshold, float k, float strength);

    void EnsurePlanes(size_t count);
    void HorizontalPass(const Rendering::FrameBuffer& source, int radius, int threshold, float k);
    void HorizontalFourRows(const Rendering::FrameBuffer& source, int y, int radius, int threshold, float k);
    void VerticalPass(const Rendering::FrameBuffer& source, Rendering::FrameBuffer& destination, int radius,
                      float k, float strength);

    // Horizontally blurred bright pass, row-major, between the two passes of one call.
    std::vector<float> planeR_, planeG_, planeB_;
    std::vector<uint32_t> bright_; // bright pass of the source, read by the four-row pass
};

} // namespace Orvanti::Effects::Modifiers
