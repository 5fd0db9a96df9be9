// Scene JSON bindings of the blobs records, compiled once here.
#include "core/json/RecordBindingBuilder.h"
#include "effects/sources/blobs/BlobTextParams.h"
#include "effects/sources/blobs/TwisterBarParams.h"
#include "effects/sources/blobs/BlobText2DParams.h"
#include "effects/sources/blobs/BlobFieldParams.h"

namespace Orvanti::Core::Effects::Params {
ORVANTI_JSON_RECORD(BlobTextParams)
ORVANTI_JSON_RECORD(TwisterBarParams)
ORVANTI_JSON_RECORD(BlobText2DParams)
ORVANTI_JSON_RECORD(BlobFieldParams)
} // namespace Orvanti::Core::Effects::Params
