// Settings of the alien lifeform: the blob creatures (size, chain, gait, squash, wobble),
// the terrain, the blob and terrain shading, fog and the camera, and how many creatures
// walk in which lanes. Stored as given; every clamp lives in the effect.
#pragma once

#include <cstdint>

#include "core/Record.h"
#include "effects/sources/raymarch/AlienWalkMode.h"

namespace Orvanti::Core::Effects::Params {

struct AlienLifeformParams {
    int32_t BlobCount = 8;                  // blobs per creature, clamped to 1..16
    float BlobBaseRadius = 0.45f;
    float BlobRadiusVariation = 0.28f;
    float BlobSpacing = 0.68f;
    float BlobSmoothness = 0.38f;           // smooth-minimum radius; widens every creature's bound
    float MoveSpeed = 0.5f;                 // Bounce only
    float BounceAmplitude = 0.58f;
    float BounceFrequency = 0.95f;
    float PhaseOffsetStep = 0.18f;          // cycles across the chain
    AlienWalkMode WalkMode = AlienWalkMode::Bounce;
    float TumbleFlipsPerSecond = 0.45f;     // at least 0.01
    float TumbleRestFraction = 0.35f;       // clamped to 0..0.95
    float TumbleGravityCompression = 0.35f;
    float CompressionAmount = 0.3f;
    float StretchAmount = 0.15f;
    float IndependentMotionAmount = 0.09f;
    float PerBlobNoiseAmount = 0.04f;
    float TerrainAmplitude = 0.32f;
    float TerrainFrequency = 0.55f;         // scales x only
    float AmbientStrength = 0.14f;
    float DiffuseStrength = 0.82f;
    float SpecularStrength = 0.75f;
    float Shininess = 48.0f;
    float EnvMapStrength = 0.42f;
    float ShadowStrength = 0.6f;
    float ShadowSoftness = 1.2f;
    float AtmosphereStrength = 0.38f;       // no fog at 0.001 or less
    float CameraAnimSpeed = 1.0f;           // 0.001 or less: the following camera
    int32_t ClusterCount = 3;               // creatures, clamped to 1..8
    float ClusterZSpacing = 3.2f;
    float ClusterXStagger = 0.7f;
};
ORVANTI_RECORD(AlienLifeformParams, BlobCount, BlobBaseRadius, BlobRadiusVariation, BlobSpacing, BlobSmoothness,
               MoveSpeed, BounceAmplitude, BounceFrequency, PhaseOffsetStep, WalkMode, TumbleFlipsPerSecond,
               TumbleRestFraction, TumbleGravityCompression, CompressionAmount, StretchAmount, IndependentMotionAmount,
               PerBlobNoiseAmount, TerrainAmplitude, TerrainFrequency, AmbientStrength, DiffuseStrength,
               SpecularStrength, Shininess, EnvMapStrength, ShadowStrength, ShadowSoftness, AtmosphereStrength,
               CameraAnimSpeed, ClusterCount, ClusterZSpacing, ClusterXStagger)

} // namespace Orvanti::Core::Effects::Params
