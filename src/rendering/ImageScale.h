// Bilinear resampling of 0xAARRGGBB pixel arrays (raw arrays, not frame buffers), used by
// effects that render at reduced size and scale up.
#pragma once

#include <cstdint>

namespace Orvanti::Rendering {

class ImageScale {
public:
    // Throws std::invalid_argument for an empty source.
    static void UpscaleBilinear(const uint32_t* source, int sourceWidth, int sourceHeight, uint32_t* destination,
                                int destinationWidth, int destinationHeight);
    // Channels of the four taps weighted and truncated, no clamping.
    static uint32_t BilerpArgb(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, float fx, float fy);
};

} // namespace Orvanti::Rendering
