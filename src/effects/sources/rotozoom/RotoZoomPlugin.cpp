// The roto-zoom family's kinds, as the plug-in table learns them.
#include "effects/EffectRegistry.h"
#include "effects/sources/rotozoom/RotoZoomParams.h"
#include "effects/sources/rotozoom/RotoZoomSourceEffect.h"

namespace Orvanti::Effects {

using namespace Core::Effects::Params;
using Sequencing::Timeline::BindingOf;

void RegisterRotoZoomFamily(EffectRegistry& r) {
    r.Source(SourceEffectKind::RotoZoom, {.Create = EffectRegistry::Make<Sources::RotoZoomSourceEffect>,
                                          .Record = &BindingOf<RotoZoomParams>()});
}

} // namespace Orvanti::Effects
