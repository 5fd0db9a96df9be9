// The city family's kind, as the plug-in table learns it. The fly-through takes no record.
#include "effects/EffectRegistry.h"
#include "effects/sources/city/CityFlythroughSourceEffect.h"

namespace Orvanti::Effects {

void RegisterCityFamily(EffectRegistry& r) {
    r.Source(SourceEffectKind::CityFlythrough, {.Create = EffectRegistry::Make<Sources::CityFlythroughSourceEffect>});
}

} // namespace Orvanti::Effects
