// Scene JSON bindings of the metaballs records, compiled once here.
#include "core/json/RecordBindingBuilder.h"
#include "effects/sources/metaballs/MetaballParams.h"
#include "effects/sources/metaballs/BlobTunnelParams.h"
#include "textures/TextureProgramJson.h"

namespace Orvanti::Core::Effects::Params {
ORVANTI_JSON_RECORD(MetaballParams)
ORVANTI_JSON_RECORD(BlobTunnelParams)
} // namespace Orvanti::Core::Effects::Params
