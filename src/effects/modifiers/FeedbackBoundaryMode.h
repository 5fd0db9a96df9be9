// How the feedback history is read beyond its edges. Values outside the members are legal
// in records and read as Clamp.
#pragma once

#include <cstdint>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

enum class FeedbackBoundaryMode : int32_t { Clamp = 0, Wrap = 1, Mirror = 2 };
ORVANTI_ENUM(FeedbackBoundaryMode, Clamp, Wrap, Mirror)

} // namespace Orvanti::Core::Effects::Params
