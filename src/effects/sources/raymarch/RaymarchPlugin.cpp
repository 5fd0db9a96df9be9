// The ray-marched family's kinds, as the plug-in table learns them.
#include "effects/EffectRegistry.h"
#include "effects/sources/raymarch/AlienLifeformEffect.h"
#include "effects/sources/raymarch/AlienLifeformParams.h"
#include "effects/sources/raymarch/FloorCeilingEffect.h"
#include "effects/sources/raymarch/FloorCeilingParams.h"
#include "effects/sources/raymarch/InfiniteStructureEffect.h"
#include "effects/sources/raymarch/InfiniteStructureParams.h"
#include "effects/sources/raymarch/TubeWeaveEffect.h"
#include "effects/sources/raymarch/TubeWeaveParams.h"

namespace Orvanti::Effects {

using namespace Core::Effects::Params;
using Sequencing::Timeline::BindingOf;

// Registers the four ray-marched source kinds. Each entry pairs a factory for the effect class
// with the scene JSON binding of that effect's record, so a kind's effect and its params type must
// name the same effect.
void RegisterRaymarchFamily(EffectRegistry& r) {
    // BindingOf yields an lvalue, since its address is taken and stored as Record; the registry
    // keeps that pointer, not a copy of the binding.
    r.Source(SourceEffectKind::InfiniteStructure, {.Create = EffectRegistry::Make<Sources::InfiniteStructureEffect>,
                                                   .Record = &BindingOf<InfiniteStructureParams>()});
    // Same pattern: the AlienLifeform kind creates AlienLifeformEffect and reads
    // AlienLifeformParams.
    r.Source(SourceEffectKind::AlienLifeform, {.Create = EffectRegistry::Make<Sources::AlienLifeformEffect>,
                                               .Record = &BindingOf<AlienLifeformParams>()});
    // FloorCeiling kind, with its own effect and record.
    r.Source(SourceEffectKind::FloorCeiling, {.Create = EffectRegistry::Make<Sources::FloorCeilingEffect>,
                                              .Record = &BindingOf<FloorCeilingParams>()});
    // TubeWeave kind, the last of the four registered here.
    r.Source(SourceEffectKind::TubeWeave, {.Create = EffectRegistry::Make<Sources::TubeWeaveEffect>,
                                           .Record = &BindingOf<TubeWeaveParams>()});
}

} // namespace Orvanti::Effects
