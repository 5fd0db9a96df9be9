// How two distances combine. A value outside the list acts as Union.
#pragma once

#include <cstdint>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

enum class StructureBlendMode : int32_t {
    Union = 0, SmoothUnion = 1, Subtraction = 2, SmoothSubtraction = 3, Intersection = 4, SmoothIntersection = 5,
};
ORVANTI_ENUM(StructureBlendMode, Union, SmoothUnion, Subtraction, SmoothSubtraction, Intersection, SmoothIntersection)

} // namespace Orvanti::Core::Effects::Params
