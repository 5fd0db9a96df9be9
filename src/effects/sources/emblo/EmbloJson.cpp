// Scene JSON binding of the Emblo record, compiled once here.
#include "core/json/RecordBindingBuilder.h"
#include "effects/sources/emblo/EmbloParams.h"

namespace Orvanti::Core::Effects::Params {
ORVANTI_JSON_RECORD(EmbloParams)
} // namespace Orvanti::Core::Effects::Params
