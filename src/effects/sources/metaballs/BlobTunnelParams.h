// Settings of the blob tunnel: flight, tunnel shape, rings of balls, mesh density,
// material, light, fog and background. Stored as given; every clamp lives in
// BlobTunnelSourceEffect.
#pragma once

#include <cstdint>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

struct BlobTunnelParams {
    float Speed = 2.2f;            // world units per second; changes keep the travel continuous
    float ViewDistance = 8.0f;     // far end of the mesh and of the fog; at least 1.3
    float FovDegrees = 78.0f;      // vertical
    float TunnelRadius = 2.0f;     // at least 0.2
    float CurveAmount = 1.1f;      // bend amplitude in x and y
    float CurveFrequency = 0.35f;  // radians per unit z for x; y uses 0.7 × this
    float SliceSpacing = 0.55f;    // ring distance along z; at least 0.1
    int32_t BallsPerRing = 10;     // 3..64 when used
    float WallWobble = 0.18f;      // relative per-ball radius wobble; at least 0
    float WobbleSpeed = 0.6f;      // radians per second; phase-continuous
    float RippleAmount = 0.0f;     // relative radius ripple along z
    float RippleFrequency = 1.2f;  // radians per unit z
    float RippleSpeed = 0.0f;      // radians per second; phase-continuous
    float BlobRadius = 0.95f;      // at least 0.05
    float BlobThreshold = 0.4f;    // iso level of the field
    int32_t GridResolution = 46;   // cells along the largest extent at full quality
    float ColorR = 0.55f;
    float ColorG = 0.7f;
    float ColorB = 1.0f;
    float AmbientStrength = 0.14f; // at most 1.2
    float DiffuseStrength = 0.85f;
    float SpecularStrength = 0.7f;
    float Glossiness = 26.0f;      // at least 1
    float EnvMapStrength = 0.35f;  // additive environment term; at least 0
    float LightX = 0.3f;
    float LightY = 0.5f;
    float LightZ = -0.8f;
    float FogStart = 2.0f;         // at least 0.1
    float BgR = 0.02f;             // background fill and fog colour
    float BgG = 0.02f;
    float BgB = 0.05f;
};
ORVANTI_RECORD(BlobTunnelParams, Speed, ViewDistance, FovDegrees, TunnelRadius, CurveAmount, CurveFrequency,
               SliceSpacing, BallsPerRing, WallWobble, WobbleSpeed, RippleAmount, RippleFrequency, RippleSpeed,
               BlobRadius, BlobThreshold, GridResolution, ColorR, ColorG, ColorB, AmbientStrength, DiffuseStrength,
               SpecularStrength, Glossiness, EnvMapStrength, LightX, LightY, LightZ, FogStart, BgR, BgG, BgB)

} // namespace Orvanti::Core::Effects::Params
