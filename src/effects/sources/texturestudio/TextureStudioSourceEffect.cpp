#include "effects/sources/texturestudio/TextureStudioSourceEffect.h"

#include <algorithm>

#include "core/Numeric.h"
#include "textures/TextureProgramRunner.h"

namespace Orvanti::Effects::Sources {

using Core::Effects::Params::TextureStudioParams;
using Core::Textures::TextureStudio::TextureProgram;
using Core::Textures::TextureStudio::TextureProgramRunner;
using Rendering::EffectContext;
using Rendering::FrameBuffer;

namespace {

// Truncated toward zero, then wrapped (two's complement AND) or clamped into 0..E-1.
int Texel(float coordinate, int E, bool tile) {
    const int i = Core::Num::ToInt(coordinate);
    return tile ? (i & (E - 1)) : std::clamp(i, 0, E - 1);
}

} // namespace

void TextureStudioSourceEffect::Render(const EffectContext& context, FrameBuffer& target) {
    const TextureStudioParams& p = context.ParamsOrDefault<TextureStudioParams>();
    const TextureProgram& program = p.Program ? *p.Program : *TextureProgram::Default();

    const int32_t hash = TextureProgramRunner::ContentHash(program);
    if (!hasTexture_ || hash != cachedHash_) {
        Core::Textures::TextureStudio::SizedPixels run = TextureProgramRunner::RunSized(program);
        ++programRuns_;
        texture_ = std::move(run.Pixels);
        edge_ = run.Size;
        cachedHash_ = hash;
        hasTexture_ = true;
    }

    const int W = target.Width, H = target.Height;
    if (W <= 0 || H <= 0) return;
    const int E = edge_;
    // The runner always hands back a power-of-two square; anything else is never sampled.
    if (E <= 0 || (E & (E - 1)) != 0 || texture_.size() != static_cast<size_t>(E) * static_cast<size_t>(E)) {
        std::fill(target.Pixels.begin(), target.Pixels.end(), 0xFF000000u);
        return;
    }

    const float s = p.Scale <= 0.0001f ? 1.0f : p.Scale;
    const float stepX = static_cast<float>(E) / static_cast<float>(W) / s;
    const float stepY = static_cast<float>(E) / static_cast<float>(H) / s;
    const float t = context.Time;
    const float offX = p.ScrollX * t;
    const float offY = t * p.ScrollY;

    // u depends on the column only and v on the row only: one texel column per layer column
    // per frame, then each row is a gather from one texel row.
    if (columnTexel_.size() < static_cast<size_t>(W)) columnTexel_.resize(static_cast<size_t>(W));
    for (int x = 0; x < W; ++x) columnTexel_[static_cast<size_t>(x)] = Texel(static_cast<float>(x) * stepX + offX, E, p.Tile);
    for (int y = 0; y < H; ++y) {
        const int ty = Texel(static_cast<float>(y) * stepY + offY, E, p.Tile);
        const uint32_t* texRow = texture_.data() + static_cast<size_t>(ty) * static_cast<size_t>(E);
        uint32_t* dst = target.Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(W);
        for (int x = 0; x < W; ++x) dst[x] = texRow[columnTexel_[static_cast<size_t>(x)]] | 0xFF000000u;
    }
}

} // namespace Orvanti::Effects::Sources
