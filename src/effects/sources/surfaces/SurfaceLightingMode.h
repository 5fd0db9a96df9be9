// Per-corner (Smooth) or per-quad (Flat) normals for a tessellated surface. Any value
// other than Smooth shades flat.
#pragma once

#include <cstdint>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

enum class SurfaceLightingMode : int32_t { Flat = 0, Smooth = 1 };
ORVANTI_ENUM(SurfaceLightingMode, Flat, Smooth)

} // namespace Orvanti::Core::Effects::Params
