// Scene JSON bindings of the two mask records, compiled once here.
#include "core/frame/BlobMaskParams.h"
#include "core/frame/StripMaskParams.h"
#include "core/json/RecordBindingBuilder.h"

namespace Orvanti::Core::Effects::Params {
ORVANTI_JSON_RECORD(BlobMaskParams)
ORVANTI_JSON_RECORD(StripMaskParams)
} // namespace Orvanti::Core::Effects::Params
