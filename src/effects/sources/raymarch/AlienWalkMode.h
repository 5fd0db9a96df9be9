// The gaits of the alien lifeform's creatures; other values walk as Bounce.
#pragma once

#include <cstdint>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

enum class AlienWalkMode : int32_t { Bounce = 0, Tumble = 1, Hybrid = 2 };
ORVANTI_ENUM(AlienWalkMode, Bounce, Tumble, Hybrid)

} // namespace Orvanti::Core::Effects::Params
