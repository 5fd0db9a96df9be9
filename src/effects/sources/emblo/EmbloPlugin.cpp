// The Emblo family's kind, as the plug-in table learns it.
#include "effects/EffectRegistry.h"
#include "effects/sources/emblo/EmbloParams.h"
#include "effects/sources/emblo/EmbloSourceEffect.h"

namespace Orvanti::Effects {

using namespace Core::Effects::Params;
using Sequencing::Timeline::BindingOf;

void RegisterEmbloFamily(EffectRegistry& r) {
    r.Source(SourceEffectKind::Emblo, {.Create = EffectRegistry::Make<Sources::EmbloSourceEffect>,
                                      .Record = &BindingOf<EmbloParams>()});
}

} // namespace Orvanti::Effects
