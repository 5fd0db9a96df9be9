// The cube-explosion family's kind, as the plug-in table learns it.
#include "effects/EffectRegistry.h"
#include "effects/sources/cubeexplosion/CubeExplosionEffect.h"
#include "effects/sources/cubeexplosion/CubeExplosionParams.h"

namespace Orvanti::Effects {

using namespace Core::Effects::Params;
using Sequencing::Timeline::BindingOf;

void RegisterCubeExplosionFamily(EffectRegistry& r) {
    r.Source(SourceEffectKind::CubeExplosion, {.Create = EffectRegistry::Make<Sources::CubeExplosionEffect>,
                                               .Record = &BindingOf<CubeExplosionParams>()});
}

} // namespace Orvanti::Effects
