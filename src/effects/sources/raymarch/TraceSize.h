// The traced size of the ray-marched effects that follow the resolution scale: the scale
// clamped to 0.25..1; below 0.999 each side is the rounded (halves to even) scaled side,
// at least 8 pixels; otherwise the target's own size.
#pragma once

#include <algorithm>

#include "core/Numeric.h"

namespace Orvanti::Effects::Sources {

inline void ReducedTraceSize(int width, int height, float resolutionScale, int& traceWidth, int& traceHeight) {
    const float s = Core::Num::Clamp(resolutionScale, 0.25f, 1.0f);
    if (s < 0.999f) {
        traceWidth = std::max(8, Core::Num::RoundEvenToInt(s * static_cast<float>(width)));
        traceHeight = std::max(8, Core::Num::RoundEvenToInt(s * static_cast<float>(height)));
    } else {
        traceWidth = width;
        traceHeight = height;
    }
}

} // namespace Orvanti::Effects::Sources
