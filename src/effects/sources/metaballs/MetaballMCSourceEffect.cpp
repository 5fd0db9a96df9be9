/*
 * Draws metaballs through marching cubes. Ball centres are derived from time, and their field is
 * meshed in a fixed box. The mesher's vertex arrays are then edited in place: ripple first, while
 * positions still share a frame with the ball centres, then rotation of positions and normals,
 * then spherical texture coordinates from the rotated normals. The result is drawn either as
 * wireframe edges or as a lit, optionally textured surface. uvComputed_ records this frame's
 * choice and decides which rasterizer overload runs.
 */
#include "effects/sources/metaballs/MetaballMCSourceEffect.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Numeric.h"
#include "effects/sources/RecordSurfaceMaterial.h"
#include "effects/sources/metaballs/SphericalUv.h"

namespace Orvanti::Effects::Sources {

namespace Num = Core::Num;
using Core::Effects::Params::SurfaceTextureMode;

namespace {

// The grid box is fixed whatever the resolution; cells are not cubes.
constexpr float kBoxMinX = -2.0f, kBoxMaxX = 2.0f;
constexpr float kBoxMinY = -1.35f, kBoxMaxY = 1.35f;
constexpr float kBoxMinZ = -3.0f, kBoxMaxZ = 3.0f;
// Per-ball phase step of the golden ratio, so no two balls share a starting point.
constexpr float kGoldenPhase = 1.6180339f;
// An EnvBlend at or below this counts as no environment term.
constexpr float kMinEnvBlend = 0.001f;
constexpr float kTextureFrequency = 8.0f;

} // namespace

MetaballMCSourceEffect::MetaballMCSourceEffect(int width, int height)
    : width_(width),
      height_(height),
      mesher_(kMaxCellsX, kMaxVertices),
      rasterizer_(width, height),
      textureCache_(width, height),
      u_(kMaxVertices, 0.0f),
      v_(kMaxVertices, 0.0f) {}

// Ny and Nz are three quarters of Nx by integer division: resolution 40 gives 40 × 30 × 30,
// resolution 10 gives 10 × 7 × 7.
MetaballMCSourceEffect::Grid MetaballMCSourceEffect::GridFor(const MetaballParams& p) {
    const int nx = std::clamp(p.GridResolution, 10, kMaxCellsX);
    const int nyz = std::clamp(3 * nx / 4, 6, 48);
    return {nx, nyz, nyz, Num::Clamp(p.Threshold, 0.01f, 1.0f)};
}

// Each ball has its own rate (0.13 i + 0.3) × Speed, so the balls drift apart over time; x and y
// swing ±0.65 × scale, z ±0.4 × scale. Ball 0 at t = 0 sits at (0, 0.65 × scale, 0).
void MetaballMCSourceEffect::BallCentres(const MetaballParams& p, float t, std::span<float, kBallCount> x,
                                         std::span<float, kBallCount> y, std::span<float, kBallCount> z) {
    for (int i = 0; i < kBallCount; ++i) {
        const float fi = static_cast<float>(i);
        const float phase = kGoldenPhase * fi;
        const float w = (0.13f * fi + 0.3f) * p.Speed * t;
        x[i] = 0.65f * p.BallScale * std::sin(w + 2.1f * phase);
        y[i] = 0.65f * p.BallScale * std::cos(0.79f * w + 1.7f * phase);
        z[i] = 0.4f * p.BallScale * std::sin(0.61f * w + 3.3f * phase);
    }
}

// The frame's ripple pulse adds to the configured amplitude; the phase falls by RippleSpeed per
// second.
RippleSettings MetaballMCSourceEffect::RippleFor(const MetaballParams& p, float t, float ripplePulse) {
    RippleSettings r;
    r.Amplitude = ripplePulse + p.RippleAmplitude;
    r.Frequency = p.RippleFrequency;
    r.Phase = -t * p.RippleSpeed;
    r.Mode = p.RippleMode;
    NormaliseRippleDirection(p.RippleDirX, p.RippleDirY, p.RippleDirZ, r.DirX, r.DirY, r.DirZ);
    return r;
}

// Texture coordinates are worked out only when something reads them: a non-solid texture mode, an
// environment blend, or a procedural texture.
bool MetaballMCSourceEffect::NeedsUv(const MetaballParams& p) {
    return p.TextureMode != SurfaceTextureMode::Solid || p.EnvBlend > kMinEnvBlend ||
           !p.ProceduralTextureJson.empty() || p.TextureProgram != nullptr;
}

void MetaballMCSourceEffect::Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) {
    // Only the size given at construction draws; the rasterizer and texture cache were sized then.
    if (target.Width != width_ || target.Height != height_ || width_ <= 0 || height_ <= 0) return;
    const MetaballParams& p = context.ParamsOrDefault<MetaballParams>();
    const float t = context.Time;
    const float flash = context.State.FlashIntensity;

    grid_ = GridFor(p);
    // No frame params means no pulse.
    const float pulse = context.FrameParams ? context.FrameParams->RipplePulse : 0.0f;
    const RippleSettings ripple = RippleFor(p, t, pulse);
    BallCentres(p, t, ballX_, ballY_, ballZ_);

    // Field slices go to the pool inside the mesher, each reading its own copy of the
    // ball rows; marching, ripple, rotation and texture coordinates stay on this thread.
    mesher_.Build({.X = ballX_, .Y = ballY_, .Z = ballZ_, .Count = kBallCount, .Radius = kBallRadius},
                  {.Min = {kBoxMinX, kBoxMinY, kBoxMinZ},
                   .Max = {kBoxMaxX, kBoxMaxY, kBoxMaxZ},
                   .Cells = {grid_.Nx, grid_.Ny, grid_.Nz},
                   .Iso = grid_.Threshold});
    if (ripple.Active()) RippleNormals(ripple);

    // A NaN speed counts as turning, like any non-zero one.
    if (p.RotSpeedX != 0.0f || p.RotSpeedY != 0.0f || p.RotSpeedZ != 0.0f)
        Rotate(p.RotSpeedX * t, p.RotSpeedY * t, p.RotSpeedZ * t);

    // Decided per frame; it picks the rasterizer call below.
    uvComputed_ = NeedsUv(p);
    if (uvComputed_) ComputeUv();

    // The light circles in x over ±2.5 and bobs in y between 1 and 2 at a fixed depth.
    const float lightX = 2.5f * std::sin(0.4f * t);
    const float lightY = 0.5f * std::cos(0.3f * t) + 1.5f;
    const float lightZ = -2.0f;

    const std::span<const uint32_t> texture = textureCache_.Update(p.TextureProgram, p.ProceduralTextureJson);
    const bool textured = !texture.empty();

    // Both fog distances at float max put fog beyond any depth.
    constexpr float kNoFog = std::numeric_limits<float>::max();
    rasterizer_.BeginFrame(p.CameraZ, p.FovDegrees, kNoFog, kNoFog, 0.0f, 0.0f, 0.0f);
    rasterizer_.Texture = texture;
    // The cached texture has the frame's size, as given to the cache at construction.
    rasterizer_.TextureWidth = width_;
    rasterizer_.TextureHeight = height_;

    const int count = mesher_.VertexCount;
    // The target is never cleared here, so an empty mesh leaves it as it was.
    if (count == 0) return;
    // Wireframe replaces the surface entirely; material and texture coordinates go unused.
    if (p.WireframeEnabled) {
        rasterizer_.DrawWireframeEdges(target, mesher_.X, mesher_.Y, mesher_.Z, count, p.WireframeR, p.WireframeG,
                                       p.WireframeB, p.WireframeThickness);
        return;
    }
    const Rendering::SurfaceMaterial material = RecordSurfaceMaterial(p, textured, kTextureFrequency);
    if (uvComputed_)
        rasterizer_.RasterizeTriangles(target, mesher_.X, mesher_.Y, mesher_.Z, mesher_.NX, mesher_.NY, mesher_.NZ,
                                       u_, v_, count, material, lightX, lightY, lightZ, flash);
    else
        rasterizer_.RasterizeTriangles(target, mesher_.X, mesher_.Y, mesher_.Z, mesher_.NX, mesher_.NY, mesher_.NZ,
                                       count, material, lightX, lightY, lightZ, flash);
}

