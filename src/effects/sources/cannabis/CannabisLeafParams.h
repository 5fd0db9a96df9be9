// Parameters of the cannabis leaf. Stored as given; the effect clamps.
#pragma once

#include <cstdint>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

struct CannabisLeafParams {
    float ManualParts = -1.0f;       // ≥ 0: that many leaflets (truncated, at most 7); < 0: grow over time
    float TickInterval = 1.0f;       // seconds per added leaflet
    float Scale = 1.0f;              // leaf size relative to the frame height
    float Y = 0.42f;                 // base point, fraction of the frame height from the top
    int32_t ColorScheme = 0;
};
ORVANTI_RECORD(CannabisLeafParams, ManualParts, TickInterval, Scale, Y, ColorScheme)

} // namespace Orvanti::Core::Effects::Params
