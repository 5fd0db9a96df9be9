// The distance-field structures' kinds, as the plug-in table learns it.
#include "effects/EffectRegistry.h"
#include "effects/sources/raymarch/InfiniteStructureEffect.h"
#include "effects/sources/raymarch/InfiniteStructureParams.h"

namespace Orvanti::Effects {

using namespace Core::Effects::Params;
using Sequencing::Timeline::BindingOf;

void RegisterRaymarchFamily(EffectRegistry& r) {
    r.Source(SourceEffectKind::InfiniteStructure,
             {.Create = EffectRegistry::Make<Sources::InfiniteStructureEffect>,
              .Record = &BindingOf<InfiniteStructureParams>()});
}

} // namespace Orvanti::Effects
