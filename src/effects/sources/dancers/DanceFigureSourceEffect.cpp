/*
 * Draws a capsule stick figure each frame on the shared pose. Render clears the target, updates
 * and projects the pose, then draws glow, silhouette, outline and particles in that order, each
 * pass over the earlier ones. ForEachShape feeds the fifteen capsules to each pass's lambda, and
 * ScanCapsule walks each capsule's clipped pixel box handing over the signed edge distance.
 * Particles live in body units in Pool, stepped with DeltaTime before drawing; Pool and
 * RandomState persist across frames, so emission depends on call history.
 */
#include "effects/sources/dancers/DanceFigureSourceEffect.h"

#include <algorithm>
#include <cmath>

#include "core/MathConstants.h"
#include "core/Numeric.h"
#include "effects/sources/dancers/DancerPixels.h"

namespace Orvanti::Effects::Sources {

using Core::Effects::Params::DanceFigureParams;
using Core::Effects::Params::ParticleEmitJoints;
using Rendering::EffectContext;
using Rendering::FrameBuffer;
namespace Num = Core::Num;
using DancerPixels::AdditivePixel;
using DancerPixels::AlphaOverPixel;
using DancerPixels::ClampByte;

namespace {

// The pixel box of a capsule widened by its radius and margin, clipped to the target.
struct Box {
    // Inclusive bounds; X0 > X1 or Y0 > Y1 when the capsule lies off the target, and the scan
    // loops then run zero times.
    int X0, X1, Y0, Y1;
};
Box CapsuleBox(DancerPoint p0, DancerPoint p1, float r, float margin, int width, int height) {
    // p0.X=10, p1.X=20, r=3, margin 1.5 give X0=5, X1=25.
    return {std::max(0, Num::FloorToInt(std::min(p0.X, p1.X) - r - margin)),
            std::min(width - 1, Num::CeilToInt(std::max(p0.X, p1.X) + r + margin)),
            std::max(0, Num::FloorToInt(std::min(p0.Y, p1.Y) - r - margin)),
            std::min(height - 1, Num::CeilToInt(std::max(p0.Y, p1.Y) + r + margin))};
}

// Calls edge(pixelIndex, d) for every pixel of the capsule's box, d being the signed
// distance in pixels from the pixel centre to the capsule's edge.
template <class Edge>
void ScanCapsule(int width, int height, DancerPoint p0, DancerPoint p1, float radius, float margin, Edge&& edge) {
    // Half-pixel floor so very thin capsules still cover pixels.
    const float r = Num::Max(0.5f, radius);
    const Box box = CapsuleBox(p0, p1, r, margin, width, height);
    const float ex = p1.X - p0.X, ey = p1.Y - p0.Y;
    // A zero-length capsule such as the head gets h=0, a plain disc around p0.
    const float lengthSq = std::max(1e-6f, ex * ex + ey * ey);
    for (int y = box.Y0; y <= box.Y1; ++y) {
        // Distances are taken from pixel centres.
        const float qy = static_cast<float>(y) + 0.5f;
        for (int x = box.X0; x <= box.X1; ++x) {
            const float qx = static_cast<float>(x) + 0.5f;
            const float h = Num::Clamp(((qx - p0.X) * ex + (qy - p0.Y) * ey) / lengthSq, 0.0f, 1.0f);
            const float dx = qx - (p0.X + h * ex), dy = qy - (p0.Y + h * ey);
            edge(y * width + x, std::sqrt(dx * dx + dy * dy) - r);
        }
    }
}

} // namespace

void DanceFigureSourceEffect::Render(const EffectContext& context, FrameBuffer& target) {
    const DanceFigureParams& p = context.ParamsOrDefault<DanceFigureParams>();
    // Layered output starts transparent, otherwise opaque black.
    std::fill(target.Pixels.begin(), target.Pixels.end(), context.IsLayered ? 0x00000000u : 0xFF000000u);
    const int width = target.Width, height = target.Height;
    const float t = context.Time;
    // Pose.Screen feeds the shapes; Pose.Body feeds particle emission.
    Pose.UpdatePose(t, p, HeadLift(p));
    Pose.ProjectToScreen(t, p, width, height);

    if (p.GlowEnabled && p.GlowRadius > 0.5f && p.GlowIntensity > 0.001f) RenderGlow(target, p, width, height);
    RenderSilhouette(target, p, width, height);
    if (p.OutlineEnabled && p.OutlineWidth > 0.1f) RenderOutline(target, p, width, height);
    // While particles are off the pool is not stepped, so live particles freeze and resume ageing
    // later.
    if (p.ParticlesEnabled && p.ParticleCount > 0) {
        UpdateParticles(context.DeltaTime, p);
        RenderParticles(target, p, width, height);
    }
}

// The fourteen bones in table order, then the head as a capsule from the head centre to itself.
template <class Shade>
void DanceFigureSourceEffect::ForEachShape(const DanceFigureParams& p, int height, Shade&& shade) const {
    const float u = DancerPose::ScalePxPerUnit(p, height);
    for (const Bone& bone : kBones)
        shade(Pose.Screen[bone.A], Pose.Screen[bone.B],
              (bone.Type == BoneType::Torso ? p.TorsoThickness : p.LimbThickness) * u);
    // Zero-length capsule: a disc of HeadRadius·u pixels.
    shade(Pose.Screen[DancerPose::Head], Pose.Screen[DancerPose::Head], p.HeadRadius * u);
}

// Glow runs first so the silhouette paints over glow that falls inside neighbouring capsules.
void DanceFigureSourceEffect::RenderGlow(FrameBuffer& target, const DanceFigureParams& p, int width, int height) const {
    const int r = ClampByte(255.0f * p.GlowR), g = ClampByte(255.0f * p.GlowG), b = ClampByte(255.0f * p.GlowB);
    ForEachShape(p, height, [&](DancerPoint a, DancerPoint c, float radius) {
        DrawCapsuleGlow(target, width, height, a, c, radius, p.GlowRadius, p.GlowIntensity, r, g, b);
    });
}

void DanceFigureSourceEffect::RenderSilhouette(FrameBuffer& target, const DanceFigureParams& p, int width,
                                               int height) const {
    const int r = ClampByte(255.0f * p.ColorR), g = ClampByte(255.0f * p.ColorG), b = ClampByte(255.0f * p.ColorB);
    // Shared with the outline pass.
    const int alpha = ClampByte(255.0f * p.Opacity);
    ForEachShape(p, height, [&](DancerPoint a, DancerPoint c, float radius) {
        DrawCapsule(target, width, height, a, c, radius, r, g, b, alpha);
    });
}

void DanceFigureSourceEffect::RenderOutline(FrameBuffer& target, const DanceFigureParams& p, int width,
                                            int height) const {
    const int r = ClampByte(255.0f * p.OutlineR), g = ClampByte(255.0f * p.OutlineG),
              b = ClampByte(255.0f * p.OutlineB);
    const int alpha = ClampByte(255.0f * p.Opacity);
    ForEachShape(p, height, [&](DancerPoint a, DancerPoint c, float radius) {
        DrawCapsuleOutline(target, width, height, a, c, radius, p.OutlineWidth, r, g, b, alpha);
    });
}

void DanceFigureSourceEffect::DrawCapsule(FrameBuffer& target, int width, int height, DancerPoint p0, DancerPoint p1,
                                          float radius, int r, int g, int b, int alpha) {
    uint32_t* px = target.Data();
    ScanCapsule(width, height, p0, p1, radius, 1.5f, [&](int i, float d) {
        if (d >= 1.0f) return;
        // Full coverage inside, then a one-pixel linear ramp; d=0.25 gives 0.75 of alpha.
        const float k = d <= 0.0f ? 1.0f : 1.0f - d;
        // A weight that truncates to 0 still blends (it darkens the old colour by 1/256).
        if (k > 0.001f) AlphaOverPixel(px, i, static_cast<int>(static_cast<float>(alpha) * k), r, g, b);
    });
}

void DanceFigureSourceEffect::DrawCapsuleGlow(FrameBuffer& target, int width, int height, DancerPoint p0,
                                              DancerPoint p1, float radius, float glowRadius, float intensity, int r,
                                              int g, int b) {
    // The negated test also returns on NaN.
    if (!(glowRadius >= 0.5f)) return;
    uint32_t* px = target.Data();
    ScanCapsule(width, height, p0, p1, radius, glowRadius + 1.5f, [&](int i, float d) {
        // Only outside the edge and inside the band; overlapping bands add up.
        if (!(d > 0.0f && d < glowRadius)) return;
        const float f = 1.0f - d / glowRadius;
        // GlowRadius 3, d=1.5, intensity 0.6: f=0.5, weight about 38.
        const int weight = Num::ToInt(f * f * intensity * 255.0f);
        if (weight > 0) AdditivePixel(px, i, weight, r, g, b);
    });
}

void DanceFigureSourceEffect::DrawCapsuleOutline(FrameBuffer& target, int width, int height, DancerPoint p0,
                                                 DancerPoint p1, float radius, float outlineWidth, int r, int g, int b,
                                                 int alpha) {
    const float w = outlineWidth;
    if (!(w >= 0.5f)) return;
    uint32_t* px = target.Data();
    ScanCapsule(width, height, p0, p1, radius, w + 1.5f, [&](int i, float d) {
        // The band runs from half a pixel inside the edge to half a pixel past the width.
        if (!(d >= -0.5f && d <= w + 0.5f)) return;
        const float e = std::fabs(d - w / 2.0f) - w / 2.0f + 0.5f;
        // e is the distance outside the band plus half a pixel; with w=2, d=1 gives c=1, d=2.25
        // gives c=0.25, d=-0.5 gives c=0.
        const float c = std::min(1.0f, e < 0.0f ? 1.0f : std::max(0.0f, 1.0f - e));
        if (c > 0.001f) AlphaOverPixel(px, i, static_cast<int>(static_cast<float>(alpha) * c), r, g, b);
    });
}

float DanceFigureSourceEffect::NextRand() {
    RandomState = Num::WrapAdd(Num::WrapMul(RandomState, 1664525), 1013904223);
    // The low 24 bits over 2^24 give a value in [0, 1).
    return static_cast<float>(RandomState & 0xFFFFFF) / 16777216.0f;
}

DancerPoint DanceFigureSourceEffect::PickEmitJoint(ParticleEmitJoints mode) {
    const auto& j = Pose.Body;
    switch (mode) {
    // Hands, Feet and All each use one random draw, Head and Hips none, which shifts later draws.
    case ParticleEmitJoints::Hands: return NextRand() < 0.5f ? j[DancerPose::LeftHand] : j[DancerPose::RightHand];
    case ParticleEmitJoints::Feet: return NextRand() < 0.5f ? j[DancerPose::LeftFoot] : j[DancerPose::RightFoot];
    case ParticleEmitJoints::Head: return j[DancerPose::Head];
    case ParticleEmitJoints::Hips: return j[DancerPose::Pelvis];
    // NextRand·16 gives 0..15; the clamp keeps the index within the pose's joints.
    default: return j[std::clamp(static_cast<int>(NextRand() * 16.0f), 0, DancerPose::kJointCount - 1)];
    }
}

// First dead slot, or -1 when all are alive.
int DanceFigureSourceEffect::FindDeadSlot() const {
    for (size_t i = 0; i < Pool.size(); ++i)
        if (!Pool[i].Alive) return static_cast<int>(i);
    return -1;
}

void DanceFigureSourceEffect::SpawnParticle(int slot, const DanceFigureParams& p) {
    Particle& q = Pool[static_cast<size_t>(slot)];
    // The joint is drawn before the angle, fixing the order of random draws.
    const DancerPoint at = PickEmitJoint(p.ParticleEmit);
    const float phi = NextRand() * Num::kTwoPi;
    q.X = at.X;
    q.Y = at.Y;
    q.VX = std::cos(phi) * p.ParticleSpeed;
    q.VY = std::sin(phi) * p.ParticleSpeed;
    q.Age = 0.0f;
    q.Life = Num::Max(0.1f, p.ParticleLifetime);
    q.Alive = true;
}

void DanceFigureSourceEffect::UpdateParticles(float deltaTime, const DanceFigureParams& p) {
    const int wanted = std::max(0, p.ParticleCount);
    // The pool holds at most kMaxParticles; wanted may exceed it, and FindDeadSlot returning -1
    // then stops births.
    const int capacity = std::min(wanted, kMaxParticles);
    // A pool that is too small is replaced (its particles vanish); a larger one is kept.
    if (static_cast<int>(Pool.size()) < capacity) Pool.assign(static_cast<size_t>(capacity), Particle{});
    // Zero or negative DeltaTime steps as 1/60 s.
    const float dt = deltaTime > 0.0f ? deltaTime : 1.0f / 60.0f;
    int alive = 0;
    for (Particle& q : Pool) {
        if (!q.Alive) continue;
        q.Age += dt;
        // A particle reaching its life dies unmoved, and its slot may be refilled in this same
        // call.
        if (q.Age >= q.Life) {
            q.Alive = false;
            continue;
        }
        // Velocity is updated before position.
        q.VY += dt * p.ParticleGravity;
        q.X += q.VX * dt;
        q.Y += q.VY * dt;
        ++alive;
    }
    // Lowering ParticleCount births nothing until enough die; surplus particles live out their
    // time.
    const int births = std::clamp(wanted - alive, 0, kMaxBirthsPerCall);
    for (int n = 0; n < births; ++n) {
        const int slot = FindDeadSlot();
        if (slot < 0) break;
        SpawnParticle(slot, p);
    }
}

void DanceFigureSourceEffect::RenderParticles(FrameBuffer& target, const DanceFigureParams& p, int width,
                                              int height) const {
    if (Pool.empty()) return;
    const float u = DancerPose::ScalePxPerUnit(p, height);
    const float radius = Num::Max(1.0f, p.ParticleSize);
    const float radiusSq = radius * radius;
    const int r = ClampByte(255.0f * p.ParticleColorR), g = ClampByte(255.0f * p.ParticleColorG),
              b = ClampByte(255.0f * p.ParticleColorB);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    uint32_t* px = target.Data();
    // Plain placement: the camera's sway, zoom, spin and shake do not move the particles.
    for (const Particle& q : Pool) {
        if (!q.Alive) continue;
        // Body y is up and screen y down; u=100, width 1920, CenterX 0.5 put X=0.2 at 1000.
        const float sx = q.X * u + w * p.CenterX;
        const float sy = h * p.CenterY - q.Y * u;
        // Fades linearly with age; halfway through life gives 127.
        const int alpha = ClampByte((1.0f - q.Age / q.Life) * 255.0f);
        const int x0 = std::max(0, Num::FloorToInt(sx - radius)), x1 = std::min(width - 1, Num::CeilToInt(sx + radius));
        const int y0 = std::max(0, Num::FloorToInt(sy - radius)), y1 = std::min(height - 1, Num::CeilToInt(sy + radius));
        for (int y = y0; y <= y1; ++y) {
            const float dy = static_cast<float>(y) + 0.5f - sy;
            for (int x = x0; x <= x1; ++x) {
                const float dx = static_cast<float>(x) + 0.5f - sx;
                const float dSq = dx * dx + dy * dy;
                if (!(dSq <= radiusSq)) continue;
                // Weight falls to zero at the rim as 1 - d²/r².
                const int weight = static_cast<int>(static_cast<float>(alpha) * (1.0f - dSq / radiusSq));
                if (weight <= 0) continue;
                if (p.ParticleAdditive) AdditivePixel(px, y * width + x, weight, r, g, b);
                else AlphaOverPixel(px, y * width + x, weight, r, g, b);
            }
        }
    }
}

} // namespace Orvanti::Effects::Sources
