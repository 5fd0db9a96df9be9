// The polar warp family's kinds, as the plug-in table learns them.
#include "effects/EffectRegistry.h"
#include "effects/sources/polarwarp/PolarWarpParams.h"
#include "effects/sources/polarwarp/PolarWarpSourceEffect.h"

namespace Orvanti::Effects {

using namespace Core::Effects::Params;
using Sequencing::Timeline::BindingOf;

void RegisterPolarWarpFamily(EffectRegistry& r) {
    r.Source(SourceEffectKind::PolarWarp, {.Create = EffectRegistry::Make<Sources::PolarWarpSourceEffect>,
                                           .Record = &BindingOf<PolarWarpParams>()});
}

} // namespace Orvanti::Effects
