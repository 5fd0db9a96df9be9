// Settings of the bloom modifier: how strongly the box-blurred bright pass is added back,
// the box radius in pixels and the luma threshold of the bright pass.
#pragma once

#include <cstdint>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

struct BloomParams {
    float Strength = 0.6f;    // 0.001 or less: plain copy
    int32_t Radius = 6;       // box radius; capped at the larger picture side; 0 or less: plain copy
    float Threshold = 0.35f;  // clamped to 0..1, compared with the integer luma
};
ORVANTI_RECORD(BloomParams, Strength, Radius, Threshold)

} // namespace Orvanti::Core::Effects::Params
