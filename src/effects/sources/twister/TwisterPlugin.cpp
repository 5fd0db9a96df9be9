// The twister family's kinds, as the plug-in table learns them.
#include "effects/EffectRegistry.h"
#include "effects/sources/twister/TwisterParams.h"
#include "effects/sources/twister/TwisterSourceEffect.h"

namespace Orvanti::Effects {

using namespace Core::Effects::Params;
using Sequencing::Timeline::BindingOf;

void RegisterTwisterFamily(EffectRegistry& r) {
    r.Source(SourceEffectKind::Twister, {.Create = EffectRegistry::Make<Sources::TwisterSourceEffect>,
                                         .Record = &BindingOf<TwisterParams>()});
}

} // namespace Orvanti::Effects
