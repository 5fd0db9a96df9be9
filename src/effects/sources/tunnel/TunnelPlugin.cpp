// The tunnel family's kinds, as the plug-in table learns them.
#include "effects/EffectRegistry.h"
#include "effects/sources/tunnel/TunnelParams.h"
#include "effects/sources/tunnel/TunnelSourceEffect.h"
#include "effects/sources/tunnel/VortexTunnelParams.h"
#include "effects/sources/tunnel/VortexTunnelSourceEffect.h"

namespace Orvanti::Effects {

using namespace Core::Effects::Params;
using Sequencing::Timeline::BindingOf;

// Registers both tunnel kinds with the registry. Each kind gets a factory that makes its source
// effect and the JSON record binding of its parameter struct, so scenes can create it and read its
// settings.
void RegisterTunnelFamily(EffectRegistry& r) {
    r.Source(SourceEffectKind::Tunnel, {.Create = EffectRegistry::Make<Sources::TunnelSourceEffect>,
                                        .Record = &BindingOf<TunnelParams>()});
    r.Source(SourceEffectKind::VortexTunnel, {.Create = EffectRegistry::Make<Sources::VortexTunnelSourceEffect>,
                                              .Record = &BindingOf<VortexTunnelParams>()});
}

} // namespace Orvanti::Effects
