/*
 * Renders the dancing woman into a cleared target each frame. It advances the hair wave phase,
 * poses and projects the skeleton, eases the hair end toward its goal, then limits drawing to a
 * padded box around the joints. After BodyDistance is built for the frame, rows of the box run in
 * parallel. Each pixel's signed distance drives an additive glow outside the body, an
 * alpha-blended fill that fades over one pixel at the edge, and an outline band around zero.
 * HairPhase and HairEnd carry between calls, so the result depends on the order of frames; the
 * pose itself does not.
 */
#include "effects/sources/dancers/DancingWomanSourceEffect.h"

#include <algorithm>
#include <cmath>

#include "core/MathConstants.h"
#include "core/Numeric.h"
#include "effects/sources/dancers/DancerPixels.h"
#include "rendering/ParallelRender.h"

namespace Orvanti::Effects::Sources {

using Core::Effects::Params::DancingWomanParams;
using Rendering::EffectContext;
using Rendering::FrameBuffer;
namespace Num = Core::Num;
using namespace DancerPixels;

namespace {

// (0, 0) is the "not placed" mark, so a hair end that lands exactly on the corner pixel counts as
// unplaced and snaps to its goal.
bool IsPlaced(DancerPoint p) { return !(p.X == 0.0f && p.Y == 0.0f); }
bool IsFinite(DancerPoint p) { return std::isfinite(p.X) && std::isfinite(p.Y); }

// Per-call values every row reads; nothing here changes during the row pass.
struct Shading {
    const BodyDistance* Body;
    uint32_t* Pixels;
    int Width, X0, X1, Y0;
    int FillR, FillG, FillB, Alpha;
    int OutR, OutG, OutB;
    int GlowR, GlowG, GlowB;
    bool GlowOn, FillOn, OutlineOn;
    float GlowRadius, GlowIntensity, HalfOutline;
};

} // namespace

// Unit vector from head to neck, times HairLength × s. For example, head (100, 50), neck (100,
// 70), 0.32 and s = 864 give (100, 326.48).
DancerPoint DancingWomanSourceEffect::ComputeHairTargetEnd(const DancingWomanParams& p, float s) const {
    const DancerPoint head = Pose.Screen[DancerPose::Head], neck = Pose.Screen[DancerPose::NeckTop];
    const float dx = neck.X - head.X, dy = neck.Y - head.Y;
    const float length = std::sqrt(dx * dx + dy * dy);
    return {head.X + s * p.HairLength * (dx / length), head.Y + s * p.HairLength * (dy / length)};
}

DancingWomanSourceEffect::Bounds DancingWomanSourceEffect::ComputeScreenBbox(const DancingWomanParams& p, float s,
                                                                             float pad) const {
    // Seeded from the first joint, so the min/max start from a real point rather than infinities.
    Bounds b{Pose.Screen[0].X, Pose.Screen[0].Y, Pose.Screen[0].X, Pose.Screen[0].Y};
    auto take = [&b](DancerPoint q) {
        b.MinX = std::min(b.MinX, q.X);
        b.MinY = std::min(b.MinY, q.Y);
        b.MaxX = std::max(b.MaxX, q.X);
        b.MaxY = std::max(b.MaxY, q.Y);
    };
    for (const DancerPoint& q : Pose.Screen) take(q);
    if (IsPlaced(HairEnd)) take(HairEnd);
    const float m = s * std::max({p.HeadRadiusY, p.ThighThicknessTop, 0.6f * p.HairFullness, 0.6f * p.HipWidth}) + pad;
    return {b.MinX - m, b.MinY - m, b.MaxX + m, b.MaxY + m};
}

void DancingWomanSourceEffect::Render(const EffectContext& context, FrameBuffer& target) {
    const DancingWomanParams& p = context.ParamsOrDefault<DancingWomanParams>();
    std::fill(target.Pixels.begin(), target.Pixels.end(), context.IsLayered ? 0x00000000u : 0xFF000000u);
    const int width = target.Width, height = target.Height;
    const float t = context.Time;
    // Floored at one 60 fps frame: faster frames still advance hair and lag as if 1/60 s had
    // passed.
    const float dt = Num::Max(1.0f / 60.0f, context.DeltaTime);

    // A non-finite sway speed would leave the phase NaN for the rest of the show; skip it.
    const float phase = HairPhase + dt * p.HairWaveSpeed * 2.0f * Num::kPi;
    if (std::isfinite(phase)) HairPhase = phase;
    // The pose must be computed before projection, with the same time.
    Pose.UpdatePose(t, p, HeadLift(p));
    Pose.ProjectToScreen(t, p, width, height);
    const float s = DancerPose::ScalePxPerUnit(p, height);

    // A target or lag without a finite value (coincident head and neck, non-finite
    // settings) leaves the hair end where it was, so it cannot stay NaN for the rest of the show.
    const DancerPoint goal = ComputeHairTargetEnd(p, s);
    if (IsFinite(goal)) {
        // The first finite goal places the hair directly instead of easing it in from (0, 0).
        if (!IsPlaced(HairEnd)) HairEnd = goal;
        const float lag = Num::Clamp(p.HairLagFactor, 0.0f, 0.95f);
        // Share of the remaining gap covered this frame, independent of frame rate: lag^(frames at
        // 60 fps).
        const float e = 1.0f - std::pow(lag, dt * 60.0f);
        const DancerPoint next{HairEnd.X * (1.0f - e) + goal.X * e, HairEnd.Y * (1.0f - e) + goal.Y * e};
        if (IsFinite(next)) HairEnd = next;
    }

    // The extra 2 px leave room for the one-pixel anti-aliased edge.
    const float pad = (p.GlowEnabled ? p.GlowRadius : 0.0f) + p.OutlineWidth + 2.0f;
    const Bounds box = ComputeScreenBbox(p, s, pad);
    if (!std::isfinite(box.MinX) || !std::isfinite(box.MinY) || !std::isfinite(box.MaxX) ||
        !std::isfinite(box.MaxY))
        return;
    // The box is converted to inclusive pixel bounds clamped to the target. The hair has already
    // been updated, so it keeps trailing while the dancer is off-screen.
    const int x0 = std::max(0, Num::FloorToInt(box.MinX)), x1 = std::min(width - 1, Num::CeilToInt(box.MaxX));
    const int y0 = std::max(0, Num::FloorToInt(box.MinY)), y1 = std::min(height - 1, Num::CeilToInt(box.MaxY));
    if (x0 > x1 || y0 > y1) return;

    const int renderMode = static_cast<int>(p.RenderMode);
    // Built once on the calling thread, before any row reads it.
    body_.Build(p, Pose.Screen, s, HairEnd, HairPhase);
    const Shading k{&body_,
                    target.Data(),
                    width,
                    x0,
                    x1,
                    y0,
                    ClampByte(255.0f * p.ColorR),
                    ClampByte(255.0f * p.ColorG),
                    ClampByte(255.0f * p.ColorB),
                    ClampByte(255.0f * p.Opacity),
                    ClampByte(255.0f * p.OutlineColorR),
                    ClampByte(255.0f * p.OutlineColorG),
                    ClampByte(255.0f * p.OutlineColorB),
                    ClampByte(255.0f * p.GlowR),
                    ClampByte(255.0f * p.GlowG),
                    ClampByte(255.0f * p.GlowB),
                    p.GlowEnabled && p.GlowRadius > 0.5f && p.GlowIntensity > 0.001f,
                    renderMode != 1,
                    renderMode == 1 || renderMode == 2,
                    p.GlowRadius,
                    p.GlowIntensity,
                    Num::Max(0.5f, p.OutlineWidth * 0.5f)};
    const Shading* shading = &k;
    // Row ranges start..end count from Y0, over y1 − y0 + 1 rows in total.
    Rendering::ParallelRender::For(y1 - y0 + 1, [shading](int start, int end) {
        const Shading& k = *shading;
        const BodyDistance& body = *k.Body;
        uint32_t* px = k.Pixels;
        for (int y = k.Y0 + start; y < k.Y0 + end; ++y) {
            const float py = static_cast<float>(y) + 0.5f;
            for (int x = k.X0; x <= k.X1; ++x) {
                const float d = body.Eval({static_cast<float>(x) + 0.5f, py});
                const int i = y * k.Width + x;
                // Glow only outside the body (d > 0), and it is added before fill and outline so
                // they cover it.
                if (k.GlowOn && d > 0.0f && d < k.GlowRadius) {
                    const float f = 1.0f - d / k.GlowRadius;
                    const int amount = Num::ToInt(f * f * k.GlowIntensity * 255.0f);
                    if (amount > 0) AdditivePixel(px, i, amount, k.GlowR, k.GlowG, k.GlowB);
                }
                if (k.FillOn && d < 1.0f) {
                    // Full coverage inside, linear over the first pixel outside. For example, d =
                    // 0.25 at full opacity gives a = 191.
                    const float c = d <= 0.0f ? 1.0f : 1.0f - d;
                    if (c > 0.001f) {
                        const int a = static_cast<int>(c * static_cast<float>(k.Alpha));
                        if (a > 0) AlphaOverPixel(px, i, a, k.FillR, k.FillG, k.FillB);
                    }
                }
                // Drawn last, so the band sits over the fill on both sides of the edge.
                if (k.OutlineOn && std::fabs(d) < k.HalfOutline + 0.5f) {
                    const float c = Num::Clamp(k.HalfOutline + 0.5f - std::fabs(d), 0.0f, 1.0f);
                    if (c > 0.001f) {
                        const int a = static_cast<int>(static_cast<float>(k.Alpha) * c);
                        if (a > 0) AlphaOverPixel(px, i, a, k.OutR, k.OutG, k.OutB);
                    }
                }
            }
        }
    });
}

} // namespace Orvanti::Effects::Sources