void MetaballMCSourceEffect::RippleNormals(const RippleSettings& ripple) {
    const RippleBalls balls{ballX_, ballY_, ballZ_, kBallRadius * kBallRadius};
    auto& m = mesher_;
    for (int i = 0; i < m.VertexCount; ++i)
        ApplyRipple(ripple, balls, m.X[i], m.Y[i], m.Z[i], m.NX[i], m.NY[i], m.NZ[i]);
}

void MetaballMCSourceEffect::Rotate(float ax, float ay, float az) {
    // M = Rz(az) · Ry(ay) · Rx(ax): the x rotation applies first.
    const float ca = std::cos(ax), sa = std::sin(ax);
    const float cb = std::cos(ay), sb = std::sin(ay);
    const float cg = std::cos(az), sg = std::sin(az);
    // Entries of Rz · Ry · Rx written out; the matrix is orthonormal.
    const float m00 = cb * cg, m01 = sa * sb * cg - ca * sg, m02 = ca * sb * cg + sa * sg;
    const float m10 = cb * sg, m11 = ca * cg + sa * sb * sg, m12 = ca * sb * sg - sa * cg;
    const float m20 = -sb, m21 = sa * cb, m22 = ca * cb;
    auto turn = [&](float& x, float& y, float& z) {
        const float rx = m00 * x + m01 * y + m02 * z;
        const float ry = m10 * x + m11 * y + m12 * z;
        const float rz = m20 * x + m21 * y + m22 * z;
        x = rx, y = ry, z = rz;
    };
    auto& m = mesher_;
    for (int i = 0; i < m.VertexCount; ++i) {
        turn(m.X[i], m.Y[i], m.Z[i]);
        // Normals turn with the same matrix, which keeps them unit length and perpendicular to the
        // turned surface.
        turn(m.NX[i], m.NY[i], m.NZ[i]);
    }
}

void MetaballMCSourceEffect::ComputeUv() {
    const auto& m = mesher_;
    // The seam fix runs after every vertex has its u, since it works over the whole array.
    for (int i = 0; i < m.VertexCount; ++i) SphericalUv(m.NX[i], m.NY[i], m.NZ[i], u_[i], v_[i]);
    FixUvSeam(u_, m.VertexCount);
}

} // namespace Orvanti::Effects::Sources
