// HSV conversions shared by the texture operations and the procedural generator; channel
// results are rounded and clamped to 0..255 (NaN gives 0).
#pragma once

#include <cmath>

#include "core/HsvSector.h"
#include "core/Numeric.h"

namespace Orvanti::Core::Textures {

struct Rgb8 {
    int R = 0, G = 0, B = 0;
};

inline int ToByte(float c) {
    const int v = Num::ToInt(c * 255.0f + 0.5f);
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

inline Rgb8 HsvToRgb(float h, float s, float v) {
    const float h6 = (h - std::floor(h)) * 6.0f;
    const int i = Num::ToInt(h6);
    const float f = h6 - static_cast<float>(i);
    const float p = (1.0f - s) * v;
    const float q = (1.0f - s * f) * v;
    const float t = (1.0f - (1.0f - f) * s) * v;
    const HsvChannels c = HsvSector(i % 6, v, p, q, t);
    return {ToByte(c.R), ToByte(c.G), ToByte(c.B)};
}

} // namespace Orvanti::Core::Textures
