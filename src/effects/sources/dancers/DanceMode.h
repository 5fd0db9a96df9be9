// The dance style both dancers share: an amplitude factor and, for some styles, extra motion.
#pragma once

#include <cstdint>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

enum class DanceMode : int32_t { Sway = 0, Step = 1, Bounce = 2, Spin = 3, Vogue = 4, Idle = 5 };
ORVANTI_ENUM(DanceMode, Sway, Step, Bounce, Spin, Vogue, Idle)

} // namespace Orvanti::Core::Effects::Params
