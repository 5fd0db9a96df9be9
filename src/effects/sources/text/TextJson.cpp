// Scene JSON binding of the text record, compiled once here.
#include "core/json/RecordBindingBuilder.h"
#include "effects/sources/text/TextParams.h"

namespace Orvanti::Core::Effects::Params {
ORVANTI_JSON_RECORD(TextParams)
} // namespace Orvanti::Core::Effects::Params
