// Settings of the marching-tetrahedra metaballs: ball motion, grid, material, rotation,
// texture source, wireframe, camera and normal ripple. Stored as given; every clamp lives
// in MetaballMCSourceEffect. A texture program, when set, wins over the procedural text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/Record.h"
#include "effects/sources/metaballs/RippleMode.h"
#include "rendering/SurfaceEnvBlendMode.h"
#include "rendering/SurfaceTextureMode.h"
#include "textures/TextureProgram.h"

namespace Orvanti::Core::Effects::Params {

struct MetaballParams {
    float BallScale = 1.0f;        // centres within ±0.65 × scale in x, y and ±0.4 × scale in z
    float Speed = 1.0f;            // ball i's path angle is (0.13 i + 0.3) × Speed × t
    float Threshold = 0.2f;        // iso level; 0.01..1 when used
    int32_t GridResolution = 30;   // cells along x, 10..64 when used; y and z get 3/4 of it
    float ObjectR = 0.4f;
    float ObjectG = 0.7f;
    float ObjectB = 1.0f;
    float AmbientStrength = 0.12f;
    float DiffuseStrength = 0.75f;
    float SpecularStrength = 0.7f;
    float SpecularPower = 24.0f;
    SurfaceTextureMode TextureMode = SurfaceTextureMode::Solid; // a used texture forces Baked
    float EnvBlend = 0.0f;
    SurfaceEnvBlendMode EnvBlendMode = SurfaceEnvBlendMode::Linear;
    float RotSpeedX = 0.0f;        // radians per second of frame time; x applied first
    float RotSpeedY = 0.0f;
    float RotSpeedZ = 0.0f;        // applied last
    std::string ProceduralTextureJson = ""; // procedural texture as JSON text; also its cache key
    bool WireframeEnabled = false;
    float WireframeR = 1.0f;
    float WireframeG = 1.0f;
    float WireframeB = 1.0f;
    int32_t WireframeThickness = 1; // lines are 2 × (value / 2) + 1 pixels across
    float CameraZ = -3.0f;
    float FovDegrees = 90.0f;      // vertical
    float RippleAmplitude = 0.0f;  // the frame's ripple pulse is added; ripples above 0.001
    float RippleFrequency = 8.0f;  // radians per unit distance
    float RippleSpeed = 2.0f;      // phase = -t × speed
    Params::RippleMode RippleMode = Params::RippleMode::FieldWeighted; // qualified: member shares the type's name
    float RippleDirX = 1.0f;       // plane-wave direction, normalised when used
    float RippleDirY = 0.0f;
    float RippleDirZ = 0.0f;
    std::shared_ptr<const Textures::TextureStudio::TextureProgram> TextureProgram; // null: none
};
ORVANTI_RECORD(MetaballParams, BallScale, Speed, Threshold, GridResolution, ObjectR, ObjectG, ObjectB,
               AmbientStrength, DiffuseStrength, SpecularStrength, SpecularPower, TextureMode, EnvBlend,
               EnvBlendMode, RotSpeedX, RotSpeedY, RotSpeedZ, ProceduralTextureJson, WireframeEnabled, WireframeR,
               WireframeG, WireframeB, WireframeThickness, CameraZ, FovDegrees, RippleAmplitude, RippleFrequency,
               RippleSpeed, RippleMode, RippleDirX, RippleDirY, RippleDirZ, TextureProgram)

} // namespace Orvanti::Core::Effects::Params
