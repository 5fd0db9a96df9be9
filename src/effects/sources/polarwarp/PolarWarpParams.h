// Settings of the polar warp. Stored as given: every clamp lives in the effect.
#pragma once

#include <cstdint>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {
struct PolarWarpParams {
    float Speed = 0.5f;            // depth coordinate falls by this per second
    float ZoomPulse = 0.2f;        // extra depth speed per unit of flash
    float SpiralAmount = 0.0f;
    float Twist = 0.0f;
    int32_t AngularTiles = 1;      // at least 1 when used
    int32_t ColorMode = 0;         // 1 fire, 2 ice, 3 mono, other plasma
    float ColorSpeed = 0.4f;
    float RadiusWarpAmp = 0.15f;   // half frame heights
    float RadiusWarpFreq = 6.0f;   // wobble lobes per turn
    float FlashBrightness = 0.4f;
};
ORVANTI_RECORD(PolarWarpParams, Speed, ZoomPulse, SpiralAmount, Twist, AngularTiles, ColorMode, ColorSpeed,
               RadiusWarpAmp, RadiusWarpFreq, FlashBrightness)
} // namespace Orvanti::Core::Effects::Params
