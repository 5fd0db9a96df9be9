// Parameters of the lit bump-mapped relief. Nothing is validated or clamped.
#pragma once

#include <cstdint>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

struct BumpMapParams {
    float ObjectR = 0.5f;            // surface colour at height 0
    float ObjectG = 0.7f;
    float ObjectB = 1.0f;
    float AmbientLight = 0.12f;
    float DiffuseStrength = 0.75f;
    float SpecularStrength = 0.9f;
    float SpecularPower = 32.0f;
    float LightX = 0.6f;
    float LightY = 0.7f;
    float LightZ = 1.5f;             // towards the viewer
    float LightOrbitSpeed = 0.5f;    // radians per second
    bool AnimatedLight = true;
    int32_t HeightPattern = 0;       // 0..3, others act as 0
    float BumpFrequency = 3.5f;
    float BumpAmplitude = 1.0f;
    float ScrollX = 0.08f;           // frame widths per second
    float ScrollY = 0.06f;           // frame heights per second
    float HeightColorize = 0.4f;
    float FlashSpecBoost = 0.5f;
};
ORVANTI_RECORD(BumpMapParams, ObjectR, ObjectG, ObjectB, AmbientLight, DiffuseStrength, SpecularStrength,
               SpecularPower, LightX, LightY, LightZ, LightOrbitSpeed, AnimatedLight, HeightPattern, BumpFrequency,
               BumpAmplitude, ScrollX, ScrollY, HeightColorize, FlashSpecBoost)

} // namespace Orvanti::Core::Effects::Params
