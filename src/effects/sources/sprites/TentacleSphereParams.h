// Parameters of the tentacle sphere: the dot sphere, the tentacles, their physics model,
// the rotation and the colour scheme. Values are stored as given; clamps live in the effect.
#pragma once

#include <cstdint>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

struct TentacleSphereParams {
    float SphereRadius = 0.5f;       // world units; the camera stands 3 units from the centre
    float SphereDetail = 1.0f;       // max(8, 12 × it) rings of max(12, 20 × it) dots
    float ParticleSize = 1.2f;       // sphere dot glow radius, frame heights / 200
    int32_t TentacleCount = 8;       // clamped to 1..24
    int32_t SegmentCount = 10;       // points per tentacle with its root, clamped to 2..20
    float SegmentLength = 0.14f;
    float TentacleWidth = 1.0f;
    int32_t PhysicsMode = 0;         // 1 = lag model, anything else = springs
    float SpringStrength = 8.0f;
    float Damping = 3.5f;
    float LagFactor = 0.12f;         // old direction kept per 1/60 s, clamped to 0..0.999
    float RotSpeedX = 0.3f;          // radians per second
    float RotSpeedY = 0.7f;
    float RotSpeedZ = 0.15f;
    int32_t ColorScheme = 0;         // 0..3, other values act as 0
};
ORVANTI_RECORD(TentacleSphereParams, SphereRadius, SphereDetail, ParticleSize, TentacleCount, SegmentCount,
               SegmentLength, TentacleWidth, PhysicsMode, SpringStrength, Damping, LagFactor, RotSpeedX, RotSpeedY,
               RotSpeedZ, ColorScheme)

} // namespace Orvanti::Core::Effects::Params
