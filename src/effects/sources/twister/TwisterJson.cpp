// Scene JSON bindings of the twister records, compiled once here.
#include "core/json/RecordBindingBuilder.h"
#include "effects/sources/twister/TwisterParams.h"

namespace Orvanti::Core::Effects::Params {
ORVANTI_JSON_RECORD(TwisterParams)
} // namespace Orvanti::Core::Effects::Params
