// The generator family's kinds, as the plug-in table learns them.
#include "effects/EffectRegistry.h"
#include "effects/sources/generators/LineFieldParams.h"
#include "effects/sources/generators/LineFieldSourceEffect.h"
#include "effects/sources/generators/PsychedelicTextureSourceEffect.h"
#include "effects/sources/generators/RadialGradientSourceEffect.h"
#include "effects/sources/generators/TestPatternSourceEffect.h"

namespace Orvanti::Effects {

using namespace Core::Effects::Params;
using Sequencing::Timeline::BindingOf;

void RegisterGeneratorsFamily(EffectRegistry& r) {
    // The line field's record is bound for scene JSON only: its clips carry no record.
    (void)BindingOf<LineFieldParams>();
    r.Source(SourceEffectKind::TestPattern, {.Create = EffectRegistry::Make<Sources::TestPatternSourceEffect>});
    r.Source(SourceEffectKind::RadialGradient, {.Create = EffectRegistry::Make<Sources::RadialGradientSourceEffect>});
    r.Source(SourceEffectKind::LineField, {.Create = EffectRegistry::Make<Sources::LineFieldSourceEffect>});
    r.Source(SourceEffectKind::PsychedelicTexture, {.Create = EffectRegistry::Make<Sources::PsychedelicTextureSourceEffect>});
}

} // namespace Orvanti::Effects
