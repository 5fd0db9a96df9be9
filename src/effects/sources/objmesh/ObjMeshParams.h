// Parameters of the OBJ model effect: which model and image, how the model turns and is
// lit, how it is drawn, and how the butterflies are emitted. Stored as given; the effect
// clamps no member (the butterfly swarm bounds its own loops).
#pragma once

#include <cstdint>
#include <string>

#include "core/IEffectParams.h"
#include "core/Record.h"
#include "rendering/SurfaceTextureMode.h"

namespace Orvanti::Core::Effects::Params {

struct ObjMeshParams {
    std::string ObjPath;      // empty or white space: the placeholder grid
    std::string TexturePath;  // shown only in the Baked texture mode
    float Scale = 1.0f;       // model radius in world units
    float OffsetY = 0.0f;
    float RotSpeedX = 0.0f;   // radians per second of frame time
    float RotSpeedY = 0.5f;
    float RotSpeedZ = 0.0f;
    float ColorR = 0.6f;      // also the wire colour
    float ColorG = 0.8f;
    float ColorB = 1.0f;
    float Ambient = 0.15f;
    float Diffuse = 0.85f;
    float Specular = 0.6f;
    float SpecularPower = 24.0f;
    float LightX = 1.2f;
    float LightY = 1.5f;
    float LightZ = -2.0f;
    float CameraZ = -3.0f;
    float FovDegrees = 65.0f; // vertical for the model; the butterflies scale by the width
    SurfaceTextureMode TextureMode = SurfaceTextureMode::Solid;
    float EnvBlend = 0.0f;
    float TextureFreqU = 4.0f;
    float TextureFreqV = 4.0f;
    bool TwoSided = false;
    bool Wireframe = false;        // edges instead of the solid
    bool WireframeOverlay = false; // edges over the solid
    float ButterflySpawnRate = 0.0f; // per second
    float ButterflySpawnX = 0.0f;
    float ButterflySpawnY = 0.0f;
    float ButterflySpawnZ = 0.0f;
    float ButterflySpeed = 0.6f;
    float ButterflyLifetime = 2.5f;
    float ButterflyGravity = 0.08f; // negative lifts
    float ButterflySize = 1.0f;
    int32_t ButterflyColor = 0;     // 1 red, 2 violet, 3 gold, else pink

    // The shared default instance, used when a layer carries no ObjMeshParams.
    static const ObjMeshParams& Default();
};
ORVANTI_RECORD(ObjMeshParams, ObjPath, TexturePath, Scale, OffsetY, RotSpeedX, RotSpeedY, RotSpeedZ, ColorR, ColorG,
               ColorB, Ambient, Diffuse, Specular, SpecularPower, LightX, LightY, LightZ, CameraZ, FovDegrees,
               TextureMode, EnvBlend, TextureFreqU, TextureFreqV, TwoSided, Wireframe, WireframeOverlay,
               ButterflySpawnRate, ButterflySpawnX, ButterflySpawnY, ButterflySpawnZ, ButterflySpeed,
               ButterflyLifetime, ButterflyGravity, ButterflySize, ButterflyColor)
ORVANTI_ASSET_PATHS(ObjMeshParams, ObjPath, TexturePath)

inline const ObjMeshParams& ObjMeshParams::Default() { return DefaultOf<ObjMeshParams>(); }

} // namespace Orvanti::Core::Effects::Params
