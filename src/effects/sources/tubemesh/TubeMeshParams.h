// Settings of the tube mesh: the two coaxial tubes with relief, twist and pulse, the
// camera, the tentacles, the core texture, light and fog. Stored as given: every minimum
// and clamp lives in the effect. A texture program, when set, wins over the procedural
// texture text. Sixty-two members are more than one describe list takes, so the member
// list is declared in two halves below (same derived equality, hash, text and JSON).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/Record.h"
#include "textures/TextureProgram.h"

namespace Orvanti::Core::Effects::Params {

struct TubeMeshParams {
    float InnerRadius = 1.5f;  // core radius; tentacles attach here
    float OuterRadius = 5.0f;  // wall radius before the pulse
    float InnerThickness = 0.15f;
    float OuterThickness = 0.25f;
    float InnerTwistRate = 0.3f;  // radians per unit of z; also the tentacles' sway frequency
    float InnerTwistSpeed = 0.8f;
    float InnerTwistAmplitude = 0.4f;
    float InnerWringDelay = 0.0f;  // phase lag of the twist per unit of z
    float OuterPulseAmount = 0.1f;
    float OuterPulseFrequency = 0.25f;
    float CamForwardSpeed = 2.5f;
    float CenterSwayAmp = 0.0f;
    float CameraRadiusFactor = 1.0f;  // 1: middle of the gap, 0: on the axis
    float Fov = 70.0f;  // degrees
    int32_t TentaclesPerRing = 8;  // at least 1 when used
    float TentacleDensity = 0.55f;  // 0..1 when used
    float TentacleJitterZ = 0.35f;  // fraction of the ring spacing, 0..1 when used
    float RingSpacingZ = 1.3f;  // at least 0.1 when used
    float TentacleRadiusMin = 0.1f;
    float TentacleRadiusMax = 0.24f;
    float TentacleTaperInner = 1.4f;
    float TentacleTaperOuter = 0.6f;
    float TentacleLagPerSegment = 0.08f;  // kept for scene files; not read
    float TentacleSag = 0.15f;
    float TentacleNoiseAmount = 0.08f;
    float TentacleAttachFlare = 0.45f;
    float TentacleEmbedDepth = 0.06f;
    int32_t TubeSegments = 24;  // at least 3 when used; caps rings per frame at 10000 / n
    int32_t TentacleUSteps = 6;  // at least 2 when used
    int32_t TentacleSides = 8;  // at least 3 when used
    float InnerReliefAmount = 0.0f;
    int32_t InnerRidgeCount = 6;
    float InnerRidgeSharpness = 0.5f;
    float InnerBumpFreqTheta = 3.0f;
    float InnerBumpFreqZ = 1.5f;
    float InnerReliefSeed = 0.0f;
    float OuterReliefAmount = 0.0f;
    int32_t OuterRidgeCount = 5;
    float OuterRidgeSharpness = 0.6f;
    float OuterBumpFreqTheta = 4.0f;
    float OuterBumpFreqZ = 1.2f;
    float OuterReliefSeed = 1.57f;
    float InnerTexFreqU = 6.0f;
    float InnerTexFreqV = 2.0f;
    std::string ProceduralTextureJson = "";  // core texture when no program is set
    float AmbientStrength = 0.14f;
    float DiffuseStrength = 0.85f;
    float SpecularStrength = 0.75f;
    float Glossiness = 48.0f;
    float EnvMapStrength = 0.55f;
    float FogDensity = 0.08f;  // kept for scene files; not read (the fog is linear)
    float MaxDistance = 28.0f;  // build range and fog end, at least 3 when used
    float LightX = 0.45f;
    float LightY = 0.8f;
    float LightZ = -0.4f;
    float BaseColorR = 0.42f;
    float BaseColorG = 0.6f;
    float BaseColorB = 0.97f;
    float FogColorR = 0.05f;
    float FogColorG = 0.08f;
    float FogColorB = 0.15f;
    std::shared_ptr<const Textures::TextureStudio::TextureProgram> TextureProgram;  // null: none
    // The shared default instance.
    static const TubeMeshParams& Default();
};

BOOST_DESCRIBE_BASES(TubeMeshParams)
BOOST_DESCRIBE_PROTECTED_MEMBERS(TubeMeshParams)
BOOST_DESCRIBE_PRIVATE_MEMBERS(TubeMeshParams)
inline auto boost_public_member_descriptor_fn(TubeMeshParams**) {
    return boost::describe::detail::member_descriptor_fn_impl<boost::describe::mod_public>(
        0 BOOST_DESCRIBE_PP_FOR_EACH(BOOST_DESCRIBE_MEMBER_IMPL, TubeMeshParams,
            InnerRadius, OuterRadius, InnerThickness, OuterThickness, InnerTwistRate, InnerTwistSpeed, InnerTwistAmplitude, InnerWringDelay, OuterPulseAmount, OuterPulseFrequency, CamForwardSpeed, CenterSwayAmp, CameraRadiusFactor, Fov, TentaclesPerRing, TentacleDensity, TentacleJitterZ, RingSpacingZ, TentacleRadiusMin, TentacleRadiusMax, TentacleTaperInner, TentacleTaperOuter, TentacleLagPerSegment, TentacleSag, TentacleNoiseAmount, TentacleAttachFlare, TentacleEmbedDepth, TubeSegments, TentacleUSteps, TentacleSides, InnerReliefAmount)
          BOOST_DESCRIBE_PP_FOR_EACH(BOOST_DESCRIBE_MEMBER_IMPL, TubeMeshParams,
            InnerRidgeCount, InnerRidgeSharpness, InnerBumpFreqTheta, InnerBumpFreqZ, InnerReliefSeed, OuterReliefAmount, OuterRidgeCount, OuterRidgeSharpness, OuterBumpFreqTheta, OuterBumpFreqZ, OuterReliefSeed, InnerTexFreqU, InnerTexFreqV, ProceduralTextureJson, AmbientStrength, DiffuseStrength, SpecularStrength, Glossiness, EnvMapStrength, FogDensity, MaxDistance, LightX, LightY, LightZ, BaseColorR, BaseColorG, BaseColorB, FogColorR, FogColorG, FogColorB, TextureProgram));
}
ORVANTI_RECORD_TRAITS(TubeMeshParams)

inline const TubeMeshParams& TubeMeshParams::Default() {
    static const TubeMeshParams instance{};
    return instance;
}

} // namespace Orvanti::Core::Effects::Params
