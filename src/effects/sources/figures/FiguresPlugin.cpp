// The figure family's kinds, as the plug-in table learns them.
#include "effects/EffectRegistry.h"
#include "effects/sources/figures/BlockTovrelEffect.h"
#include "effects/sources/figures/BlockTovrelParams.h"

namespace Orvanti::Effects {

using namespace Core::Effects::Params;
using Sequencing::Timeline::BindingOf;

void RegisterFiguresFamily(EffectRegistry& r) {
    r.Source(SourceEffectKind::BlockTovrel, {.Create = EffectRegistry::Make<Sources::BlockTovrelEffect>,
                                             .Record = &BindingOf<BlockTovrelParams>()});
}

} // namespace Orvanti::Effects
