// Scene JSON binding of the cube-explosion record, compiled once here.
#include "core/json/RecordBindingBuilder.h"
#include "effects/sources/cubeexplosion/CubeExplosionParams.h"

namespace Orvanti::Core::Effects::Params {
ORVANTI_JSON_RECORD(CubeExplosionParams)
} // namespace Orvanti::Core::Effects::Params
