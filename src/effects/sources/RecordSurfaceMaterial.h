// The one-sided material of the mesh effects whose records share the surface members
// (object colour, ambient/diffuse/specular, environment mix): a texture, when one is
// built, replaces the record's texture mode.
#pragma once

#include "rendering/SurfaceTextureMode.h"
#include "rendering/SurfaceMaterial.h"

namespace Orvanti::Effects::Sources {

template <class Record>
Rendering::SurfaceMaterial RecordSurfaceMaterial(const Record& p, bool textured, float textureFrequency) {
    return Rendering::SurfaceMaterial{
        .ColorR = p.ObjectR,
        .ColorG = p.ObjectG,
        .ColorB = p.ObjectB,
        .Ambient = p.AmbientStrength,
        .Diffuse = p.DiffuseStrength,
        .Specular = p.SpecularStrength,
        .SpecularPower = p.SpecularPower,
        .TextureMode = textured ? Core::Effects::Params::SurfaceTextureMode::Baked : p.TextureMode,
        .EnvBlend = p.EnvBlend,
        .EnvBlendMode = p.EnvBlendMode,
        .TextureFreqU = textureFrequency,
        .TextureFreqV = textureFrequency,
        .TwoSided = false,
    };
}

} // namespace Orvanti::Effects::Sources
