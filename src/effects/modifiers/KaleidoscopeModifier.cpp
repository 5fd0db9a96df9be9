#include "effects/modifiers/KaleidoscopeModifier.h"

#include <algorithm>
#include <cmath>

#include "core/Numeric.h"
#include "rendering/ParallelRender.h"
#include "core/MathConstants.h"

namespace Orvanti::Effects::Modifiers {

using Core::Effects::Params::KaleidoscopeParams;
using Rendering::FrameBuffer;

namespace {

using ::Orvanti::Core::Num::kTwoPi;

// Source index along one axis. A NaN offset (zero or NaN scale, NaN centre) samples the
// centre; infinite ones saturate and land on the border, so the lookup stays in the frame.
inline int SampleIndex(float offset, float centre, int size) {
    if (std::isnan(offset)) offset = 0.0f;
    return std::clamp(Core::Num::ToInt(offset + centre), 0, size - 1);
}

// fmod(v, w) for v = fmod(·, w) + w, which lies in [0, 2w]: one subtraction, exact by
// Sterbenz's lemma, gives the same value as the library remainder at a fraction of its cost.
inline float WrapFromBelowTwoWedges(float v, float w) {
    if (v >= w) v -= w;
    if (v >= w) v -= w;
    return v;
}

} // namespace

void KaleidoscopeModifier::Apply(const Rendering::EffectContext& context, const FrameBuffer& source,
                                 FrameBuffer& destination) {
    const auto& p = context.ParamsOrDefault<KaleidoscopeParams>();
    const int w = source.Width, h = source.Height;
    const float cx = static_cast<float>(w) * p.CenterX;
    const float cy = p.CenterY * static_cast<float>(h);
    const float invScale = 1.0f / p.Scale;
    const float a0 = context.Time * p.RotationSpeed + p.Rotation + context.State.FlashIntensity * p.FlashRotBurst;
    const float wedge = kTwoPi / static_cast<float>(std::max(1, p.Sectors));
    const float halfWedge = 0.5f * wedge;
    const uint32_t* in = source.Data();

    Rendering::ParallelRender::RowRanges(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint32_t* out = destination.Row(y);
            const float dy = static_cast<float>(y) - cy;
            for (int x = 0; x < w; ++x) {
                const float dx = static_cast<float>(x) - cx;
                const float rho = std::sqrt(dx * dx + dy * dy);
                const float theta = std::atan2(dy, dx);
                float phi = WrapFromBelowTwoWedges(std::fmod(theta - a0, wedge) + wedge, wedge);
                if (phi > halfWedge) phi = wedge - phi;
                const float alpha = phi + a0;
                const int sx = SampleIndex(std::cos(alpha) * rho * invScale, cx, w);
                const int sy = SampleIndex(std::sin(alpha) * rho * invScale, cy, h);
                out[x] = in[static_cast<size_t>(sy) * static_cast<size_t>(w) + static_cast<size_t>(sx)];
            }
        }
    });
}

} // namespace Orvanti::Effects::Modifiers
