// The line field's record: bound for scene JSON only. The effect never reads it and clips
// of kind LineField carry none.
#pragma once

#include "core/Record.h"
#include "sequencing/timeline/TimelineJsonContext.h"

namespace Orvanti::Core::Effects::Params {
struct LineFieldParams {
    float FlowSpeed = 1.0f;
    float Turbulence = 1.0f;
};
ORVANTI_RECORD(LineFieldParams, FlowSpeed, Turbulence)
ORVANTI_JSON_RECORD(LineFieldParams)
} // namespace Orvanti::Core::Effects::Params
