// Scene JSON bindings of the ray-marched family's records, compiled once here.
#include "core/json/RecordBindingBuilder.h"
#include "effects/sources/raymarch/AlienLifeformParams.h"
#include "effects/sources/raymarch/FloorCeilingParams.h"
#include "effects/sources/raymarch/InfiniteStructureParams.h"
#include "effects/sources/raymarch/TubeWeaveParams.h"

namespace Orvanti::Core::Effects::Params {
ORVANTI_JSON_RECORD(InfiniteStructureParams)
ORVANTI_JSON_RECORD(AlienLifeformParams)
ORVANTI_JSON_RECORD(FloorCeilingParams)
ORVANTI_JSON_RECORD(TubeWeaveParams)
} // namespace Orvanti::Core::Effects::Params
