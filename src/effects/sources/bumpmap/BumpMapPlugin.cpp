// The bump map family's kinds, as the plug-in table learns them.
#include "effects/EffectRegistry.h"
#include "effects/sources/bumpmap/BumpMapParams.h"
#include "effects/sources/bumpmap/BumpMapSourceEffect.h"

namespace Orvanti::Effects {

using namespace Core::Effects::Params;
using Sequencing::Timeline::BindingOf;

void RegisterBumpMapFamily(EffectRegistry& r) {
    r.Source(SourceEffectKind::BumpMap, {.Create = EffectRegistry::Make<Sources::BumpMapSourceEffect>,
                                         .Record = &BindingOf<BumpMapParams>()});
}

} // namespace Orvanti::Effects
