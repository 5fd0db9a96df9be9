/*
 * Builds the tube scene from nothing every frame and then draws it. FrameFor turns the effect time
 * and the record into radii, a camera position and the window of rings to build. BuildGeometry
 * resets both vertex counts and fills, in order, the core, the wall and the tentacles. The core
 * and the wall each take the same two scratch rows, so they must run one after the other. Render
 * fills the target with the fog colour and draws the wall, then the core. The core's texture is
 * rebuilt only when its key changes.
 */
#include "effects/sources/tubemesh/TubeMeshEffect.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/MathConstants.h"
#include "core/Numeric.h"
#include "effects/sources/OpaqueColor.h"
#include "textures/ProceduralTextureGenerator.h"
#include "textures/ProceduralTextureParams.h"
#include "textures/TextureProgramRunner.h"

namespace Orvanti::Effects::Sources {

namespace Num = Core::Num;
using Core::Effects::Params::SurfaceEnvBlendMode;
using Core::Effects::Params::SurfaceTextureMode;
using Rendering::FrameBuffer;
using Rendering::SurfaceMaterial;

namespace {
using ::Orvanti::Core::Num::kTwoPi;
using ::Orvanti::Core::Num::kInvTwoPi;
} // namespace

// The vertex arrays are sized once, here. The Add methods write by index and never grow them. A
// ring has one corner more than it has quads, because the seam corner is repeated.
TubeMeshEffect::TubeMeshEffect()
    : ox_(OuterCapacity), oy_(OuterCapacity), oz_(OuterCapacity), onx_(OuterCapacity), ony_(OuterCapacity),
      onz_(OuterCapacity), ix_(InnerCapacity), iy_(InnerCapacity), iz_(InnerCapacity), inx_(InnerCapacity),
      iny_(InnerCapacity), inz_(InnerCapacity), iu_(InnerCapacity), iv_(InnerCapacity),
      row0_(RingQuadBudget + 1), row1_(RingQuadBudget + 1) {}

uint32_t TubeMeshEffect::ToArgb(float r, float g, float b) { return OpaqueRounded(r, g, b); }

// Example with the defaults at t = 0: the pulse is 0, OuterRadius is 5 and CameraOffset is (5 -
// 1.5) * 0.5 + 1.5 = 3.25. CameraZ is 0, so First = 0 + 1 = 1. Last = min(ceil(28 / 1.3) = 22, 1 +
// 10000 / 24 = 417) = 22, which gives 21 ring intervals of 24 quads each.
TubeMeshEffect::Frame TubeMeshEffect::FrameFor(const Params& p, float t) {
    Frame f{};
    f.Pulse = std::sin(t * p.OuterPulseFrequency) * p.OuterPulseAmount;
    f.Twist = std::sin(t * p.InnerTwistSpeed) * p.InnerTwistAmplitude;
    f.OuterRadius = p.OuterRadius + f.Pulse;
    f.CameraOffset = ((f.OuterRadius - p.InnerRadius) * 0.5f + p.InnerRadius) * p.CameraRadiusFactor +
                     p.CenterSwayAmp * std::sin(0.5f * t);
    f.CameraZ = t * p.CamForwardSpeed;
    // The minimums for spacing, range and segments are enforced here rather than in the record.
    f.Spacing = Num::Max(p.RingSpacingZ, 0.1f);
    f.Far = Num::Max(p.MaxDistance, 3.0f);
    f.Segments = std::max(p.TubeSegments, 3);
    // Ring indices in 64 bits: the saturated conversions near the 32-bit limits cannot wrap.
    f.Rings.First = static_cast<int64_t>(Num::FloorToInt(f.CameraZ / f.Spacing)) + 1;
    // The cap keeps (Last - First) * Segments at or below RingQuadBudget. At six corners per quad,
    // each tube then needs at most 60000 corners, which equals InnerCapacity.
    f.Rings.Last = std::min(static_cast<int64_t>(Num::CeilToInt((f.CameraZ + f.Far) / f.Spacing)),
                            f.Rings.First + RingQuadBudget / f.Segments);
    return f;
}

// A corner past the capacity is dropped silently, and the count stays at the capacity.
void TubeMeshEffect::AddVertex(float x, float y, float z, float nx, float ny, float nz) {
    if (outerCount_ >= OuterCapacity) return;
    const int i = outerCount_++;
    ox_[i] = x, oy_[i] = y, oz_[i] = z, onx_[i] = nx, ony_[i] = ny, onz_[i] = nz;
}

void TubeMeshEffect::AddInnerVertex(const Corner& c, float v) {
    if (innerCount_ >= InnerCapacity) return;
    const int i = innerCount_++;
    ix_[i] = c.X, iy_[i] = c.Y, iz_[i] = c.Z, inx_[i] = c.NX, iny_[i] = c.NY, inz_[i] = c.NZ, iu_[i] = c.U, iv_[i] = v;
}

// The core is built ring by ring from First to Last, two triangles per quad, with v running along
// z and u around the ring.
void TubeMeshEffect::BuildInnerTube(const Params& p, const Frame& f, float t) {
    const int n = f.Segments;
    const float step = kTwoPi / static_cast<float>(n);
    const float base = p.InnerRadius + p.InnerThickness;
    const float d = f.CameraOffset;
    // A corner depends only on its angle and ring, so the corners of one ring are computed
    // once and shared by the quads on both sides of it (same values as computing them anew).
    auto fillRow = [&](std::vector<Corner>& row, float z) {
        // The twist angle of a ring combines a sine over time, lagged by z times the wring delay,
        // with a steady twist of InnerTwistRate per unit of z.
        const float phi = std::sin(t * p.InnerTwistSpeed - z * p.InnerWringDelay) * p.InnerTwistAmplitude +
                          p.InnerTwistRate * z;
        const float cp = std::cos(phi), sp = std::sin(phi);
        for (int i = 0; i <= n; ++i) {
            const float theta = static_cast<float>(i) * step;
            const Relief r = ReliefVertex(theta, z, base, p.InnerReliefAmount, p.InnerRidgeCount,
                                          p.InnerRidgeSharpness, p.InnerBumpFreqTheta, p.InnerBumpFreqZ,
                                          p.InnerReliefSeed);
            // The ring is rotated by -phi, and the normal is rotated by the same angle so it stays
            // matched to the surface. Every corner is shifted by -d in x, the same shift the wall
            // gets.
            const float a = theta - phi;
            row[i] = {r.Radius * std::cos(a) - d, r.Radius * std::sin(a), z, r.NX * cp + r.NY * sp,
                      -r.NX * sp + r.NY * cp, r.NZ, theta * kInvTwoPi};
        }
    };
    const float s = f.Spacing;
    bool haveRow = false;
    // Only the first interval fills both rows. After that, the swap turns the previous far row
    // into the near row, so each ring is computed once.
    for (int64_t k = f.Rings.First; k < f.Rings.Last; ++k) {
        const float z0 = static_cast<float>(k) * s, z1 = static_cast<float>(k + 1) * s;
        if (!haveRow) fillRow(row0_, z0);
        fillRow(row1_, z1);
        haveRow = true;
        // Because v = z / s, v equals the ring index: interval k spans v from k to k + 1, so the
        // texture repeats once per interval.
        const float v0 = z0 / s, v1 = z1 / s;
        for (int i = 0; i < n; ++i) {
            const Corner &a = row0_[i], &b = row0_[i + 1], &c = row1_[i], &e = row1_[i + 1];
            AddInnerVertex(a, v0), AddInnerVertex(b, v0), AddInnerVertex(c, v1);
            AddInnerVertex(b, v0), AddInnerVertex(e, v1), AddInnerVertex(c, v1);
        }
        row0_.swap(row1_);
    }
}

void TubeMeshEffect::BuildOuterTube(const Params& p, const Frame& f) {
    const int n = f.Segments;
    const float step = kTwoPi / static_cast<float>(n);
    // The wall surface sits OuterThickness inside the pulsing radius.
    const float base = f.OuterRadius - p.OuterThickness;
    const float d = f.CameraOffset;
    auto fillRow = [&](std::vector<Corner>& row, float z) {
        for (int i = 0; i <= n; ++i) {
            const float theta = static_cast<float>(i) * step;
            const Relief r = ReliefVertex(theta, z, base, p.OuterReliefAmount, p.OuterRidgeCount,
                                          p.OuterRidgeSharpness, p.OuterBumpFreqTheta, p.OuterBumpFreqZ,
                                          p.OuterReliefSeed);
            // The relief normal is negated so that it points toward the axis. U is unused for the
            // wall.
            row[i] = {r.Radius * std::cos(theta) - d, r.Radius * std::sin(theta), z, -r.NX, -r.NY, -r.NZ, 0.0f};
        }
    };
    auto add = [this](const Corner& c) { AddVertex(c.X, c.Y, c.Z, c.NX, c.NY, c.NZ); };
    const float s = f.Spacing;
    bool haveRow = false;
    for (int64_t k = f.Rings.First; k < f.Rings.Last; ++k) {
        if (!haveRow) fillRow(row0_, static_cast<float>(k) * s);
        fillRow(row1_, static_cast<float>(k + 1) * s);
        haveRow = true;
        for (int i = 0; i < n; ++i) {
            const Corner &a = row0_[i], &b = row0_[i + 1], &c = row1_[i], &e = row1_[i + 1];
            // The corner order is the opposite of the core's, matching the negated normals.
            add(a), add(c), add(b);
            add(b), add(c), add(e);
        }
        row0_.swap(row1_);
    }
}

TubeMeshEffect::Frame TubeMeshEffect::BuildGeometry(const Params& p, float t) {
    const Frame f = FrameFor(p, t);
    // Only the counts are reset. Data past them from earlier frames stays in the arrays but is
    // never drawn.
    outerCount_ = innerCount_ = 0;
    BuildInnerTube(p, f, t);
    BuildOuterTube(p, f);
    BuildTentacles(p, f);
    return f;
}

bool TubeMeshEffect::UpdateTexture(const Params& p) {
    namespace Studio = Core::Textures::TextureStudio;
    // With neither a program nor JSON set, the previously built texture stays in use if there is
    // one.
    if (!p.TextureProgram && p.ProceduralTextureJson.empty()) return !texture_.empty();
    const std::string* key = &p.ProceduralTextureJson;
    if (p.TextureProgram) {
        programKey_.assign("prog:");
        // Program keys look like "prog:<content hash>", so editing a program with the same content
        // does not trigger a rebuild.
        programKey_ += std::to_string(Studio::TextureProgramRunner::ContentHash(*p.TextureProgram));
        key = &programKey_;
    }
    if (*key != cachedKey_) {
        if (p.TextureProgram) {
            texture_ = Studio::TextureProgramRunner::RunResampled(*p.TextureProgram, TextureSize, TextureSize);
            ++textureBuilds_;
        } else if (const auto record = Core::Textures::ProceduralTextureParams::FromJson(p.ProceduralTextureJson)) {
            texture_ = Core::Textures::ProceduralTextureGenerator::GenerateNew(*record, record->Time, TextureSize,
                                                                               TextureSize);
            ++textureBuilds_;
        }
        // The key is stored even when the JSON fails to parse. A bad text is therefore not
        // re-parsed every frame, and texture_ keeps its old content.
        cachedKey_ = *key;
    }
    return !texture_.empty();
}

void TubeMeshEffect::Render(const Rendering::EffectContext& context, FrameBuffer& target) {
    const Params& p = context.ParamsOrDefault<Params>();
    // The rasteriser is recreated only when the target size changes.
    if (!rasterizer_ || rasterizer_->Width() != target.Width || rasterizer_->Height() != target.Height)
        rasterizer_ = std::make_unique<Rendering::TriangleRasterizer>(target.Width, target.Height);
    const float t = context.LocalTime();
    const Frame f = BuildGeometry(p, t);

    // The fog colour fills the whole target first, so pixels that no triangle covers show fog.
    std::fill(target.Pixels.begin(), target.Pixels.end(), ToArgb(p.FogColorR, p.FogColorG, p.FogColorB));
    Rendering::TriangleRasterizer& r = *rasterizer_;
    r.BeginFrame(f.CameraZ, p.Fov, 2.0f, f.Far, p.FogColorR, p.FogColorG, p.FogColorB);
    const float flash = context.State.FlashIntensity;

    const SurfaceMaterial wall{.ColorR = p.BaseColorR, .ColorG = p.BaseColorG, .ColorB = p.BaseColorB,
                               .Ambient = p.AmbientStrength, .Diffuse = p.DiffuseStrength,
                               .Specular = p.SpecularStrength, .SpecularPower = p.Glossiness,
                               .TextureMode = SurfaceTextureMode::Solid, .EnvBlend = p.EnvMapStrength,
                               .EnvBlendMode = SurfaceEnvBlendMode::Additive, .TextureFreqU = 8.0f,
                               .TextureFreqV = 8.0f, .TwoSided = true};
    if (outerCount_ > 0)
        r.RasterizeTriangles(target, ox_, oy_, oz_, onx_, ony_, onz_, outerCount_, wall, p.LightX, p.LightY,
                             p.LightZ, flash);

    const bool textured = UpdateTexture(p);
    // With no texture the span is empty, and the core material falls back to Checker mode.
    r.Texture = textured ? std::span<const uint32_t>(texture_) : std::span<const uint32_t>();
    r.TextureWidth = r.TextureHeight = TextureSize;
    const SurfaceMaterial core{.ColorR = 0.55f, .ColorG = 0.82f, .ColorB = 1.0f, .Ambient = p.AmbientStrength,
                               .Diffuse = p.DiffuseStrength, .Specular = 1.2f * p.SpecularStrength,
                               .SpecularPower = p.Glossiness,
                               .TextureMode = textured ? SurfaceTextureMode::Baked : SurfaceTextureMode::Checker,
                               .EnvBlend = 0.6f * p.EnvMapStrength, .EnvBlendMode = SurfaceEnvBlendMode::Additive,
                               .TextureFreqU = p.InnerTexFreqU, .TextureFreqV = p.InnerTexFreqV, .TwoSided = true};
    if (innerCount_ > 0)
        r.RasterizeTriangles(target, ix_, iy_, iz_, inx_, iny_, inz_, iu_, iv_, innerCount_, core, p.LightX,
                             p.LightY, p.LightZ, flash);
}

} // namespace Orvanti::Effects::Sources
