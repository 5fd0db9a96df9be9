// Scene JSON binding of the bitmap record, compiled once here.
#include "core/json/RecordBindingBuilder.h"
#include "effects/sources/bitmap/BitmapParams.h"

namespace Orvanti::Core::Effects::Params {
ORVANTI_JSON_RECORD(BitmapParams)
} // namespace Orvanti::Core::Effects::Params
