// Settings of the posterize modifier: number of luma steps and the mix with the source.
#pragma once

#include <cstdint>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

struct PosterizeParams {
    int32_t Bands = 4;  // below 2: plain copy
    float Mix = 1.0f;   // clamped to 0..1; 0.0005 or less: plain copy
};
ORVANTI_RECORD(PosterizeParams, Bands, Mix)

} // namespace Orvanti::Core::Effects::Params
