#include "effects/modifiers/ContourModifier.h"

#include <algorithm>
#include <cmath>

#include "core/Numeric.h"
#include "rendering/ParallelRender.h"

namespace Orvanti::Effects::Modifiers {

using Core::Effects::Params::ContourParams;
using Rendering::FrameBuffer;
using Rendering::ParallelRender;

namespace {
constexpr float kMinAmount = 0.0005f;
}

int ContourModifier::Lerp8(int a, int b, float t) {
    // 64-bit difference: a saturated edge target must not overflow.
    const float diff = static_cast<float>(static_cast<int64_t>(b) - static_cast<int64_t>(a));
    return std::clamp(Core::Num::ToInt(diff * t + static_cast<float>(a)), 0, 255);
}

void ContourModifier::Apply(const Rendering::EffectContext& context, const FrameBuffer& source,
                            FrameBuffer& destination) {
    const auto& p = context.ParamsOrDefault<ContourParams>();
    const int w = source.Width, h = source.Height;
    // A NaN amount counts as nothing to do.
    if (!(p.Amount > kMinAmount) || w <= 0 || h <= 0) {
        destination.CopyFrom(source);
        return;
    }
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (luma_.size() < count) luma_.assign(count, 0.0f);
    float* luma = luma_.data();

    ParallelRender::RowRanges(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uint32_t* in = source.Row(y);
            float* out = luma + static_cast<size_t>(y) * static_cast<size_t>(w);
            for (int x = 0; x < w; ++x) {
                const uint32_t px = in[x];
                out[x] = (0.299f * static_cast<float>((px >> 16) & 0xFFu) + 0.587f * static_cast<float>((px >> 8) & 0xFFu) +
                          0.114f * static_cast<float>(px & 0xFFu)) /
                         255.0f;
            }
        }
    });

    const float amount = std::min(p.Amount, 1.0f);
    const float boost = p.Boost > 0.0f ? p.Boost : 0.0f;  // negative and NaN: no edges

    ParallelRender::RowRanges(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const float* up = luma + static_cast<size_t>(std::max(y - 1, 0)) * static_cast<size_t>(w);
            const float* mid = luma + static_cast<size_t>(y) * static_cast<size_t>(w);
            const float* down = luma + static_cast<size_t>(std::min(y + 1, h - 1)) * static_cast<size_t>(w);
            const uint32_t* in = source.Row(y);
            uint32_t* out = destination.Row(y);
            for (int x = 0; x < w; ++x) {
                const int xm = std::max(x - 1, 0), xp = std::min(x + 1, w - 1);
                const float gx = (2.0f * mid[xp] + up[xp] + down[xp]) - (2.0f * mid[xm] + up[xm] + down[xm]);
                const float gy = (down[xm] + 2.0f * down[x] + down[xp]) - (up[xm] + 2.0f * up[x] + up[xp]);
                const float e = std::min(1.0f, std::sqrt(gx * gx + gy * gy) * boost);
                const uint32_t px = in[x];
                const int r = Lerp8(static_cast<int>((px >> 16) & 0xFFu), Core::Num::ToInt(e * p.ColorR * 255.0f), amount);
                const int g = Lerp8(static_cast<int>((px >> 8) & 0xFFu), Core::Num::ToInt(e * p.ColorG * 255.0f), amount);
                const int b = Lerp8(static_cast<int>(px & 0xFFu), Core::Num::ToInt(e * p.ColorB * 255.0f), amount);
                out[x] = (px & 0xFF000000u) | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
                         static_cast<uint32_t>(b);
            }
        }
    });
}

} // namespace Orvanti::Effects::Modifiers
