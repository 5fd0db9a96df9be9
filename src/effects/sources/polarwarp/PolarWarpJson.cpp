// Scene JSON bindings of the polar warp records, compiled once here.
#include "core/json/RecordBindingBuilder.h"
#include "effects/sources/polarwarp/PolarWarpParams.h"

namespace Orvanti::Core::Effects::Params {
ORVANTI_JSON_RECORD(PolarWarpParams)
} // namespace Orvanti::Core::Effects::Params
