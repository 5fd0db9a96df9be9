// The picture-in-picture kind, as the plug-in table learns it.
#include "effects/EffectRegistry.h"
#include "effects/sources/pip/PictureInPictureParams.h"
#include "effects/sources/pip/PictureInPictureSourceEffect.h"

namespace Orvanti::Effects {

using namespace Core::Effects::Params;
using Sequencing::Timeline::BindingOf;

// Registers the picture-in-picture source kind with its factory, its record binding and a callback
// that tells the registry which render target an instance shows.
void RegisterPictureInPictureFamily(EffectRegistry& r) {
    r.Source(SourceEffectKind::PictureInPicture,
             {.Create = EffectRegistry::Make<Sources::PictureInPictureSourceEffect>,
              .Record = &BindingOf<PictureInPictureParams>(),
              .SourceTarget = [](const ParamsPtr& p) -> std::string_view {
                  // An absent SourceTarget falls back to "pip", the same default Render uses, so
                  // the registry and the effect name the same target.
                  const auto& target = ParamsOrDefault<PictureInPictureParams>(p).SourceTarget;
                  return target ? std::string_view(*target) : std::string_view("pip");
              }});
}

} // namespace Orvanti::Effects
