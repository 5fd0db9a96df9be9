// Settings of the distortion map modifier: which displacement field, how strong, and the
// red/blue split along it.
#pragma once

#include <cstdint>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

struct DistortionMapParams {
    int32_t Mode = 0;            // 0 wave, 1 noise, 2 ripple, 3 bulge, 4 shockwave; others displace nothing
    float Strength = 0.018f;     // k = flash × FlashStrength + Strength
    float Frequency = 3.5f;      // spatial frequency of wave, noise and ripple
    float Speed = 0.6f;          // animation rate
    float DirectionAngle = 0.0f; // wave direction, degrees
    float CenterX = 0.5f;        // ripple, bulge and shockwave centre, fractions of the picture
    float CenterY = 0.5f;
    float ChromaShift = 0.0f;    // above 0.001 red and blue are read farther and nearer
    float ShockwaveSpeed = 1.2f; // phase growth per second
    float FlashStrength = 0.5f;  // strength added per unit of flash
};
ORVANTI_RECORD(DistortionMapParams, Mode, Strength, Frequency, Speed, DirectionAngle, CenterX, CenterY, ChromaShift,
               ShockwaveSpeed, FlashStrength)

} // namespace Orvanti::Core::Effects::Params
