// Scene JSON bindings of the textures records, compiled once here.
#include "core/json/RecordBindingBuilder.h"
#include "textures/ProceduralTextureParams.h"
#include "textures/TextureOp.h"
#include "textures/TextureProgram.h"
#include "textures/TextureProgramJson.h"

namespace Orvanti::Core::Textures {
ORVANTI_JSON_RECORD(ProceduralTextureParams)
} // namespace Orvanti::Core::Textures
namespace Orvanti::Core::Textures::TextureStudio {
ORVANTI_JSON_RECORD(TextureOp)
ORVANTI_JSON_RECORD(TextureProgram)
} // namespace Orvanti::Core::Textures::TextureStudio
