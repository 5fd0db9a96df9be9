// How a layer is composited into the frame.
#pragma once

#include "core/Record.h"

namespace Orvanti::Core {
enum class LayerBlendMode : int32_t { Additive = 0, Over = 1, Multiply = 2, Screen = 3, SoftLight = 4 };
ORVANTI_ENUM(LayerBlendMode, Additive, Over, Multiply, Screen, SoftLight)
} // namespace Orvanti::Core
