// Bloom of a layer: bright pass on the integer luma, square box blur by running sums
// (cost independent of the radius) with replicated edges, added back by a strength.
// Owns three float planes that grow to the largest layer met; nothing else persists.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/modifiers/BloomParams.h"
#include "effects/modifiers/IModifierEffect.h"

namespace Orvanti::Effects::Modifiers {

struct BloomRgb {
    float R, G, B;
};

class BloomModifier final : public IModifierEffect {
public:
    // Stand-in for the pipeline's process-wide 4-lane switch (on from start-up); chooses
    // the 4-column vertical pass, which gives the same bytes as the one-column pass.
    static inline bool UseSimd = true;

    void Apply(const Rendering::EffectContext& context, const Rendering::FrameBuffer& source,
               Rendering::FrameBuffer& destination) override;

    // The bright pass of one pixel: its channels (0..255) when its integer luma reaches
    // `threshold`, else black.
    static BloomRgb Bright(uint32_t pixel, int threshold);
    // The pixel with blur × strength added to each channel (saturating), alpha kept.
    static uint32_t Composite(uint32_t pixel, float blurR, float blurG, float blurB, float strength);

private:
    void EnsurePlanes(size_t count);
    void HorizontalPass(const Rendering::FrameBuffer& source, int radius, int threshold, float k);
    void VerticalPass(const Rendering::FrameBuffer& source, Rendering::FrameBuffer& destination, int radius,
                      float k, float strength);

    // Horizontally blurred bright pass, row-major, between the two passes of one call.
    std::vector<float> planeR_, planeG_, planeB_;
};

} // namespace Orvanti::Effects::Modifiers
