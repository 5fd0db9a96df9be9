/*
 * Renders the logo once per frame: it takes the layer's EmbloParams or the shared default, keeps a
 * rasteriser sized to the target, advances the ring's spring to the clip-local time, rebuilds the
 * mesh and draws it over transparent black. StepSpring keeps its state in the public RingOffsetY,
 * RingVelocityY and LastTime, and must run before the mesh is built, because BuildRing reads
 * RingOffsetY.
 */
#include "effects/sources/emblo/EmbloSourceEffect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/MathConstants.h"
#include "core/Numeric.h"

namespace Orvanti::Effects::Sources {

// LastTime starts as NaN, so the first StepSpring call puts the ring at rest on the letter instead
// of integrating.
EmbloSourceEffect::EmbloSourceEffect() : LastTime(std::numeric_limits<float>::quiet_NaN()) {}

void EmbloSourceEffect::StepSpring(const EmbloParams& p, float t) {
    float dt = 0.0f;
    // Three cases reset the ring onto the letter with zero velocity and leave dt at 0: the first
    // call, time going backward (a seek), or a gap over 0.5 s.
    if (std::isnan(LastTime) || t < LastTime || t - LastTime > 0.5f) {
        RingOffsetY = p.LetterBounceY;
        RingVelocityY = 0.0f;
    } else {
        dt = t - LastTime;
    }
    LastTime = t;
    if (dt > 0.0f) {
        // Substeps of at most about 1/240 s; for example dt = 0.02 gives ceil(4.8) = 5 steps with
        // h = 0.004.
        const int n = std::max(1, Core::Num::ToInt(std::ceil(dt / 0.004166667f))); // at most 120 for dt <= 0.5
        const float h = dt / static_cast<float>(n);
        for (int i = 0; i < n; ++i) {
            // Velocity is updated first and the new velocity moves the position, with acceleration
            // = spring × (target − offset) − damping × velocity.
            RingVelocityY += h * ((p.LetterBounceY - RingOffsetY) * p.RingFollowSpring - RingVelocityY * p.RingFollowDamping);
            RingOffsetY += RingVelocityY * h;
        }
    }
    // A stiff or broken spring from a scene file can blow up; it restarts at rest on the letter.
    if (!std::isfinite(RingOffsetY) || !std::isfinite(RingVelocityY)) {
        RingOffsetY = p.LetterBounceY;
        RingVelocityY = 0.0f;
    }
}

void EmbloSourceEffect::Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) {
    const EmbloParams* given = Core::Effects::Params::ParamsAs<EmbloParams>(context.Params);
    const EmbloParams& p = given != nullptr ? *given : EmbloParams::Default();
    const int w = target.Width, h = target.Height;
    // The rasteriser is rebuilt on the first render and again whenever the target size changes.
    if (!rasterizer_ || rasterizer_->Width() != w || rasterizer_->Height() != h)
        rasterizer_ = std::make_unique<Rendering::TriangleRasterizer>(w, h);
    StepSpring(p, context.LocalTime());

    mesh_.Clear();
    // d is the camera's distance to the model origin plane, at least 0.5, and k = 1 / tan(fov /
    // 2), so d / k is half the visible height at that distance. ScreenX 0.5 gives offset 0,
    // ScreenY 0 gives +d / k, and S = Scale × 2d / k is Scale times the full height.
    const float d = std::max(0.5f, -p.CameraZ);
    const float k = 1.0f / std::tan(p.FovDegrees * Core::Num::kPi / 360.0f);
    const float aspect = static_cast<float>(w) / static_cast<float>(h);
    const EmbloLogoMesh::Placement at{EmbloLogoMesh::Rotation(p.RotateX, p.RotateY, p.RotateZ),
                                      (2.0f * p.ScreenX - 1.0f) * d * aspect / k, (1.0f - 2.0f * p.ScreenY) * d / k,
                                      2.0f * p.Scale * d / k};
    // The ring goes in first, at the spring's offset, so it claims mesh capacity before the
    // letter, which sits at the record's height.
    mesh_.BuildRing(p, RingOffsetY, at);
    mesh_.BuildLetter(p, p.LetterBounceY, at);

    // The target is cleared every frame, so an empty mesh still yields a transparent black frame.
    std::fill(target.Pixels.begin(), target.Pixels.end(), 0x00000000u);
    if (mesh_.Count() == 0) return;
    constexpr float kNoFog = std::numeric_limits<float>::max();
    rasterizer_->BeginFrame(p.CameraZ, p.FovDegrees, kNoFog, kNoFog, 0.0f, 0.0f, 0.0f);
    const Rendering::SurfaceMaterial material{.ColorR = p.ColorR, .ColorG = p.ColorG, .ColorB = p.ColorB,
                                              .Ambient = p.Ambient, .Diffuse = p.Diffuse, .Specular = p.Specular,
                                              .SpecularPower = p.Shininess, .TextureFreqU = 8.0f,
                                              .TextureFreqV = 8.0f};
    rasterizer_->RasterizeTriangles(target, mesh_.X, mesh_.Y, mesh_.Z, mesh_.NX, mesh_.NY, mesh_.NZ, mesh_.Count(),
                                    material, p.LightX, p.LightY, p.LightZ, context.State.FlashIntensity);
}

} // namespace Orvanti::Effects::Sources
