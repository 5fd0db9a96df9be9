// Scene JSON bindings of the tunnel records, compiled once here.
#include "core/json/RecordBindingBuilder.h"
#include "effects/sources/tunnel/TunnelParams.h"
#include "effects/sources/tunnel/VortexTunnelParams.h"
#include "textures/TextureProgramJson.h"

namespace Orvanti::Core::Effects::Params {
ORVANTI_JSON_RECORD(TunnelParams)
ORVANTI_JSON_RECORD(VortexTunnelParams)
} // namespace Orvanti::Core::Effects::Params
