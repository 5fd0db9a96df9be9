// Texture-studio layer: a texture program's output, run only when the program's content
// hash changes, sampled nearest over the whole layer, scaled and scrolling with the frame
// time, wrapped or clamped, always opaque. Instance state, used from one thread at a time;
// the sampling runs on the calling thread.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/sources/ISourceEffect.h"
#include "effects/sources/texturestudio/TextureStudioParams.h"

namespace Orvanti::Effects::Sources {

class TextureStudioSourceEffect final : public ISourceEffect {
public:
    using TextureStudioParams = Core::Effects::Params::TextureStudioParams;

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;

    const std::vector<uint32_t>& Texture() const { return texture_; }
    int TextureEdge() const { return edge_; }
    // How many times a program has been run since construction.
    int ProgramRuns() const { return programRuns_; }

private:
    std::vector<uint32_t> texture_; // edge_ x edge_, row-major
    int edge_ = 0;
    int32_t cachedHash_ = 0;
    bool hasTexture_ = false;
    int programRuns_ = 0;
    std::vector<int> columnTexel_; // scratch: texel column of each layer column, this frame
};

} // namespace Orvanti::Effects::Sources
