// How a rasterised surface is coloured before lighting. Values outside the members are
// legal in records and shade as Solid.
#pragma once

#include <cstdint>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

enum class SurfaceTextureMode : int32_t { Solid = 0, Checker = 1, Stripes = 2, UVGradient = 3, Baked = 4 };
ORVANTI_ENUM(SurfaceTextureMode, Solid, Checker, Stripes, UVGradient, Baked)

} // namespace Orvanti::Core::Effects::Params
