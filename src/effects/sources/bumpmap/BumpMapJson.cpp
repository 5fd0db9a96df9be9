// Scene JSON bindings of the bump map records, compiled once here.
#include "core/json/RecordBindingBuilder.h"
#include "effects/sources/bumpmap/BumpMapParams.h"

namespace Orvanti::Core::Effects::Params {
ORVANTI_JSON_RECORD(BumpMapParams)
} // namespace Orvanti::Core::Effects::Params
