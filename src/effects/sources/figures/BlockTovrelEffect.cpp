// One frame of the marching figures: background, camera that follows the march, then
// every marcher's cubes as wire segments (all drawn in one call at the end) or as lit
// boxes and an optional metaball body (one rasteriser call per marcher). The shared
// toolkit does the per-pixel work on the pool; this file only builds geometry.
#include "effects/sources/figures/BlockTovrelEffect.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/ColorKit.h"
#include "core/MathConstants.h"
#include "core/Numeric.h"
#include "effects/sources/figures/FigureVector.h"
#include "rendering/EffectContext.h"
#include "rendering/ParallelRender.h"
#include "textures/TextureProgramRunner.h"

namespace Orvanti::Effects::Sources {

namespace Num = Core::Num;
using namespace FigureVector;
using Vec3 = BlockTovrelEffect::Vec3;
using Core::Effects::Params::SurfaceEnvBlendMode;
using Core::Effects::Params::SurfaceTextureMode;

namespace {
using ::Orvanti::Core::Num::kPi;

// A zero-length box axis (a bone of length 0) gets a zero normal rather than 0/0.
Vec3 UnitOrZero(Vec3 a) {
    const float len = Length(a);
    return len > 0.0f ? Scale(a, 1.0f / len) : Vec3{};
}
} // namespace

Vec3 BlockTovrelEffect::Camera::ToCamera(Vec3 q) const { return Direction(Sub(q, Eye)); }
Vec3 BlockTovrelEffect::Camera::Direction(Vec3 v) const { return {Dot(v, Right), Dot(v, Up), Dot(v, Forward)}; }

BlockTovrelEffect::BlockTovrelEffect(int width, int height)
    : Wire(width, height),
      Raster(width, height),
      Mesher(kMaxGridCells, kMesherVertices),
      BlobU(kMesherVertices, 0.0f),
      BlobV(kMesherVertices, 0.0f) {}

int BlockTovrelEffect::Clamp255(float x) { return Core::ColorKit::UnitToByteRoundedHalfUp(x); }

// Alpha is forced to 0xFF; red goes in bits 16–23, green in 8–15 and blue in 0–7.
uint32_t BlockTovrelEffect::Pack(float r, float g, float b) {
    return 0xFF000000u | static_cast<uint32_t>(Clamp255(r)) << 16 | static_cast<uint32_t>(Clamp255(g)) << 8 |
           static_cast<uint32_t>(Clamp255(b));
}

// The grid resolution is scaled by the raymarch quality, rounded, then held to 4..kMaxGridCells.
// For example, 32 × 0.5 gives 16, and 32 × 3 gives 96, which is capped at 48.
int BlockTovrelEffect::BlobCells(int gridRes, float quality) {
    return std::clamp(Num::RoundEvenToInt(static_cast<float>(gridRes) * quality), 4, kMaxGridCells);
}

// SegX0's size stands for all eight segment arrays. Growing uses assign, which discards and zeroes
// the old contents. That is harmless only because Render calls this before refilling from SegCount
// 0.
void BlockTovrelEffect::EnsureSegCapacity(size_t n) {
    if (SegX0.size() >= n) return;
    for (auto* a : {&SegX0, &SegY0, &SegZ0, &SegX1, &SegY1, &SegZ1, &SegIntensity}) a->assign(n, 0.0f);
    SegColour.assign(n, 0u);
}

void BlockTovrelEffect::EnsureMeshCapacity(size_t n) {
    if (MeshX.size() >= n) return;
    for (auto* a : {&MeshX, &MeshY, &MeshZ, &MeshNX, &MeshNY, &MeshNZ, &MeshU, &MeshV}) a->assign(n, 0.0f);
}

void BlockTovrelEffect::EnsureBallCapacity(size_t n) {
    if (BallX.size() >= n) return;
    for (auto* a : {&BallX, &BallY, &BallZ}) a->assign(n, 0.0f);
}

// Out-of-range writes are dropped, but the index still advances. The caller's vertex count can
// therefore exceed the capacity, and Render clamps it before rasterising.
int BlockTovrelEffect::WriteMeshVert(int index, Vec3 pos, Vec3 normal, float u, float v) {
    if (index >= 0 && static_cast<size_t>(index) < MeshX.size()) {
        MeshX[index] = pos.X;
        MeshY[index] = pos.Y;
        MeshZ[index] = pos.Z;
        MeshNX[index] = normal.X;
        MeshNY[index] = normal.Y;
        MeshNZ[index] = normal.Z;
        MeshU[index] = u;
        MeshV[index] = v;
    }
    return index + 1;
}

// Writes one quad as 12 vertices (two triangles, q0-q1-q2 and q0-q2-q3) with corners at c ± a ± b
// and UVs spanning 0..1. With c=(1,0,0), a=(0,1,0) and b=(0,0,1), q0 is (1,-1,-1) and q2 is
// (1,1,1).
int BlockTovrelEffect::EmitBoxFace(int index, Vec3 c, Vec3 n, Vec3 a, Vec3 b) {
    const Vec3 q0 = Sub(Sub(c, a), b), q1 = Sub(Add(c, a), b), q2 = Add(Add(c, a), b), q3 = Add(Sub(c, a), b);
    index = WriteMeshVert(index, q0, n, 0.0f, 0.0f);
    index = WriteMeshVert(index, q1, n, 1.0f, 0.0f);
    index = WriteMeshVert(index, q2, n, 1.0f, 1.0f);
    index = WriteMeshVert(index, q0, n, 0.0f, 0.0f);
    index = WriteMeshVert(index, q2, n, 1.0f, 1.0f);
    return WriteMeshVert(index, q3, n, 0.0f, 1.0f);
}

// Once the per-frame capacity is reached, further segments are silently dropped rather than grown.
void BlockTovrelEffect::AddSeg(Vec3 p0, Vec3 p1, uint32_t colour, float intensity) {
    if (SegCount >= SegX0.size()) return; // sized per frame; never write past it
    SegX0[SegCount] = p0.X;
    SegY0[SegCount] = p0.Y;
    SegZ0[SegCount] = p0.Z;
    SegX1[SegCount] = p1.X;
    SegY1[SegCount] = p1.Y;
    SegZ1[SegCount] = p1.Z;
    SegColour[SegCount] = colour;
    SegIntensity[SegCount] = intensity;
    ++SegCount;
}

// The cache key is "prog:" plus the program's content hash, and the program is only run again when
// that key changes. The key is stored even when the run yields the wrong pixel count, so a failing
// program is not re-run every frame.
void BlockTovrelEffect::UpdateBoxTexture(const BlockTovrelParams& p) {
    namespace Studio = Core::Textures::TextureStudio;
    // Built in a kept buffer: "prog:" and a negative hash exceed the short-string size.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, Studio::TextureProgramRunner::ContentHash(*p.TextureProgram)).ptr;
    keyScratch_.assign("prog:");
    keyScratch_.append(digits, end);
    if (HasTexKey && keyScratch_ == TexKey) return;
    std::vector<uint32_t> pixels = Studio::TextureProgramRunner::RunResampled(*p.TextureProgram, kBoxTextureSize, kBoxTextureSize);
    // A program that yields no pixels leaves the boxes untextured.
    if (pixels.size() == static_cast<size_t>(kBoxTextureSize) * kBoxTextureSize) TexPixels = std::move(pixels);
    else TexPixels.clear();
    TexKey = keyScratch_;
    HasTexKey = true;
}

// Order matters: the background comes first, then the camera and plan, then the floor, which is
// drawn before the solid figures so both share one depth buffer. Wire segments are only collected
// while marchers are walked and are drawn in one call at the end.
void BlockTovrelEffect::Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) {
    const BlockTovrelParams& p = context.ParamsOrDefault<BlockTovrelParams>();
    const float t = context.LocalTime();
    const float flash = context.State.FlashIntensity;
    const float fs = p.FigureScale;

    // 1. Opaque background, also in a layer.
    const uint32_t bg = Pack(p.BgR, p.BgG, p.BgB);
    // Each band is filled as one contiguous run of (y1 - y0) × Width pixels starting at Row(y0).
    Rendering::ParallelRender::RowRanges(target.Height, [&target, bg](int y0, int y1) {
        std::fill(target.Row(y0), target.Row(y0) + static_cast<size_t>(y1 - y0) * target.Width, bg);
    });

    // 2. Camera: always looks at the target, which follows the march.
    const float rows = static_cast<float>(p.Rows);
    Camera cam;
    // The look-at point sits 0.6 × FigureScale high and at the depth centre of the rows, then
    // moves with the march scaled by CamFollow. With Rows 4 and DepthSpacing 2, the centre z is 3.
    cam.LookAt = {p.CamX, 0.6f * fs, (rows - 1.0f) * 0.5f * p.DepthSpacing + t * p.MarchSpeed * p.CamFollow};
    // CamZ is negated, so a negative CamZ puts the camera behind. For example, CamZ -10 and dolly
    // 0.5 at t = 4 give 8. The distance never falls below 1.
    cam.Distance = Num::Max(1.0f, -p.CamZ - t * p.CamDolly);
    const float yaw = p.CamYaw + t * p.CamOrbit;
    // The eye circles the look-at point horizontally at radius Distance, sitting at -z when yaw is
    // 0, with a height of at least 0.05 above it.
    cam.Eye = Add(cam.LookAt, Vec3{std::sin(yaw) * cam.Distance, Num::Max(0.05f, p.CamY), -std::cos(yaw) * cam.Distance});
    cam.Forward = Normalise(Sub(cam.LookAt, cam.Eye));
    // Right is the horizontal perpendicular of Forward. Because the horizontal distance is at
    // least 1, Forward is never vertical and Right never collapses to zero.
    cam.Right = Normalise(Vec3{cam.Forward.Z, 0.0f, -cam.Forward.X});
    cam.Up = Cross(cam.Forward, cam.Right);

    // 3. Plan.
    const int n = p.BodyCubes <= 0 ? 1 : std::min(kMaxCubes, p.BodyCubes);
    if (n != PlanCubes) BuildCubePlan(n);

    // 4. Per-frame constants.
    const float phaseBase = Num::Max(1.0f, p.Bpm) * t / 60.0f * 2.0f * kPi;
    // Centres the columns on x = 0. With Cols 5, columns sit at -2..2 × Spacing.
    const float halfCols = (static_cast<float>(p.Cols) - 1.0f) * 0.5f;
    const float widthScale = p.CubeSize / 0.42f;
    const float scatter = p.MorphScatter * fs;
    const float fill = Num::Max(0.2f, p.CubeFill);
    // Negative rows or columns count as 0. The product is formed in 64 bits before the cap of
    // kMaxMarchers.
    const int64_t marchers =
        std::min<int64_t>(kMaxMarchers, static_cast<int64_t>(std::max(0, p.Rows)) * std::max(0, p.Cols));

    // 5. Mode set-up.
    const bool solid = p.FillFaces;
    const float fogNear = 0.9f * cam.Distance;
    const float fogFar = rows * p.DepthSpacing + cam.Distance + 8.0f;
    bool textured = false;
    bool useUV = false;
    if (solid) {
        // 36 vertices per cube: 6 faces × 2 triangles × 3. The mesh buffer holds one marcher at a
        // time, because each marcher is rasterised before the next is built.
        EnsureMeshCapacity(36u * static_cast<size_t>(CubeCount));
        if (p.TextureProgram) {
            UpdateBoxTexture(p);
            textured = !TexPixels.empty();
        }
        Raster.Texture = textured ? std::span<const uint32_t>(TexPixels) : std::span<const uint32_t>();
        Raster.TextureWidth = kBoxTextureSize;
        Raster.TextureHeight = kBoxTextureSize;
        // UVs are passed whenever a box texture or an environment map is in use.
        useUV = textured || p.EnvMapStrength > 0.001f;
        Raster.BeginFrame(0.0f, p.FovDegrees, fogNear, fogFar, p.BgR, p.BgG, p.BgB);
    } else {
        // 12 edges per cube per marcher, plus 16 spare. At the caps, 1024 × 200 × 12 gives
        // 2,457,600 segments.
        EnsureSegCapacity(static_cast<size_t>(marchers) * static_cast<size_t>(CubeCount) * 12u + 16u);
        SegCount = 0;
    }

    // 6. Flash and blob constants.
    const float blobA = Clamp01(p.BlobAmount);
    const bool blobOn = solid && blobA > 0.02f;
    // As the blob amount rises, the boxes shrink toward nothing and the metaball radius grows.
    // Below a box scale of 0.02, solid boxes are skipped. Wire mode always draws its edges.
    const float boxScale = 1.0f - Smooth(blobA);
    const bool drawBoxes = !solid || boxScale > 0.02f;
    const float ballRadius = Smooth(blobA) * p.BlobRadius * fs;
    const int cells = BlobCells(p.BlobGridRes, context.RaymarchQuality);
    LastBlobCells = blobOn ? cells : 0;
    if (blobOn) EnsureBallCapacity(static_cast<size_t>(CubeCount));

    // 7. Floor first, into the depth buffer the solid figures share.
    LastFloorVertices = 0;
    if (p.DanceFloor) {
        // In wire mode, the rasteriser's frame is begun only for the floor.
        if (!solid) Raster.BeginFrame(0.0f, p.FovDegrees, fogNear, fogFar, p.BgR, p.BgG, p.BgB);
        RenderDanceFloor(target, p, cam, t, flash);
        if (solid) {
            // Box texture settings are set again after the floor draws, so the boxes use TexPixels
            // whatever the floor pass left in Raster.
            Raster.Texture = textured ? std::span<const uint32_t>(TexPixels) : std::span<const uint32_t>();
            Raster.TextureWidth = kBoxTextureSize;
            Raster.TextureHeight = kBoxTextureSize;
        }
    }

    // 8. Marchers, row by row; the cap keeps m (a hash seed) small as well.
    int64_t drawn = 0;
    // drawn counts marchers across all rows, so both loops stop together at the cap. m is this
    // running index.
    for (int r = 0; r < p.Rows && drawn < marchers; ++r) {
        for (int c = 0; c < p.Cols && drawn < marchers; ++c, ++drawn) {
            const int m = static_cast<int>(drawn);
            const float morph = MarcherMorph(p, r, c, t);
            const float y = Clamp01(morph);
            // The shape uses the smoothstep of the clamped morph, while colour and bob use the raw
            // morph value.
            const float morphSmooth = y * y * (3.0f - 2.0f * y);

            const float k = p.ColorByMorph ? morph : 0.5f;
            const float red = p.ColorAR + (p.ColorBR - p.ColorAR) * k;
            const float green = p.ColorAG + (p.ColorBG - p.ColorAG) * k;
            const float blue = p.ColorAB + (p.ColorBB - p.ColorAB) * k;
            // The wire colour carries no alpha byte, unlike Pack.
            const uint32_t wireColour = static_cast<uint32_t>(Clamp255(red)) << 16 |
                                        static_cast<uint32_t>(Clamp255(green)) << 8 |
                                        static_cast<uint32_t>(Clamp255(blue));

            const float phase = phaseBase * p.StepFrequency + static_cast<float>(c) * p.PhaseStaggerCol +
                                static_cast<float>(r) * p.PhaseStaggerRow;
            // x places the column, y bobs at twice the step phase (damped by up to 0.4 as morph
            // reaches 1), and z is the row depth plus the march travel.
            const Vec3 offset{(static_cast<float>(c) - halfCols) * p.Spacing,
                              (1.0f - 0.4f * morph) * std::sin(2.0f * phase) * 0.5f * p.CubeBob,
                              static_cast<float>(r) * p.DepthSpacing + t * p.MarchSpeed};
            BuildPersonJoints(p, phase, p.EnergyLevel);

            int vertexCount = 0;
            // vertexCount restarts for each marcher, since each marcher's boxes are rasterised in
            // their own call.
            for (int cube = 0; cube < CubeCount; ++cube) {
                CubeFrame f = GetCubeFrame(p, cube, widthScale, fill, scatter, morphSmooth);
                ApplyFlash(p, f, cube, m, flash);
                if (!solid) {
                    // Bit 0 of i picks the axis sign, bit 1 the side sign and bit 2 the third
                    // sign. For example, i = 5 gives +axis, -side, +third.
                    for (int i = 0; i < 8; ++i) {
                        const float sx = (i & 1) ? 1.0f : -1.0f, sy = (i & 2) ? 1.0f : -1.0f,
                                    sz = (i & 4) ? 1.0f : -1.0f;
                        Corners[i] = Add(Add(Add(f.Centre, Scale(f.Axis, sx * f.HalfLength)),
                                             Scale(f.Side, sy * f.HalfWidth)),
                                         Scale(f.Third, sz * f.HalfWidth));
                    }
                    // The march offset is added in world space, then each edge end is moved into
                    // camera space.
                    for (const auto& e : CubeEdges)
                        AddSeg(cam.ToCamera(Add(Corners[e[0]], offset)), cam.ToCamera(Add(Corners[e[1]], offset)),
                               wireColour, 1.0f);
                    continue;
                }
                const Vec3 cc = cam.ToCamera(Add(f.Centre, offset));
                if (blobOn) {
                    BallX[cube] = cc.X;
                    BallY[cube] = cc.Y;
                    BallZ[cube] = cc.Z;
                }
                if (drawBoxes) {
                    // Half-extents shrink by boxScale and are only rotated into camera axes, not
                    // translated, because they are directions from cc.
                    const Vec3 X = cam.Direction(Scale(f.Axis, boxScale * f.HalfLength));
                    const Vec3 Y = cam.Direction(Scale(f.Side, boxScale * f.HalfWidth));
                    const Vec3 Z = cam.Direction(Scale(f.Third, boxScale * f.HalfWidth));
                    const Vec3 nx = UnitOrZero(X), ny = UnitOrZero(Y), nz = UnitOrZero(Z);
                    // Each face is centred at cc ± one half-axis and spanned by the other two. Its
                    // normal is that half-axis made unit, negated for the minus face.
                    vertexCount = EmitBoxFace(vertexCount, Add(cc, X), nx, Y, Z);
                    vertexCount = EmitBoxFace(vertexCount, Sub(cc, X), Scale(nx, -1.0f), Y, Z);
                    vertexCount = EmitBoxFace(vertexCount, Add(cc, Y), ny, X, Z);
                    vertexCount = EmitBoxFace(vertexCount, Sub(cc, Y), Scale(ny, -1.0f), X, Z);
                    vertexCount = EmitBoxFace(vertexCount, Add(cc, Z), nz, X, Y);
                    vertexCount = EmitBoxFace(vertexCount, Sub(cc, Z), Scale(nz, -1.0f), X, Y);
                }
            }
            if (!solid) continue;

            const Rendering::SurfaceMaterial material{
                .ColorR = red, .ColorG = green, .ColorB = blue,
                .Ambient = Num::Min(1.2f, p.AmbientStrength), .Diffuse = p.DiffuseStrength,
                .Specular = p.SpecularStrength, .SpecularPower = Num::Max(1.0f, p.Glossiness),
                .TextureMode = textured ? SurfaceTextureMode::Baked : SurfaceTextureMode::Solid,
                .EnvBlend = Num::Max(0.0f, p.EnvMapStrength), .EnvBlendMode = SurfaceEnvBlendMode::Additive,
                .TextureFreqU = 1.0f, .TextureFreqV = 1.0f, .TwoSided = false};
            // Clamps away the vertex indices that WriteMeshVert counted but could not store.
            vertexCount = std::min(vertexCount, static_cast<int>(MeshX.size()));
            if (vertexCount > 0) {
                if (useUV)
                    Raster.RasterizeTriangles(target, MeshX, MeshY, MeshZ, MeshNX, MeshNY, MeshNZ, MeshU, MeshV,
                                              vertexCount, material, p.LightX, p.LightY, p.LightZ, flash);
                else
                    Raster.RasterizeTriangles(target, MeshX, MeshY, MeshZ, MeshNX, MeshNY, MeshNZ, vertexCount,
                                              material, p.LightX, p.LightY, p.LightZ, flash);
            }
            // The blob reuses this marcher's ball centres and material, after its boxes.
            if (blobOn && ballRadius > 0.001f) RenderPersonBlob(target, p, material, ballRadius, useUV, flash, cells);
        }
    }

    // 9. Every wire segment of the frame in one call.
    if (!solid) {
        Wire.BeginFrame(0.0f, p.FovDegrees);
        Wire.DrawSegments(target,
                          {SegX0, SegY0, SegZ0, SegX1, SegY1, SegZ1, SegColour, SegIntensity, static_cast<int>(SegCount)},
                          {.Thickness = p.LineThickness, .Glow = p.Glow, .Additive = p.AdditiveWire, .FadeNear = 2.0f,
                           .FadeFar = p.DepthFadeFar, .FadeFloor = p.DepthFadeFloor});
    }
}

