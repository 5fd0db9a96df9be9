// Settings of the floor-and-ceiling planes. Stored as given: the effect clamps the styles,
// normalises the light and bounds the fog where it reads them.
#pragma once

#include <cstdint>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {
struct FloorCeilingParams {
    float CameraX = 0.0f;
    float CameraZ = 0.0f;
    float CameraAngle = 0.0f;       // radians; view direction (cos a, sin a) in x-z
    float CameraHeight = 1.5f;      // distance of the eye from each plane
    float CameraSpeed = 2.0f;
    float CameraRotSpeed = 0.3f;    // radians per second
    float FieldOfView = 66.0f;      // horizontal, degrees
    float HorizonFraction = 0.5f;
    int32_t FloorStyle = 0;         // texture style by number, clamped to 0..4
    int32_t FloorSeed = 0;
    float FloorTexScale = 1.0f;     // repeats per world unit
    float FloorWarpAmp = 0.3f;
    float FloorWarpFreq = 1.0f;
    float FloorWarpSpeed = 0.5f;
    float FloorFogDens = 0.5f;
    int32_t CeilStyle = 2;
    int32_t CeilSeed = 42;
    float CeilTexScale = 1.0f;
    float CeilWarpAmp = 0.2f;
    float CeilWarpFreq = 1.5f;
    float CeilWarpSpeed = 0.4f;
    float CeilFogDens = 0.6f;
    float FogColorR = 0.0f;
    float FogColorG = 0.0f;
    float FogColorB = 0.0f;
    float LightDirX = 0.4f;         // toward the light; y points from floor to ceiling
    float LightDirY = -1.0f;
    float LightDirZ = 0.3f;
    float LightColorR = 1.0f;
    float LightColorG = 1.0f;
    float LightColorB = 1.0f;
    float AmbientStrength = 1.0f;
    float DiffuseStrength = 0.0f;   // lit only when diffuse + specular > 0.001
    float SpecularStrength = 0.0f;
    float Shininess = 32.0f;
    float BumpStrength = 0.0f;
};
ORVANTI_RECORD(FloorCeilingParams, CameraX, CameraZ, CameraAngle, CameraHeight, CameraSpeed, CameraRotSpeed,
               FieldOfView, HorizonFraction, FloorStyle, FloorSeed, FloorTexScale, FloorWarpAmp, FloorWarpFreq,
               FloorWarpSpeed, FloorFogDens, CeilStyle, CeilSeed, CeilTexScale, CeilWarpAmp, CeilWarpFreq,
               CeilWarpSpeed, CeilFogDens, FogColorR, FogColorG, FogColorB, LightDirX, LightDirY, LightDirZ,
               LightColorR, LightColorG, LightColorB, AmbientStrength, DiffuseStrength, SpecularStrength, Shininess,
               BumpStrength)
} // namespace Orvanti::Core::Effects::Params
