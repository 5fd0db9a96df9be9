// Opaque pixel from a colour of 0..1 channels, each clamped, scaled by 255 and rounded
// half up (NaN gives 0): the background and fog colours of the mesh effects.
#pragma once

#include <cstdint>

#include "core/Numeric.h"

namespace Orvanti::Effects::Sources {

inline uint32_t OpaqueRounded(float r, float g, float b) {
    auto channel = [](float v) {
        return static_cast<uint32_t>(Core::Num::ToInt(Core::Num::Clamp01(v) * 255.0f + 0.5f));
    };
    return 0xFF000000u | channel(r) << 16 | channel(g) << 8 | channel(b);
}

} // namespace Orvanti::Effects::Sources
