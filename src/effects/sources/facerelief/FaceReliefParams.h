// Parameters of the face relief: three image paths, the grid, the relief depth and its
// morph, the pose, the lighting, the 2-D post passes and the camera. Values are stored as
// given; the grid, reveal and morph clamps live in FaceReliefEffect.
#pragma once

#include <cstdint>
#include <string>

#include "core/IEffectParams.h"
#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

struct FaceReliefParams {
    std::string FaceTexturePath;  // resampled to 256 x 256; empty or missing: clay colour
    std::string DepthMapPath;     // brightness = depth, at most 512 per axis; empty or missing: dome
    std::string DepthMapPath2;    // morph target; empty or missing: dome
    float DepthMorph = 0.0f;      // 0 first image .. 1 second, clamped
    int32_t GridResolutionX = 64; // cells across, clamped to 4..128
    int32_t GridResolutionY = 64; // cells down, clamped to 4..128
    float DepthScale = 0.35f;     // world units depth 1 comes toward the camera
    float RevealProgress = 1.0f;  // factor on DepthScale, clamped to 0..1
    float YawDegrees = 0.0f;
    float PitchDegrees = 0.0f;    // applied first
    float RollDegrees = 0.0f;     // applied last
    float LightX = 0.6f;
    float LightY = 1.2f;
    float LightZ = -2.0f;
    float AmbientLight = 0.25f;
    float DiffuseStrength = 0.9f;
    float SpecularStrength = 0.25f;
    float SpecularPower = 18.0f;
    float FogStrength = 0.0f;     // stored, never read
    float GlowStrength = 0.12f;
    float DitherStrength = 0.04f;
    float NoiseStrength = 0.0f;
    float Contrast = 1.05f;
    float Brightness = 0.0f;
    float FaceScale = 1.0f;       // grid width and height in world units
    float FaceOffsetX = 0.0f;
    float FaceOffsetY = 0.0f;
    float CameraZ = -2.5f;        // the grid follows it, so it changes nothing visible
    float FovDegrees = 55.0f;

    // The shared default instance, used when a layer carries no FaceReliefParams.
    static const FaceReliefParams& Default();
};
ORVANTI_RECORD(FaceReliefParams, FaceTexturePath, DepthMapPath, DepthMapPath2, DepthMorph, GridResolutionX,
               GridResolutionY, DepthScale, RevealProgress, YawDegrees, PitchDegrees, RollDegrees, LightX, LightY,
               LightZ, AmbientLight, DiffuseStrength, SpecularStrength, SpecularPower, FogStrength, GlowStrength,
               DitherStrength, NoiseStrength, Contrast, Brightness, FaceScale, FaceOffsetX, FaceOffsetY, CameraZ,
               FovDegrees)
ORVANTI_ASSET_PATHS(FaceReliefParams, FaceTexturePath, DepthMapPath, DepthMapPath2)

inline const FaceReliefParams& FaceReliefParams::Default() { return DefaultOf<FaceReliefParams>(); }

} // namespace Orvanti::Core::Effects::Params
