// The landscape family's kinds, as the plug-in table learns them.
#include "effects/EffectRegistry.h"
#include "effects/sources/landscape/MountainLandscapeParams.h"
#include "effects/sources/landscape/MountainLandscapeSourceEffect.h"
#include "effects/sources/landscape/VoxelLandscapeParams.h"
#include "effects/sources/landscape/VoxelLandscapeSourceEffect.h"

namespace Orvanti::Effects {

using namespace Core::Effects::Params;
using Sequencing::Timeline::BindingOf;

// Registers both landscape kinds, each with a factory that creates its CPU source effect and the
// JSON binding of its parameter record. This differs from the GPU family's kind, which is given
// only a record.
void RegisterLandscapeFamily(EffectRegistry& r) {
    r.Source(SourceEffectKind::VoxelLandscape, {.Create = EffectRegistry::Make<Sources::VoxelLandscapeSourceEffect>,
                                                .Record = &BindingOf<VoxelLandscapeParams>()});
    r.Source(SourceEffectKind::MountainLandscape, {.Create = EffectRegistry::Make<Sources::MountainLandscapeSourceEffect>,
                                                   .Record = &BindingOf<MountainLandscapeParams>()});
}

} // namespace Orvanti::Effects
