// The particle system's kind, as the plug-in table learns it.
#include "effects/EffectRegistry.h"
#include "effects/sources/particles/ParticleParams.h"
#include "effects/sources/particles/ParticleSourceEffect.h"

namespace Orvanti::Effects {

using namespace Core::Effects::Params;
using Sequencing::Timeline::BindingOf;

void RegisterParticlesFamily(EffectRegistry& r) {
    r.Source(SourceEffectKind::Particles,
             {.Create = EffectRegistry::Make<Sources::ParticleSourceEffect>,
              .Record = &BindingOf<ParticleParams>()});
}

} // namespace Orvanti::Effects
