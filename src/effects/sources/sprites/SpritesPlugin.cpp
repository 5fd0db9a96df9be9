// The sprite family's kinds, as the plug-in table learns them.
#include "effects/EffectRegistry.h"
#include "effects/sources/sprites/SpermSourceEffect.h"
#include "effects/sources/sprites/TentacleSphereParams.h"
#include "effects/sources/sprites/TentacleSphereSourceEffect.h"
#include "effects/sources/sprites/VectorBallsParams.h"
#include "effects/sources/sprites/VectorBallsSourceEffect.h"

namespace Orvanti::Effects {

using namespace Core::Effects::Params;
using Sequencing::Timeline::BindingOf;

// Sperm registers only a factory because its Render reads no parameters. VectorBalls and
// TentacleSphere also pass the record binding that their Render reads through ParamsOrDefault.
void RegisterSpritesFamily(EffectRegistry& r) {
    r.Source(SourceEffectKind::Sperm,
             {.Create = EffectRegistry::Make<Sources::SpermSourceEffect>});
    r.Source(SourceEffectKind::VectorBalls,
             {.Create = EffectRegistry::Make<Sources::VectorBallsSourceEffect>,
              .Record = &BindingOf<VectorBallsParams>()});
    r.Source(SourceEffectKind::TentacleSphere,
             {.Create = EffectRegistry::Make<Sources::TentacleSphereSourceEffect>,
              .Record = &BindingOf<TentacleSphereParams>()});
}

} // namespace Orvanti::Effects
