// Settings of the texture-studio layer: magnification, scroll speed, wrap or clamp, and the
// texture program to show (none: the shared default program). Stored as given; the clamps
// live in TextureStudioSourceEffect.
#pragma once

#include <memory>

#include "core/Record.h"
#include "textures/TextureProgram.h"

namespace Orvanti::Core::Effects::Params {

struct TextureStudioParams {
    float Scale = 1.0f;   // texture drawn this many times larger; 0.0001 or less counts as 1
    float ScrollX = 0.0f; // texels per second
    float ScrollY = 0.0f; // texels per second
    bool Tile = true;     // wrap the texture coordinates, else clamp them to the edge texels
    std::shared_ptr<const Textures::TextureStudio::TextureProgram> Program; // null: the default program
};
ORVANTI_RECORD(TextureStudioParams, Scale, ScrollX, ScrollY, Tile, Program)

} // namespace Orvanti::Core::Effects::Params
