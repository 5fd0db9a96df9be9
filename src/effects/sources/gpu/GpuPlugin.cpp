// The GPU family's kinds, as the plug-in table learns them.
// The shader-toy kind is drawn on the GPU only (rendering/gpu); its record is read here.
#include "effects/EffectRegistry.h"
#include "effects/sources/gpu/ShaderToyParams.h"

namespace Orvanti::Effects {

using namespace Core::Effects::Params;
using Sequencing::Timeline::BindingOf;

void RegisterGpuFamily(EffectRegistry& r) {
    r.Source(SourceEffectKind::ShaderToy, {.Record = &BindingOf<ShaderToyParams>()});
}

} // namespace Orvanti::Effects
