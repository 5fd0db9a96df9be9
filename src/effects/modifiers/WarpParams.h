// Settings of the warp modifier. Without this record the modifier takes the sequencer
// state's warp strength.
#pragma once

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

struct WarpParams {
    float Strength = 1.0f; // field strength; negative counts as 0
};
ORVANTI_RECORD(WarpParams, Strength)

} // namespace Orvanti::Core::Effects::Params
