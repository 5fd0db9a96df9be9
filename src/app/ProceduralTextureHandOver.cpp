/*
 * Moves a generated picture and its size into a pipeline's psychedelic-texture source.
 */
#include "app/ProceduralTextureHandOver.h"

#include "effects/sources/generators/PsychedelicTextureSourceEffect.h"

namespace Orvanti {

bool HandProceduralTexture(Rendering::RenderPipeline& pipeline, std::vector<uint32_t> pixels, int width, int height) {
    auto* effect = dynamic_cast<Effects::Sources::PsychedelicTextureSourceEffect*>(
        pipeline.SelectSource(SourceEffectKind::PsychedelicTexture));
    // A null source, or one of another type, leaves the effect untouched and drops the pixels.
    if (effect == nullptr) return false;
    effect->TexturePixels = std::move(pixels);
    effect->TextureWidth = width;
    effect->TextureHeight = height;
    return true;
}

} // namespace Orvanti
