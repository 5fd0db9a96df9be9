/*
 * Builds and draws the morph-surface mesh each frame. BuildMesh samples both shapes on one (u, v)
 * grid, blends, twists, sizes and rotates every corner into grid_, then writes six unshared
 * vertices per quad into the flat arrays. Render clears or keeps the target, starts the
 * rasteriser's frame, rebuilds the mesh, refreshes the cached texture and hands the arrays either
 * to the wire-edge path or to the lit triangle path. Both methods reuse buffers sized in the
 * constructor and are not meant to run on one instance from two threads at once.
 */
#include "effects/sources/surfaces/MorphSurfaceSourceEffect.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "core/MathConstants.h"
#include "core/Numeric.h"
#include "effects/sources/RecordSurfaceMaterial.h"

namespace Orvanti::Effects::Sources {

namespace Num = Core::Num;
using Core::Effects::Params::SurfaceLightingMode;
using Core::Effects::Params::SurfaceShape;
using Rendering::FrameBuffer;

namespace {
// Indices into the four quad corners BuildMesh gathers: 0 = (i, j), 1 = (i+1, j), 2 = (i, j+1), 3
// = (i+1, j+1), so both triangles share the 1–2 diagonal.
constexpr int kQuadCorners[6] = {0, 1, 2, 1, 3, 2}; // (c0, c1, c2) and (c1, c3, c2)
constexpr float kLightX = 1.2f, kLightY = 1.5f, kLightZ = -2.0f; // toward the light: right, up, camera side
constexpr float kPatternFrequency = 8.0f; // checker cells and stripes over the (u, v) square
constexpr float kMinTwist = 0.001f;       // radians per unit; at or below this no twist
constexpr float kMinLength = 0.0001f;

// Vectors shorter than kMinLength are left as they are, so a blended normal that cancels to zero
// stays zero instead of being divided by zero.
void Normalise(float& x, float& y, float& z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length > kMinLength) x /= length, y /= length, z /= length;
}
} // namespace

// Every vertex array gets VertexCapacity and the grid 65 × 65 corners once, so BuildMesh never
// reallocates at any clamped subdivision.
MorphSurfaceSourceEffect::MorphSurfaceSourceEffect(int width, int height)
    : width_(width), height_(height), x_(VertexCapacity), y_(VertexCapacity), z_(VertexCapacity),
      nx_(VertexCapacity), ny_(VertexCapacity), nz_(VertexCapacity), u_(VertexCapacity), v_(VertexCapacity),
      grid_((MaxSubdiv + 1) * (MaxSubdiv + 1)), rasterizer_(width, height), textureCache_(width, height) {}

const Surfaces::IParametricSurface& MorphSurfaceSourceEffect::GetShape(SurfaceShape shape) const {
    switch (shape) {
    case SurfaceShape::Sphere: return sphere_;
    case SurfaceShape::RoundedBox: return roundedBox_;
    case SurfaceShape::Cylinder: return cylinder_;
    case SurfaceShape::TwistedTorus: return twistedTorus_;
    default: return torus_;
    }
}

