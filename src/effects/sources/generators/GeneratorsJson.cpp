// Scene JSON bindings of the generators records, compiled once here.
#include "core/json/RecordBindingBuilder.h"
#include "effects/sources/generators/LineFieldParams.h"

namespace Orvanti::Core::Effects::Params {
ORVANTI_JSON_RECORD(LineFieldParams)
} // namespace Orvanti::Core::Effects::Params
