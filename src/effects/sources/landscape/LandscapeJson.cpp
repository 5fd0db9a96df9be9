// Scene JSON bindings of the landscape records, compiled once here.
#include "core/json/RecordBindingBuilder.h"
#include "effects/sources/landscape/MountainLandscapeParams.h"
#include "effects/sources/landscape/VoxelLandscapeParams.h"

namespace Orvanti::Core::Effects::Params {
ORVANTI_JSON_RECORD(MountainLandscapeParams)
ORVANTI_JSON_RECORD(VoxelLandscapeParams)
} // namespace Orvanti::Core::Effects::Params
