// Scene JSON bindings of the dancer records, compiled once here.
#include "core/json/RecordBindingBuilder.h"
#include "effects/sources/dancers/DanceFigureParams.h"
#include "effects/sources/dancers/DancingWomanParams.h"

namespace Orvanti::Core::Effects::Params {
ORVANTI_JSON_RECORD(DanceFigureParams)
ORVANTI_JSON_RECORD(DancingWomanParams)
} // namespace Orvanti::Core::Effects::Params