// Two passes: the corners first, then the triangles; with the default 40 × 40 grid this returns 40
// × 40 × 6 = 9600.
int MorphSurfaceSourceEffect::BuildMesh(const Params& p, float t) {
    // R = Rz · Ry · Rx: the x turn first.
    const float ax = t * p.RotSpeedX, ay = t * p.RotSpeedY, az = t * p.RotSpeedZ;
    const float cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay);
    const float cz = std::cos(az), sz = std::sin(az);
    const float r00 = cy * cz, r01 = cz * sx * sy - cx * sz, r02 = cz * cx * sy + sx * sz;
    const float r10 = cy * sz, r11 = cz * cx + sx * sy * sz, r12 = sz * cx * sy - cz * sx;
    const float r20 = -sy, r21 = sx * cy, r22 = cx * cy;

    const Surfaces::IParametricSurface& a = GetShape(p.ShapeA);
    const Surfaces::IParametricSurface& b = GetShape(p.ShapeB);
    const float m = Num::Clamp01(p.MorphT);
    // For example PulseAmount 0.2 at t = 0.25 gives sin(π/2) = 1, so size = 1.2 × Scale.
    const float size = (std::sin(Num::kTwoPi * t) * p.PulseAmount + 1.0f) * p.Scale;
    // The clamp keeps i·65 + j inside grid_ and the vertex count at or below 64 × 64 × 6 = 24576.
    const int nu = std::clamp(p.SubdivU, MinSubdiv, MaxSubdiv);
    const int nv = std::clamp(p.SubdivV, MinSubdiv, MaxSubdiv);
    const float du = 1.0f / static_cast<float>(nu), dv = 1.0f / static_cast<float>(nv);
    const bool smooth = p.LightingMode == SurfaceLightingMode::Smooth;
    const bool twist = std::fabs(p.TwistAmount) > kMinTwist;

    // Both loops are inclusive, giving nu + 1 by nv + 1 corners; the last column samples u near 1,
    // so periodic shapes meet their u = 0 column and the surface closes.
    for (int i = 0; i <= nu; ++i) {
        for (int j = 0; j <= nv; ++j) {
            const float u = static_cast<float>(i) * du, v = static_cast<float>(j) * dv;
            float ax0, ay0, az0, bx0, by0, bz0;
            a.Sample(u, v, ax0, ay0, az0);
            b.Sample(u, v, bx0, by0, bz0);
            float qx = ax0 + (bx0 - ax0) * m, qy = ay0 + (by0 - ay0) * m, qz = az0 + (bz0 - az0) * m;
            float anx, any, anz, bnx, bny, bnz;
            a.SampleNormal(u, v, anx, any, anz);
            b.SampleNormal(u, v, bnx, bny, bnz);
            // A linear blend of two unit normals is shorter than one, and zero when they are
            // opposite, hence the renormalise.
            float nx = anx + (bnx - anx) * m, ny = any + (bny - any) * m, nz = anz + (bnz - anz) * m;
            Normalise(nx, ny, nz);
            if (twist) {
                // Angle from the height before scaling, so the twist does not follow the pulse.
                const float angle = qy * p.TwistAmount;
                // Turning the normal by the same angle about y as the point keeps it perpendicular
                // to the twisted surface; TwistAmount 1 at qy = 0.9 turns by 0.9 radians.
                const float c = std::cos(angle), s = std::sin(angle);
                const float tx = qx * c - qz * s, tz = qz * c + qx * s;
                const float tnx = nx * c - nz * s, tnz = nz * c + nx * s;
                qx = tx, qz = tz, nx = tnx, nz = tnz;
            }
            // Normals are not scaled, since a uniform size keeps their direction.
            qx *= size, qy *= size, qz *= size;
            // The stride is always MaxSubdiv + 1, not nv + 1, so the corner layout does not depend
            // on the frame's row count.
            grid_[static_cast<size_t>(i) * (MaxSubdiv + 1) + j] = {
                r00 * qx + r01 * qy + r02 * qz, r10 * qx + r11 * qy + r12 * qz, r20 * qx + r21 * qy + r22 * qz,
                r00 * nx + r01 * ny + r02 * nz, r10 * nx + r11 * ny + r12 * nz, r20 * nx + r21 * ny + r22 * nz};
        }
    }

    int n = 0;
    for (int i = 0; i < nu; ++i) {
        for (int j = 0; j < nv; ++j) {
            const Corner* c[4] = {&grid_[static_cast<size_t>(i) * (MaxSubdiv + 1) + j],
                                  &grid_[static_cast<size_t>(i + 1) * (MaxSubdiv + 1) + j],
                                  &grid_[static_cast<size_t>(i) * (MaxSubdiv + 1) + j + 1],
                                  &grid_[static_cast<size_t>(i + 1) * (MaxSubdiv + 1) + j + 1]};
            // Texture coordinates come from the grid indices, so they cover the (u, v) square
            // whatever each shape does with it.
            const float cu[4] = {static_cast<float>(i) * du, static_cast<float>(i + 1) * du,
                                 static_cast<float>(i) * du, static_cast<float>(i + 1) * du};
            const float cv[4] = {static_cast<float>(j) * dv, static_cast<float>(j) * dv,
                                 static_cast<float>(j + 1) * dv, static_cast<float>(j + 1) * dv};
            float fnx = 0.0f, fny = 0.0f, fnz = 0.0f;
            // Flat lighting: the four corner normals are averaged and that one normal goes to all
            // six vertices of the quad, lighting it evenly.
            if (!smooth) {
                fnx = (c[0]->NX + c[1]->NX + c[2]->NX + c[3]->NX) * 0.25f;
                fny = (c[0]->NY + c[1]->NY + c[2]->NY + c[3]->NY) * 0.25f;
                fnz = (c[0]->NZ + c[1]->NZ + c[2]->NZ + c[3]->NZ) * 0.25f;
                Normalise(fnx, fny, fnz);
            }
            for (const int k : kQuadCorners) {
                const Corner& corner = *c[k];
                x_[n] = corner.X, y_[n] = corner.Y, z_[n] = corner.Z;
                nx_[n] = smooth ? corner.NX : fnx;
                ny_[n] = smooth ? corner.NY : fny;
                nz_[n] = smooth ? corner.NZ : fnz;
                u_[n] = cu[k], v_[n] = cv[k];
                ++n;
            }
        }
    }
    // Kept so VertexCount and the array getters describe the last built mesh.
    vertexCount_ = n;
    return n;
}

