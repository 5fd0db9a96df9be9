// The tube-mesh family's kind, as the plug-in table learns it.
#include "effects/EffectRegistry.h"
#include "effects/sources/tubemesh/TubeMeshEffect.h"
#include "effects/sources/tubemesh/TubeMeshParams.h"

namespace Orvanti::Effects {

using namespace Core::Effects::Params;
using Sequencing::Timeline::BindingOf;

void RegisterTubeMeshFamily(EffectRegistry& r) {
    r.Source(SourceEffectKind::TubeMesh, {.Create = EffectRegistry::Make<Sources::TubeMeshEffect>,
                                          .Record = &BindingOf<TubeMeshParams>()});
}

} // namespace Orvanti::Effects
