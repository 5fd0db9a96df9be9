// The texture studio's kind, as the plug-in table learns it.
#include "effects/EffectRegistry.h"
#include "effects/sources/texturestudio/TextureStudioParams.h"
#include "effects/sources/texturestudio/TextureStudioSourceEffect.h"

namespace Orvanti::Effects {

using namespace Core::Effects::Params;
using Sequencing::Timeline::BindingOf;

void RegisterTextureStudioFamily(EffectRegistry& r) {
    r.Source(SourceEffectKind::TextureStudio,
             {.Create = EffectRegistry::Make<Sources::TextureStudioSourceEffect>,
              .Record = &BindingOf<TextureStudioParams>()});
}

} // namespace Orvanti::Effects
