#include "app/ProceduralTextureHandOver.h"

namespace Orvanti {

// The psychedelic-texture effect replaces this body: cast the instance of
// SourceEffectKind::PsychedelicTexture and set its TexturePixels, TextureWidth, TextureHeight.
bool HandProceduralTexture(Rendering::RenderPipeline&, std::vector<uint32_t>, int, int) { return false; }

} // namespace Orvanti
