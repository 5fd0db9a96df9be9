// The five looks of the seamless procedural texture; other values draw LiquidPlasma.
#pragma once

#include <cstdint>

#include "core/Record.h"

namespace Orvanti::Core::Textures {

enum class TextureStyleVariant : int32_t {
    LiquidPlasma = 0,
    PsychedelicInterference = 1,
    SwirlVortex = 2,
    FractalDream = 3,
    NeonCellular = 4,
};
ORVANTI_ENUM(TextureStyleVariant, LiquidPlasma, PsychedelicInterference, SwirlVortex, FractalDream, NeonCellular)

} // namespace Orvanti::Core::Textures
