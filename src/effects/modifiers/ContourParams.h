// Settings of the contour modifier: mix towards the Sobel edge picture, gain on the edge
// magnitude and the edge colour.
#pragma once

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

struct ContourParams {
    float Amount = 1.0f;  // clamped to 0..1; 0.0005 or less: plain copy
    float Boost = 1.0f;   // negative counts as 0
    float ColorR = 1.0f;
    float ColorG = 1.0f;
    float ColorB = 1.0f;
};
ORVANTI_RECORD(ContourParams, Amount, Boost, ColorR, ColorG, ColorB)

} // namespace Orvanti::Core::Effects::Params
