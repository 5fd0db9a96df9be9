#include "effects/sources/blobs/BlobFieldSourceEffect.h"

#include <algorithm>

#include "rendering/Blob2DFieldMotion.h"

namespace Orvanti::Effects::Sources {

namespace {
constexpr float kSoftness = 0.2f;      // filled mode: coverage ramp above the threshold
constexpr float kMinCoreRange = 0.05f;
constexpr float kRimRange = 0.35f;
} // namespace

Blob2DResolveStyle BlobFieldSourceEffect::StyleOf(const BlobFieldParams& p, float flash) {
    const float k = flash * p.FlashResponse;
    Blob2DResolveStyle s{};
    s.Threshold = p.Threshold;
    s.Softness = kSoftness;
    s.EdgeR = s.CoreR = p.ColorR + k;
    s.EdgeG = s.CoreG = p.ColorG + k;
    s.EdgeB = s.CoreB = p.ColorB + k;
    s.CoreRange = std::max(kMinCoreRange, p.Threshold);
    s.Rim = 0.0f;
    s.RimRange = kRimRange;
    s.ShadeMin = 1.0f;
    s.Opacity = 1.0f;
    s.Additive = p.Additive;
    s.OutlineWidth = p.OutlineWidth < 0.0f ? 0.0f : p.OutlineWidth;
    s.Fill = p.FillAmount;
    s.FillR = p.FillR;
    s.FillG = p.FillG;
    s.FillB = p.FillB;
    s.OutlineSoftness = p.OutlineSoftness;
    return s;
}

void BlobFieldSourceEffect::Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) {
    const BlobFieldParams& p = context.ParamsOrDefault<BlobFieldParams>();
    const float t = context.LocalTime();
    const float flash = context.State.FlashIntensity;
    std::fill(target.Pixels.begin(), target.Pixels.end(), context.ClearColor());

    Renderer.Begin(target.Width, target.Height);
    Blob2DFieldMotion::Emit(Renderer, p.BlobCount, p.BaseRadius, p.RadiusVariation, p.Speed, p.SpeedVariation,
                            p.Bounds, p.Seed, t, target.Width, target.Height);
    Renderer.Resolve(target, StyleOf(p, flash));
}

} // namespace Orvanti::Effects::Sources