// Builds a box around the camera-space ball centres, padded by 1.15 × radius. The cell size is set
// so the largest axis gets exactly `cells` cells, and the other axes get proportional counts
// within 2..kMaxGridCells. Extents of 4, 2 and 1 with 16 cells give 16, 8 and 4.
void BlockTovrelEffect::RenderPersonBlob(Rendering::FrameBuffer& target, const BlockTovrelParams& p,
                                         const Rendering::SurfaceMaterial& material, float radius, bool useUV,
                                         float flash, int cells) {
    const int count = CubeCount;
    if (count <= 0) return;
    float lo[3] = {BallX[0], BallY[0], BallZ[0]}, hi[3] = {lo[0], lo[1], lo[2]};
    for (int i = 1; i < count; ++i) {
        const float v[3] = {BallX[i], BallY[i], BallZ[i]};
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], v[a]);
            hi[a] = std::max(hi[a], v[a]);
        }
    }
    const float pad = 1.15f * radius;
    float extent[3];
    for (int a = 0; a < 3; ++a) {
        lo[a] -= pad;
        hi[a] += pad;
        extent[a] = hi[a] - lo[a];
    }
    const float largest = std::max({extent[0], extent[1], extent[2]});
    if (!(largest >= 0.0001f)) return; // also refuses NaN
    const float cell = largest / static_cast<float>(cells);
    int axisCells[3];
    for (int a = 0; a < 3; ++a) axisCells[a] = std::clamp(Num::CeilToInt(extent[a] / cell), 2, kMaxGridCells);
    // Build returns the vertex count written into Mesher's arrays. A count of zero or less means
    // nothing is drawn.
    const int vertices = Mesher.Build({.X = BallX, .Y = BallY, .Z = BallZ, .Count = count, .Radius = radius},
                                      {.Min = {lo[0], lo[1], lo[2]},
                                       .Max = {hi[0], hi[1], hi[2]},
                                       .Cells = {axisCells[0], axisCells[1], axisCells[2]},
                                       .Iso = p.BlobThreshold});
    if (vertices <= 0) return;
    if (useUV) {
        ComputeBlobUV(vertices);
        Raster.RasterizeTriangles(target, Mesher.X, Mesher.Y, Mesher.Z, Mesher.NX, Mesher.NY, Mesher.NZ, BlobU, BlobV,
                                  vertices, material, p.LightX, p.LightY, p.LightZ, flash);
    } else {
        Raster.RasterizeTriangles(target, Mesher.X, Mesher.Y, Mesher.Z, Mesher.NX, Mesher.NY, Mesher.NZ, vertices,
                                  material, p.LightX, p.LightY, p.LightZ, flash);
    }
}

// UVs are spherical and come from each normal. u is the longitude, mapped to 0..1, and v runs from
// 0 at +Y to 1 at -Y. A normal of (1,0,0) gives u = 0.5 and v = 0.5.
void BlockTovrelEffect::ComputeBlobUV(int count) {
    count = std::min(count, static_cast<int>(BlobU.size()));
    for (int i = 0; i < count; ++i) {
        BlobU[i] = std::atan2(Mesher.NZ[i], Mesher.NX[i]) / (2.0f * kPi) + 0.5f;
        BlobV[i] = std::acos(std::clamp(Mesher.NY[i], -1.0f, 1.0f)) / kPi;
    }
    // Triangles across the u seam run on past 1 instead of sweeping back through the texture.
    for (int i = 0; i + 2 < count; i += 3) {
        float* u = &BlobU[i];
        const bool seam = std::fabs(u[0] - u[1]) > 0.5f || std::fabs(u[1] - u[2]) > 0.5f ||
                          std::fabs(u[0] - u[2]) > 0.5f;
        if (!seam) continue;
        for (int k = 0; k < 3; ++k)
            if (u[k] < 0.5f) u[k] += 1.0f;
    }
}

} // namespace Orvanti::Effects::Sources
