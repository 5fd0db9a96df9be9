// Shading settings handed by value with every batch of triangles. A plain aggregate:
// build it with designated initialisers, e.g. SurfaceMaterial{.ColorR = 1, .Diffuse = 0.8f}.
// Never initialise it positionally: the traditional constructor order puts EnvBlendMode
// after the two frequencies, the member order before them, so positional lists silently
// swap fields.
#pragma once

#include "rendering/SurfaceEnvBlendMode.h"
#include "rendering/SurfaceTextureMode.h"

namespace Orvanti::Rendering {

struct SurfaceMaterial {
    float ColorR = 0.0f; // base colour, 0..1 per channel
    float ColorG = 0.0f;
    float ColorB = 0.0f;
    float Ambient = 0.0f;       // constant term of the light intensity
    float Diffuse = 0.0f;       // weight of max(0, n·L)
    float Specular = 0.0f;      // weight of the highlight
    float SpecularPower = 0.0f; // exponent of the highlight, not clamped
    Core::Effects::Params::SurfaceTextureMode TextureMode = Core::Effects::Params::SurfaceTextureMode::Solid;
    float EnvBlend = 0.0f; // environment strength; only above 0.001 does it apply
    Core::Effects::Params::SurfaceEnvBlendMode EnvBlendMode = Core::Effects::Params::SurfaceEnvBlendMode::Linear;
    float TextureFreqU = 0.0f; // Checker and Stripes frequency along u
    float TextureFreqV = 0.0f; // Checker frequency along v
    bool TwoSided = false;     // textured path only: back-facing normals turned toward the viewer
};

} // namespace Orvanti::Rendering
