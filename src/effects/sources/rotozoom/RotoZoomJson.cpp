// Scene JSON bindings of the roto-zoom records, compiled once here.
#include "core/json/RecordBindingBuilder.h"
#include "effects/sources/rotozoom/RotoZoomParams.h"

namespace Orvanti::Core::Effects::Params {
ORVANTI_JSON_RECORD(RotoZoomParams)
} // namespace Orvanti::Core::Effects::Params
