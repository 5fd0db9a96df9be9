// The dancers family's kinds, as the plug-in table learns them.
#include "effects/EffectRegistry.h"
#include "effects/sources/dancers/DanceFigureParams.h"
#include "effects/sources/dancers/DanceFigureSourceEffect.h"
#include "effects/sources/dancers/DancingWomanParams.h"
#include "effects/sources/dancers/DancingWomanSourceEffect.h"

namespace Orvanti::Effects {

using namespace Core::Effects::Params;
using Sequencing::Timeline::BindingOf;

// Registers both dancer source kinds. Each entry pairs a factory for the effect class with the
// address of that kind's record binding, so the timeline can create the effect and read its
// parameters.
void RegisterDancersFamily(EffectRegistry& r) {
    r.Source(SourceEffectKind::DanceFigure, {.Create = EffectRegistry::Make<Sources::DanceFigureSourceEffect>,
                                             .Record = &BindingOf<DanceFigureParams>()});
    // Same shape as the entry above, with its own effect class and record type.
    r.Source(SourceEffectKind::DancingWoman, {.Create = EffectRegistry::Make<Sources::DancingWomanSourceEffect>,
                                              .Record = &BindingOf<DancingWomanParams>()});
}

} // namespace Orvanti::Effects
