// How the grey environment term is mixed into a surface colour. Values outside the
// members are legal in records and blend as Linear.
#pragma once

#include <cstdint>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

enum class SurfaceEnvBlendMode : int32_t { Linear = 0, Additive = 1, Screen = 2, Multiply = 3, Overlay = 4 };
ORVANTI_ENUM(SurfaceEnvBlendMode, Linear, Additive, Screen, Multiply, Overlay)

} // namespace Orvanti::Core::Effects::Params
