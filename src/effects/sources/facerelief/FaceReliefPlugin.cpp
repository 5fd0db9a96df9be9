// The FaceRelief family's kind, as the plug-in table learns it.
#include "effects/EffectRegistry.h"
#include "effects/sources/facerelief/FaceReliefParams.h"
#include "effects/sources/facerelief/FaceReliefEffect.h"

namespace Orvanti::Effects {

using namespace Core::Effects::Params;
using Sequencing::Timeline::BindingOf;

void RegisterFaceReliefFamily(EffectRegistry& r) {
    r.Source(SourceEffectKind::FaceRelief, {.Create = EffectRegistry::Make<Sources::FaceReliefEffect>,
                                      .Record = &BindingOf<FaceReliefParams>()});
}

} // namespace Orvanti::Effects
