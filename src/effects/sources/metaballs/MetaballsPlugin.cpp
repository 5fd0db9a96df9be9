// The metaball family's kinds, as the plug-in table learns them.
#include "effects/EffectRegistry.h"
#include "effects/sources/metaballs/BlobTunnelParams.h"
#include "effects/sources/metaballs/BlobTunnelSourceEffect.h"
#include "effects/sources/metaballs/MetaballMCSourceEffect.h"
#include "effects/sources/metaballs/MetaballParams.h"

namespace Orvanti::Effects {

using namespace Core::Effects::Params;
using Sequencing::Timeline::BindingOf;

// Adds both source kinds of the family to the registry; each entry pairs a factory for the effect
// with the address of its parameter record's binding.
void RegisterMetaballsFamily(EffectRegistry& r) {
    r.Source(SourceEffectKind::MetaballsMC,
             {.Create = EffectRegistry::Make<Sources::MetaballMCSourceEffect>,
              .Record = &BindingOf<MetaballParams>()});
    // Blob tunnel follows the same pattern with its own effect and record.
    r.Source(SourceEffectKind::BlobTunnel,
             {.Create = EffectRegistry::Make<Sources::BlobTunnelSourceEffect>,
              .Record = &BindingOf<BlobTunnelParams>()});
}

} // namespace Orvanti::Effects
