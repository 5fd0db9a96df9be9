// The text effect's kind, as the plug-in table learns it; disposing the pipeline releases its glyph caches.
#include "effects/EffectRegistry.h"
#include "effects/sources/text/TextParams.h"
#include "effects/sources/text/TextSourceEffect.h"

namespace Orvanti::Effects {

using namespace Core::Effects::Params;
using Sequencing::Timeline::BindingOf;

void RegisterTextFamily(EffectRegistry& r) {
    r.Source(SourceEffectKind::Text,
             {.Create = EffectRegistry::Make<Sources::TextSourceEffect>,
              .Record = &BindingOf<TextParams>(),
              .Dispose = [](Sources::ISourceEffect& effect) { static_cast<Sources::TextSourceEffect&>(effect).Dispose(); }});
}

} // namespace Orvanti::Effects
