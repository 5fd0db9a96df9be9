// The surfaces family's kind, as the plug-in table learns it.
#include "effects/EffectRegistry.h"
#include "effects/sources/surfaces/MorphSurfaceParams.h"
#include "effects/sources/surfaces/MorphSurfaceSourceEffect.h"

namespace Orvanti::Effects {

using namespace Core::Effects::Params;
using Sequencing::Timeline::BindingOf;

void RegisterSurfacesFamily(EffectRegistry& r) {
    r.Source(SourceEffectKind::MorphSurface, {.Create = EffectRegistry::Make<Sources::MorphSurfaceSourceEffect>,
                                              .Record = &BindingOf<MorphSurfaceParams>()});
}

} // namespace Orvanti::Effects
