// Contour of a layer: a 3 × 3 Sobel filter on the Rec. 601 luma (neighbours clamped at the
// buffer's edges), each channel moved from the source towards edge × edge colour. Owns one
// luma plane for very wide layers (others keep three luma rows per band); nothing else persists.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/ColorKit.h"
#include "core/Numeric.h"

#include "effects/modifiers/ContourParams.h"
#include "effects/modifiers/IModifierEffect.h"

namespace Orvanti::Effects::Modifiers {

class ContourModifier final : public IModifierEffect {
public:
    void Apply(const Rendering::EffectContext& context, const Rendering::FrameBuffer& source,
               Rendering::FrameBuffer& destination) override;

    // clamp((int)((b − a) × t + a), 0, 255), the difference taken in integers.
    static int Lerp8(int a, int b, float t) {
        // 64-bit difference: a saturated edge target must not overflow.
        const float diff = static_cast<float>(static_cast<int64_t>(b) - static_cast<int64_t>(a));
        return Core::ColorKit::ByteTruncated(diff * t + static_cast<float>(a));
    }

    struct EdgeConstants {
        float Amount;  // 0.0005 < Amount ≤ 1
        float Boost;   // ≥ 0
        float ColorR, ColorG, ColorB;
    };
    // Widest picture whose luma rows a band keeps on its stack; wider ones take a whole plane.
    static constexpr int kMaxFusedWidth = 4096;

    // Luma and edges of rows [y0, y1) in one pass, three luma rows at a time (the same bytes
    // as LumaRows then EdgeRows); width at most kMaxFusedWidth.
    static void FusedRows(const Rendering::FrameBuffer& source, Rendering::FrameBuffer& destination, int y0, int y1,
                          const EdgeConstants& c, bool fourLane);
    // Rec. 601 luma (0..1) of rows [y0, y1) into the plane.
    static void LumaRows(const Rendering::FrameBuffer& source, float* luma, int y0, int y1);
    // Sobel edge and mix for rows [y0, y1). The four-pixel form gives the same bytes and is
    // valid only for edge colours within 0..1 (targets within a byte).
    static void EdgeRows(const Rendering::FrameBuffer& source, const float* luma, Rendering::FrameBuffer& destination,
                         int y0, int y1, const EdgeConstants& c, bool fourLane);

    // The 4-lane path: luma in 1/16 byte levels and the Sobel sums in 16-bit lanes, eight
    // pixels at a time; the mix as EdgeRow's. Edge colours within
    // 0..1 only. Against the exact path over 60 frames of the line field (1280×720): the show's
    // contour (amount 0.4, boost 2) differs in 2,484 of 55.3 M pixels, by at most 1 level per
    // channel; side by side (TOVREL_AGREEMENT_PPM) no visible change.
    static void FusedRowsFixed(const Rendering::FrameBuffer& source, Rendering::FrameBuffer& destination, int y0,
                               int y1, const EdgeConstants& c);

private:
    static void EdgeRowFixed(const int16_t* up, const int16_t* mid, const int16_t* down, const uint32_t* in,
                             uint32_t* out, int w, const EdgeConstants& c);
    static void LumaRow(const uint32_t* in, float* out, int w);
    // One pixel moved from its channels towards edge × colour by the amount, alpha kept.
    static uint32_t MixPixel(uint32_t px, float edge, const EdgeConstants& c) {
        const int r = Lerp8(static_cast<int>((px >> 16) & 0xFFu), Core::Num::ToInt(edge * c.ColorR * 255.0f), c.Amount);
        const int g = Lerp8(static_cast<int>((px >> 8) & 0xFFu), Core::Num::ToInt(edge * c.ColorG * 255.0f), c.Amount);
        const int b = Lerp8(static_cast<int>(px & 0xFFu), Core::Num::ToInt(edge * c.ColorB * 255.0f), c.Amount);
        return (px & 0xFF000000u) | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
               static_cast<uint32_t>(b);
    }
    static void EdgeRow(const float* up, const float* mid, const float* down, const uint32_t* in, uint32_t* out, int w,
                        const EdgeConstants& c, bool fourLane);

    std::vector<float> luma_; // the whole plane, for pictures wider than kMaxFusedWidth
};

} // namespace Orvanti::Effects::Modifiers
