// Settings of the woven tube: two coaxial walls around the z axis, rings of tapered,
// drooping tentacles between them, lighting, glow, pulses, fog and march limits. Stored as
// given; every clamp lives in the effect. Default() is a new record equal to the member
// defaults, which are also what absent JSON keys take.
#pragma once

#include <cstdint>

#include "core/Record.h"
#include "core/WideRecord.h"

namespace Orvanti::Core::Effects::Params {

struct TubeWeaveParams {
    float InnerRadius = 1.5f;
    float OuterRadius = 5.0f;            // before the pulse
    float InnerThickness = 0.15f;        // half thickness of the inner shell
    float OuterThickness = 0.25f;
    float InnerTwistRate = 0.3f;         // radians per unit of z
    float InnerTwistSpeed = 0.8f;        // radians per second
    float OuterPulseAmount = 0.1f;
    float OuterPulseFrequency = 0.25f;
    float CamForwardSpeed = 2.5f;
    float CenterSwayAmp = 0.0f;
    int32_t TentaclesPerRing = 8;        // below 1 counts as 1
    float TentacleDensity = 0.55f;       // clamped to 0..1
    float TentacleJitterZ = 0.35f;       // share of the ring spacing, clamped to 0..1
    float RingSpacingZ = 1.3f;
    float TentacleRadiusMin = 0.1f;
    float TentacleRadiusMax = 0.24f;
    float TentacleTaperInner = 1.4f;
    float TentacleTaperOuter = 0.6f;
    float TentacleLagPerSegment = 0.08f;
    float TentacleSag = 0.15f;
    float TentacleNoiseAmount = 0.08f;
    float SpecularStrength = 0.75f;
    float Glossiness = 48.0f;
    float FresnelStrength = 0.55f;
    float AmbientStrength = 0.14f;
    float AoStrength = 0.35f;            // off at 0.001 or less
    float GlowAmount = 0.15f;
    float FogDensity = 0.08f;
    float SmoothUnionRadius = 0.18f;
    float EnvMapStrength = 0.65f;
    float EnvMapScrollSpeed = 0.15f;
    float EmissivePulseStrength = 0.9f;  // off at 0.001 or less
    float EmissivePulseSpeed = 2.5f;
    float EmissivePulseDensity = 6.0f;
    float LightX = 0.45f;
    float LightY = 0.8f;
    float LightZ = -0.4f;
    float BaseColorAR = 0.35f;           // colour A faces up, colour B down
    float BaseColorAG = 0.55f;
    float BaseColorAB = 0.95f;
    float BaseColorBR = 0.7f;
    float BaseColorBG = 0.85f;
    float BaseColorBB = 1.0f;
    float AccentColorR = 0.85f;
    float AccentColorG = 0.95f;
    float AccentColorB = 1.0f;
    float GlowColorR = 0.35f;
    float GlowColorG = 0.7f;
    float GlowColorB = 1.0f;
    float FogColorR = 0.05f;
    float FogColorG = 0.08f;
    float FogColorB = 0.15f;
    int32_t MaxSteps = 56;
    float HitEpsilon = 0.005f;
    float StepScale = 0.85f;             // inside the tentacle band
    float MaxDistance = 30.0f;
    float NormalEpsilon = 0.015f;
    float FogEarlyExitAlpha = 0.03f;     // clamped to 0.001..0.5
    float StepScaleOuter = 1.0f;         // outside the tentacle band

    // A new record with the defaults above; callers compare by value.
    static TubeWeaveParams Default() { return TubeWeaveParams{}; }
};
ORVANTI_RECORD_WIDE(TubeWeaveParams,
    (InnerRadius, OuterRadius, InnerThickness, OuterThickness, InnerTwistRate, InnerTwistSpeed, OuterPulseAmount,
     OuterPulseFrequency, CamForwardSpeed, CenterSwayAmp, TentaclesPerRing, TentacleDensity, TentacleJitterZ,
     RingSpacingZ, TentacleRadiusMin, TentacleRadiusMax, TentacleTaperInner, TentacleTaperOuter,
     TentacleLagPerSegment, TentacleSag, TentacleNoiseAmount, SpecularStrength, Glossiness, FresnelStrength,
     AmbientStrength, AoStrength, GlowAmount, FogDensity, SmoothUnionRadius),
    (EnvMapStrength, EnvMapScrollSpeed, EmissivePulseStrength, EmissivePulseSpeed, EmissivePulseDensity, LightX,
     LightY, LightZ, BaseColorAR, BaseColorAG, BaseColorAB, BaseColorBR, BaseColorBG, BaseColorBB, AccentColorR,
     AccentColorG, AccentColorB, GlowColorR, GlowColorG, GlowColorB, FogColorR, FogColorG, FogColorB, MaxSteps,
     HitEpsilon, StepScale, MaxDistance, NormalEpsilon, FogEarlyExitAlpha, StepScaleOuter))

} // namespace Orvanti::Core::Effects::Params
