// Where key P's generated picture meets the psychedelic-texture effect of a pipeline.
// Kept apart so the host does not name the effect class; a pipeline without that
// effect drops the picture.
#pragma once

#include <cstdint>
#include <vector>

#include "pipeline/RenderPipeline.h"

namespace Orvanti {

// Gives the pipeline's psychedelic-texture instance its new picture; false when the
// pipeline has no such instance.
bool HandProceduralTexture(Rendering::RenderPipeline& pipeline, std::vector<uint32_t> pixels, int width, int height);

} // namespace Orvanti
