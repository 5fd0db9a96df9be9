// Settings of the cube explosion: cycle timing, the hero cube and its fracture, build-up,
// explosion, physics, debris, flash, shake, glow, camera, light, colours and fog. Lengths in
// world units (y up), times in seconds, angles in radians, colours 0..1. Stored as given:
// every clamp lives in the effect. Sixty members are more than one describe list takes, so
// the member list is declared in two halves below (same derived equality, hash, text, JSON).
#pragma once

#include <cstdint>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

struct CubeExplosionParams {
    float BuildupDuration = 1.4f;  // seconds from cycle start to the explosion
    float SimulationDuration = 6.5f;  // only lengthens the cycle
    float LoopRestDuration = 1.6f;  // added to the cycle when Loop is on
    bool Loop = true;
    float HeroCubeSize = 2.6f;
    float HeroCubeX = 0.0f;
    float HeroCubeY = 1.2f;
    float HeroCubeZ = 8.0f;
    int32_t FractureGrid = 4;  // chunks per edge, 1..8 when used
    float BuildupTremble = 0.06f;
    float BuildupCompression = 0.08f;
    float BuildupSpinSpeed = 0.9f;
    float ExplosionStrength = 9.0f;
    float ExplosionVariance = 0.45f;
    float ExplosionUpwardBias = 2.0f;
    float AngularKick = 7.0f;
    float Gravity = 11.5f;
    float LinearDamping = 0.25f;
    float AngularDamping = 0.55f;
    float FloorY = -2.0f;
    float Bounce = 0.38f;
    float Friction = 0.72f;
    bool ChunkCollisions = true;
    int32_t DebrisPerChunk = 7;  // below 1: none; at most 2048 pieces in all
    float DebrisSizeMin = 0.05f;
    float DebrisSizeMax = 0.16f;
    float DebrisLifetime = 4.5f;
    float DebrisExplosionStr = 14.0f;
    float DebrisFadeTime = 1.0f;
    float FlashIntensity = 1.3f;  // 1 or more paints the frame white
    float FlashDecay = 2.8f;
    float CameraShakeAmount = 0.3f;
    float CameraShakeDecay = 2.6f;
    float GlowStrength = 0.75f;
    float GlowDuration = 1.1f;  // 0.01 or less: 0.5 s
    float CameraFovDegrees = 72.0f;  // vertical, degrees
    float CameraOrbitSpeed = 0.05f;
    float CameraDriftX = 0.0f;
    float CameraDriftY = 0.0f;
    float AmbientStrength = 0.2f;
    float DiffuseStrength = 0.85f;
    float SpecularStrength = 0.6f;
    float Glossiness = 32.0f;
    float LightX = 0.45f;
    float LightY = 0.85f;
    float LightZ = -0.35f;
    float BaseColorR = 0.9f;
    float BaseColorG = 0.42f;
    float BaseColorB = 0.18f;
    float DebrisColorR = 1.0f;
    float DebrisColorG = 0.78f;
    float DebrisColorB = 0.35f;
    float FloorColorR = 0.12f;
    float FloorColorG = 0.08f;
    float FloorColorB = 0.06f;
    float BgR = 0.035f;  // background and fog colour
    float BgG = 0.04f;
    float BgB = 0.06f;
    float FogStart = 12.0f;
    float FogEnd = 30.0f;  // also sets the floor's depth and width
    // The shared default instance.
    static const CubeExplosionParams& Default();
};

BOOST_DESCRIBE_BASES(CubeExplosionParams)
BOOST_DESCRIBE_PROTECTED_MEMBERS(CubeExplosionParams)
BOOST_DESCRIBE_PRIVATE_MEMBERS(CubeExplosionParams)
inline auto boost_public_member_descriptor_fn(CubeExplosionParams**) {
    return boost::describe::detail::member_descriptor_fn_impl<boost::describe::mod_public>(
        0 BOOST_DESCRIBE_PP_FOR_EACH(BOOST_DESCRIBE_MEMBER_IMPL, CubeExplosionParams,
            BuildupDuration, SimulationDuration, LoopRestDuration, Loop, HeroCubeSize, HeroCubeX, HeroCubeY, HeroCubeZ, FractureGrid, BuildupTremble, BuildupCompression, BuildupSpinSpeed, ExplosionStrength, ExplosionVariance, ExplosionUpwardBias, AngularKick, Gravity, LinearDamping, AngularDamping, FloorY, Bounce, Friction, ChunkCollisions, DebrisPerChunk, DebrisSizeMin, DebrisSizeMax, DebrisLifetime, DebrisExplosionStr, DebrisFadeTime, FlashIntensity)
          BOOST_DESCRIBE_PP_FOR_EACH(BOOST_DESCRIBE_MEMBER_IMPL, CubeExplosionParams,
            FlashDecay, CameraShakeAmount, CameraShakeDecay, GlowStrength, GlowDuration, CameraFovDegrees, CameraOrbitSpeed, CameraDriftX, CameraDriftY, AmbientStrength, DiffuseStrength, SpecularStrength, Glossiness, LightX, LightY, LightZ, BaseColorR, BaseColorG, BaseColorB, DebrisColorR, DebrisColorG, DebrisColorB, FloorColorR, FloorColorG, FloorColorB, BgR, BgG, BgB, FogStart, FogEnd));
}
ORVANTI_RECORD_TRAITS(CubeExplosionParams)

inline const CubeExplosionParams& CubeExplosionParams::Default() {
    static const CubeExplosionParams instance{};
    return instance;
}

} // namespace Orvanti::Core::Effects::Params
