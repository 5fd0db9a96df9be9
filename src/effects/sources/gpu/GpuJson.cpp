// Scene JSON bindings of the gpu records, compiled once here.
#include "core/json/RecordBindingBuilder.h"
#include "effects/sources/gpu/ShaderToyParams.h"

namespace Orvanti::Core::Effects::Params {
ORVANTI_JSON_RECORD(ShaderToyParams)
} // namespace Orvanti::Core::Effects::Params
