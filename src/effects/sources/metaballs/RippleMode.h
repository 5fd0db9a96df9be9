// Which travelling ripple tilts the metaball normals. Values outside the members are
// legal in records and draw without ripple.
#pragma once

#include <cstdint>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

enum class RippleMode : int32_t {
    FieldWeighted = 0, // one radial wave at the field-weighted mean distance from the balls
    PlaneWave = 1,     // a plane wave along the ripple direction (fixed to the blob, turns with it)
    MultiSource = 2,   // one radial wave per ball, averaged with the balls' field weights
};
ORVANTI_ENUM(RippleMode, FieldWeighted, PlaneWave, MultiSource)

} // namespace Orvanti::Core::Effects::Params
