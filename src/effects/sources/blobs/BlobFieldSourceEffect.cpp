/*
 * Draws the blob field each frame. The target is cleared, Blob2DFieldMotion emits the blobs for
 * time t into Renderer, and Renderer resolves them with a style built from the record and the
 * flash level. Begin precedes Emit, and Resolve comes last.
 */
#include "effects/sources/blobs/BlobFieldSourceEffect.h"

#include <algorithm>

#include "effects/sources/blobs/BlobRampStyle.h"
#include "rendering/Blob2DFieldMotion.h"

namespace Orvanti::Effects::Sources {

namespace {
constexpr float kSoftness = 0.2f; // filled mode: coverage ramp above the threshold
} // namespace

Blob2DResolveStyle BlobFieldSourceEffect::StyleOf(const BlobFieldParams& p, float flash) {
    const BlobRgb color{p.ColorR, p.ColorG, p.ColorB};
    // Edge and core share one colour, and flash × FlashResponse is added to every channel of both.
    Blob2DResolveStyle s = FilledRampStyle(p.Threshold, kSoftness, color, color, 0.0f, 1.0f, p.Additive,
                                           flash * p.FlashResponse);
    // A negative outline width counts as 0, which keeps the filled mode FilledRampStyle sets up.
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
