// Scene JSON binding of the morph-surface record, compiled once here.
#include "core/json/RecordBindingBuilder.h"
#include "effects/sources/surfaces/MorphSurfaceParams.h"
#include "textures/TextureProgramJson.h"

namespace Orvanti::Core::Effects::Params {
ORVANTI_JSON_RECORD(MorphSurfaceParams)
} // namespace Orvanti::Core::Effects::Params
