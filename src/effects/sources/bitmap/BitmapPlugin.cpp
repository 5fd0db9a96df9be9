// The image layer's kind, as the plug-in table learns it.
#include "effects/EffectRegistry.h"
#include "effects/sources/bitmap/BitmapParams.h"
#include "effects/sources/bitmap/BitmapSourceEffect.h"

namespace Orvanti::Effects {

using namespace Core::Effects::Params;
using Sequencing::Timeline::BindingOf;

void RegisterBitmapFamily(EffectRegistry& r) {
    r.Source(SourceEffectKind::Bitmap,
             {.Create = EffectRegistry::Make<Sources::BitmapSourceEffect>,
              .Record = &BindingOf<BitmapParams>()});
}

} // namespace Orvanti::Effects
