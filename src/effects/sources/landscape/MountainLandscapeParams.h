// Parameters of the ray-cast mountain landscape. Stored as given; the effect clamps.
#pragma once

#include <cstdint>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

struct MountainLandscapeParams {
    float FlySpeed = 40.0f;          // camera travel along world x, units per second
    float FlyHeight = 28.0f;         // camera height, world units
    float Horizon = 0.42f;           // horizon row as a fraction of the frame height
    float ViewDistance = 300.0f;     // farthest sample, haze reference distance
    float TerrainScale = 1.0f;
    float HeightScale = 55.0f;
    int32_t Octaves = 4;             // clamped to 1..5
    int32_t SkyMode = 0;             // 0..3, others act as 0
    float HazeDensity = 0.6f;
    float AmbientLight = 0.18f;
    float DiffuseStrength = 0.72f;
    float SpecularStrength = 0.5f;
    float SpecularPower = 8.0f;
    float LightAngle = 0.7f;         // azimuth, radians
    float LightElevation = 0.6f;     // radians
    float TerrainColorShift = 0.0f;  // hue turns, palette 3 only
    int32_t ColorPalette = 0;        // 0..3, others act as 0
    float FlashBrightness = 0.35f;
};
ORVANTI_RECORD(MountainLandscapeParams, FlySpeed, FlyHeight, Horizon, ViewDistance, TerrainScale, HeightScale,
               Octaves, SkyMode, HazeDensity, AmbientLight, DiffuseStrength, SpecularStrength, SpecularPower,
               LightAngle, LightElevation, TerrainColorShift, ColorPalette, FlashBrightness)

} // namespace Orvanti::Core::Effects::Params
