// Scene JSON bindings of the sprites records, compiled once here.
#include "core/json/RecordBindingBuilder.h"
#include "effects/sources/sprites/VectorBallsParams.h"
#include "effects/sources/sprites/TentacleSphereParams.h"

namespace Orvanti::Core::Effects::Params {
ORVANTI_JSON_RECORD(VectorBallsParams)
ORVANTI_JSON_RECORD(TentacleSphereParams)
} // namespace Orvanti::Core::Effects::Params
