// Scene JSON bindings of the ray-marched family's records, compiled once here.
#include "core/json/RecordBindingBuilder.h"
#include "effects/sources/raymarch/FloorCeilingParams.h"
#include "effects/sources/raymarch/InfiniteStructureParams.h"

namespace Orvanti::Core::Effects::Params {
ORVANTI_JSON_RECORD(InfiniteStructureParams)
ORVANTI_JSON_RECORD(FloorCeilingParams)
} // namespace Orvanti::Core::Effects::Params
