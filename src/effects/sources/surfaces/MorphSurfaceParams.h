// Settings of the morph surface: the two shapes and the morph between them, the spin,
// size, twist and pulse, the grid, the material and its colour source, the wire mode and
// the camera. Stored as given: the effect clamps only MorphT and the two subdivisions and
// maps unknown shapes to the torus. A texture program, when set, wins over the procedural
// texture text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/IEffectParams.h"
#include "core/Record.h"
#include "effects/sources/surfaces/SurfaceLightingMode.h"
#include "effects/sources/surfaces/SurfaceShape.h"
#include "rendering/SurfaceEnvBlendMode.h"
#include "rendering/SurfaceTextureMode.h"
#include "textures/TextureProgram.h"

namespace Orvanti::Core::Effects::Params {

struct MorphSurfaceParams {
    SurfaceShape ShapeA = SurfaceShape::Torus;  // shown at MorphT 0
    SurfaceShape ShapeB = SurfaceShape::Sphere; // shown at MorphT 1
    float MorphT = 0.0f;                        // clamped to 0..1 when used
    float RotSpeedX = 0.3f;                     // radians per second of frame time
    float RotSpeedY = 0.5f;
    float RotSpeedZ = 0.1f;
    float Scale = 1.0f;
    float TwistAmount = 0.0f; // radians per unit of local height; |value| <= 0.001 is none
    float PulseAmount = 0.0f; // size × (1 + PulseAmount × sin(2π t))
    int32_t SubdivU = 40;     // grid columns, clamped to 2..64 when used
    int32_t SubdivV = 40;     // grid rows, clamped to 2..64 when used
    SurfaceTextureMode TextureMode = SurfaceTextureMode::Solid; // a texture forces Baked
    SurfaceLightingMode LightingMode = SurfaceLightingMode::Smooth;
    float EnvBlend = 0.0f;
    SurfaceEnvBlendMode EnvBlendMode = SurfaceEnvBlendMode::Linear;
    float ObjectR = 0.4f;
    float ObjectG = 0.6f;
    float ObjectB = 1.0f;
    float AmbientStrength = 0.12f;
    float DiffuseStrength = 0.75f;
    float SpecularStrength = 0.7f;
    float SpecularPower = 24.0f;
    std::string ProceduralTextureJson = ""; // used when no program is set and not empty
    bool WireframeEnabled = false;          // edges only, unlit
    float WireframeR = 1.0f;
    float WireframeG = 1.0f;
    float WireframeB = 1.0f;
    int32_t WireframeThickness = 1;
    float CameraZ = -3.0f;
    float FovDegrees = 90.0f; // vertical
    std::shared_ptr<const Textures::TextureStudio::TextureProgram> TextureProgram; // null: none

    // The shared default instance.
    static const MorphSurfaceParams& Default();
};
ORVANTI_RECORD(MorphSurfaceParams, ShapeA, ShapeB, MorphT, RotSpeedX, RotSpeedY, RotSpeedZ, Scale, TwistAmount,
               PulseAmount, SubdivU, SubdivV, TextureMode, LightingMode, EnvBlend, EnvBlendMode, ObjectR, ObjectG,
               ObjectB, AmbientStrength, DiffuseStrength, SpecularStrength, SpecularPower, ProceduralTextureJson,
               WireframeEnabled, WireframeR, WireframeG, WireframeB, WireframeThickness, CameraZ, FovDegrees,
               TextureProgram)

inline const MorphSurfaceParams& MorphSurfaceParams::Default() { return DefaultOf<MorphSurfaceParams>(); }

} // namespace Orvanti::Core::Effects::Params