void MorphSurfaceSourceEffect::Render(const Rendering::EffectContext& context, FrameBuffer& target) {
    const Params& p = context.ParamsOrDefault<Params>();
    // The rasteriser is rebuilt only when the target's size differs from its current one.
    if (rasterizer_.Width() != target.Width || rasterizer_.Height() != target.Height)
        rasterizer_ = Rendering::TriangleRasterizer(target.Width, target.Height); // only a foreign size
    // A non-layered frame starts opaque black; a layered one draws over what the target already
    // holds.
    if (!context.IsLayered) std::fill(target.Pixels.begin(), target.Pixels.end(), 0xFF000000u);
    constexpr float kNoFog = std::numeric_limits<float>::max();
    rasterizer_.BeginFrame(p.CameraZ, p.FovDegrees, kNoFog, kNoFog, 0.0f, 0.0f, 0.0f);
    const int count = BuildMesh(p, context.Time);

    // Brought up to date in wire mode too; without a source the frame is untextured.
    const std::span<const uint32_t> texture = textureCache_.Update(p.TextureProgram, p.ProceduralTextureJson);
    // An empty span from the cache means there is no texture source, and the material is built
    // untextured.
    const bool textured = !texture.empty();
    rasterizer_.Texture = texture;
    rasterizer_.TextureWidth = width_;
    rasterizer_.TextureHeight = height_;

    // The wire path uses only the positions and returns before any material or lighting is built.
    if (p.WireframeEnabled) {
        rasterizer_.DrawWireframeEdges(target, x_, y_, z_, count, p.WireframeR, p.WireframeG, p.WireframeB,
                                       p.WireframeThickness);
        return;
    }
    const Rendering::SurfaceMaterial material = RecordSurfaceMaterial(p, textured, kPatternFrequency);
    // The light direction is fixed, and the frame's flash intensity goes straight to the
    // rasteriser.
    rasterizer_.RasterizeTriangles(target, x_, y_, z_, nx_, ny_, nz_, u_, v_, count, material, kLightX, kLightY,
                                   kLightZ, context.State.FlashIntensity);
}

} // namespace Orvanti::Effects::Sources
