// HSV to bytes for the texture operations and the procedural generator: the colour kit's
// floor-wrapped HSV rule with each channel rounded half up and clamped to 0..255.
#pragma once

#include "core/ColorKit.h"

namespace Orvanti::Core::Textures {

struct Rgb8 {
    int R = 0, G = 0, B = 0;
};

inline Rgb8 HsvToRgb(float h, float s, float v) {
    const ColorKit::Rgb c = ColorKit::HsvToRgbFloorWrapped(h, s, v);
    return {ColorKit::UnitToByteRoundedHalfUp(c.R), ColorKit::UnitToByteRoundedHalfUp(c.G),
            ColorKit::UnitToByteRoundedHalfUp(c.B)};
}

} // namespace Orvanti::Core::Textures
