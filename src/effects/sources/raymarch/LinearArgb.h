// Linear 0..1 colour channels to one opaque 0xAARRGGBB pixel, without a gamma curve: each
// channel clamped to 0..1 (NaN gives 0), times 255, plus 0.5, truncated.
#pragma once

#include <cstdint>

namespace Orvanti::Effects::Sources {

inline uint32_t LinearToArgb(float r, float g, float b) {
    auto channel = [](float c) {
        const float clamped = c > 0.0f ? (c < 1.0f ? c : 1.0f) : 0.0f;  // NaN → 0
        return static_cast<uint32_t>(clamped * 255.0f + 0.5f);
    };
    return 0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
}

} // namespace Orvanti::Effects::Sources
