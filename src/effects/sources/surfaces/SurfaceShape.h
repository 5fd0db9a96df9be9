// Which parametric surface a morph-surface record names. Values outside the members are
// legal in records; the effect draws them as the torus.
#pragma once

#include <cstdint>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

enum class SurfaceShape : int32_t { Torus = 0, Sphere = 1, RoundedBox = 2, Cylinder = 3, TwistedTorus = 4 };
ORVANTI_ENUM(SurfaceShape, Torus, Sphere, RoundedBox, Cylinder, TwistedTorus)

} // namespace Orvanti::Core::Effects::Params
