// The line field's record: bound for scene JSON only. The effect never reads it and clips
// of kind LineField carry none.
#pragma once

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {
struct LineFieldParams {
    float FlowSpeed = 1.0f;
    float Turbulence = 1.0f;
};
ORVANTI_RECORD(LineFieldParams, FlowSpeed, Turbulence)
} // namespace Orvanti::Core::Effects::Params
