// The cannabis leaf's kind, as the plug-in table learns it; manual mode's step and reset
// keys reach the effect after each single-effect render.
#include "effects/EffectRegistry.h"
#include "effects/sources/cannabis/CannabisLeafParams.h"
#include "effects/sources/cannabis/CannabisLeafSourceEffect.h"

namespace Orvanti::Effects {

using namespace Core::Effects::Params;
using Sequencing::Timeline::BindingOf;

void RegisterCannabisLeafFamily(EffectRegistry& r) {
    r.Source(SourceEffectKind::CannabisLeaf,
             {.Create = EffectRegistry::Make<Sources::CannabisLeafSourceEffect>,
              .Record = &BindingOf<CannabisLeafParams>(),
              .ApplyManualSteps = [](Sources::ISourceEffect& effect, const Sequencing::SequencerState& state) {
                  static_cast<Sources::CannabisLeafSourceEffect&>(effect).ApplyManualCommands(state);
              }});
}

} // namespace Orvanti::Effects
