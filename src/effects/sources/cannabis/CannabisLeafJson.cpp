// Scene JSON bindings of the cannabis leaf records, compiled once here.
#include "core/json/RecordBindingBuilder.h"
#include "effects/sources/cannabis/CannabisLeafParams.h"

namespace Orvanti::Core::Effects::Params {
ORVANTI_JSON_RECORD(CannabisLeafParams)
} // namespace Orvanti::Core::Effects::Params
