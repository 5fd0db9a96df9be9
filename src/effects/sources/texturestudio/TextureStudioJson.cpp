// Scene JSON binding of the texture studio record, compiled once here.
#include "core/json/RecordBindingBuilder.h"
#include "effects/sources/texturestudio/TextureStudioParams.h"
#include "textures/TextureProgramJson.h"

namespace Orvanti::Core::Effects::Params {
ORVANTI_JSON_RECORD(TextureStudioParams)
} // namespace Orvanti::Core::Effects::Params
