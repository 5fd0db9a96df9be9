#include "effects/modifiers/PosterizeModifier.h"

#include <algorithm>

#include "core/Numeric.h"
#include "rendering/ParallelRender.h"

namespace Orvanti::Effects::Modifiers {

using Core::Effects::Params::PosterizeParams;
using Rendering::FrameBuffer;

namespace {
constexpr float kMinMix = 0.0005f;
constexpr float kFullMix = 0.9995f;
constexpr float kBlackLuma = 0.0001f;
} // namespace

uint32_t PosterizeModifier::PosterizePixel(uint32_t pixel, float step, float mix, bool full) {
    const int r = static_cast<int>((pixel >> 16) & 0xFFu);
    const int g = static_cast<int>((pixel >> 8) & 0xFFu);
    const int b = static_cast<int>(pixel & 0xFFu);
    const float y = (0.299f * static_cast<float>(r) + 0.587f * static_cast<float>(g) + 0.114f * static_cast<float>(b)) / 255.0f;
    if (y < kBlackLuma) return pixel;
    const float q = Core::Num::RoundEven(y / step) * step;
    const float k = q / y;
    // k ≥ 0, so only the cap at 255 is needed; ToInt keeps a huge factor defined.
    int pr = std::min(255, Core::Num::ToInt(static_cast<float>(r) * k));
    int pg = std::min(255, Core::Num::ToInt(static_cast<float>(g) * k));
    int pb = std::min(255, Core::Num::ToInt(static_cast<float>(b) * k));
    if (!full) {
        pr = r + Core::Num::ToInt(static_cast<float>(pr - r) * mix);
        pg = g + Core::Num::ToInt(static_cast<float>(pg - g) * mix);
        pb = b + Core::Num::ToInt(static_cast<float>(pb - b) * mix);
    }
    return (pixel & 0xFF000000u) | static_cast<uint32_t>(pr) << 16 | static_cast<uint32_t>(pg) << 8 |
           static_cast<uint32_t>(pb);
}

void PosterizeModifier::Apply(const Rendering::EffectContext& context, const FrameBuffer& source,
                              FrameBuffer& destination) {
    const auto& p = context.ParamsOrDefault<PosterizeParams>();
    const float mix = std::min(std::max(p.Mix, 0.0f), 1.0f);  // a NaN mix fails the test below: a copy
    if (p.Bands < 2 || !(mix > kMinMix)) {
        destination.CopyFrom(source);
        return;
    }
    const bool full = mix >= kFullMix;
    const float step = 1.0f / static_cast<float>(p.Bands);
    const int w = source.Width;
    Rendering::ParallelRender::RowRanges(source.Height, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint32_t* in = source.Row(y);
            uint32_t* out = destination.Row(y);
            for (int x = 0; x < w; ++x) out[x] = PosterizePixel(in[x], step, mix, full);
        }
    });
}

} // namespace Orvanti::Effects::Modifiers
