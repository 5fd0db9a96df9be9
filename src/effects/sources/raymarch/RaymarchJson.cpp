// Scene JSON binding of the infinite structure record, compiled once here.
#include "core/json/RecordBindingBuilder.h"
#include "effects/sources/raymarch/InfiniteStructureParams.h"

namespace Orvanti::Core::Effects::Params {
ORVANTI_JSON_RECORD(InfiniteStructureParams)
} // namespace Orvanti::Core::Effects::Params
