// Scene JSON bindings of the figure records, compiled once here.
#include "core/json/RecordBindingBuilder.h"
#include "effects/sources/figures/BlockTovrelParams.h"
#include "textures/TextureProgramJson.h"

namespace Orvanti::Core::Effects::Params {
ORVANTI_JSON_RECORD(BlockTovrelParams)
} // namespace Orvanti::Core::Effects::Params
