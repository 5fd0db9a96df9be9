// Scene JSON binding of the tube-mesh record, compiled once here.
#include "core/json/RecordBindingBuilder.h"
#include "effects/sources/tubemesh/TubeMeshParams.h"
#include "textures/TextureProgramJson.h"

namespace Orvanti::Core::Effects::Params {
ORVANTI_JSON_RECORD(TubeMeshParams)
} // namespace Orvanti::Core::Effects::Params
