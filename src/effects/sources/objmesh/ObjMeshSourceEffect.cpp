/*
 * Draws a Wavefront model each frame. Render takes the layer's params or the shared default,
 * reloads the model and the image only when their paths change, and paints the placeholder grid
 * whenever no mesh is held. With a mesh, it scales and rotates every vertex and normal into the
 * world buffers that were sized at load. It passes these, with a material built from the params,
 * to the rasterizer for the solid, the edges or both, and the butterfly swarm then draws over the
 * result. A std::exception thrown by a loader leaves the model or the image empty and does not
 * leave Render.
 */
#include "effects/sources/objmesh/ObjMeshSourceEffect.h"

#include <cmath>
#include <exception>
#include <limits>

#include "platform/AssetLoader.h"
#include "effects/sources/facerelief/FaceReliefImages.h"
#include "geometry/ObjLoader.h"
#include "rendering/ParallelRender.h"

namespace Orvanti::Effects::Sources {

ObjMeshSourceEffect::ObjMeshSourceEffect(int width, int height)
    : ObjMeshSourceEffect(width, height, LoadMeshFromAssets, LoadImageFromAssets) {}

ObjMeshSourceEffect::ObjMeshSourceEffect(int width, int height, MeshLoader meshLoader, ImageLoader imageLoader)
    : meshLoader_(std::move(meshLoader)), imageLoader_(std::move(imageLoader)), rasterizer_(width, height) {}

std::optional<Core::Geometry::Mesh> ObjMeshSourceEffect::LoadMeshFromAssets(const std::string& path) {
    if (IsBlankPath(path)) return std::nullopt;
    try {
        // Existence is checked before the reader runs, so a missing path returns nothing directly.
        if (!Core::AssetLoader::Exists(path)) return std::nullopt;
        return Core::Geometry::ObjLoader::Load(path);
    } catch (const std::exception&) {
        return std::nullopt; // missing, unreadable or broken: the placeholder grid
    }
}

// Every pixel is written, so no clear is needed. A pixel whose row or column is a multiple of 20
// gets kPlaceholderLine and all others get kPlaceholderFill; for example (40, 7) is a line pixel
// and (7, 7) is fill. RowRanges splits the rows into bands, and each band writes only its own
// rows.
void ObjMeshSourceEffect::RenderPlaceholder(Rendering::FrameBuffer& target) {
    Rendering::FrameBuffer* t = &target;
    Rendering::ParallelRender::RowRanges(target.Height, [t](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uint32_t* row = t->Row(y);
            const bool line = y % 20 == 0;
            for (int x = 0; x < t->Width; ++x) row[x] = line || x % 20 == 0 ? kPlaceholderLine : kPlaceholderFill;
        }
    });
}

void ObjMeshSourceEffect::TryLoadMesh(const std::string& path) {
    // The path is recorded before the attempt, so a failing path is tried once and not again on
    // every frame, since Render compares against this.
    loadedMeshPath_ = path;
    // Reset first, so any early return or failure leaves no mesh and Render falls back to the
    // placeholder.
    mesh_.reset();
    if (IsBlankPath(path) || !meshLoader_) return;
    try {
        std::optional<Core::Geometry::Mesh> m = meshLoader_(path);
        // A mesh with no vertices counts as a failure.
        if (!m || m->VertexCount <= 0) return;
        mesh_ = std::move(m);
        // The world buffers are sized only here, on a successful load, and match the vertex count
        // that Render's loop indexes.
        for (auto* a : {&worldX_, &worldY_, &worldZ_, &worldNX_, &worldNY_, &worldNZ_})
            a->assign(static_cast<size_t>(mesh_->VertexCount), 0.0f);
    } catch (const std::exception&) {
        mesh_.reset();
    }
}

void ObjMeshSourceEffect::TryLoadTexture(const std::string& path) {
    // As with the mesh, the path is stored first, so a failing image is tried only once.
    loadedTexturePath_ = path;
    texturePixels_.clear();
    textureWidth_ = textureHeight_ = 0;
    if (IsBlankPath(path) || !imageLoader_) return;
    try {
        std::optional<DecodedImage> img = imageLoader_(path);
        // The pixel count must equal width × height; for example, a 4×3 image needs exactly 12
        // entries or it is dropped.
        if (!img || img->Width <= 0 || img->Height <= 0 ||
            img->Pixels.size() != static_cast<size_t>(img->Width) * static_cast<size_t>(img->Height))
            return;
        texturePixels_ = std::move(img->Pixels);
        textureWidth_ = img->Width;
        textureHeight_ = img->Height;
    } catch (const std::exception&) {
        // Width and height are already zero from the reset above.
        texturePixels_.clear();
    }
}

void ObjMeshSourceEffect::Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) {
    const ObjMeshParams* given = Core::Effects::Params::ParamsAs<ObjMeshParams>(context.Params);
    const ObjMeshParams& p = given != nullptr ? *given : ObjMeshParams::Default();
    // The rasterizer is rebuilt only when the target's size differs from its own.
    if (rasterizer_.Width() != target.Width || rasterizer_.Height() != target.Height)
        rasterizer_ = Rendering::TriangleRasterizer(target.Width, target.Height); // only a foreign size
    if (p.ObjPath != loadedMeshPath_) TryLoadMesh(p.ObjPath);
    if (p.TexturePath != loadedTexturePath_) TryLoadTexture(p.TexturePath);
    if (!mesh_) {
        RenderPlaceholder(target); // covers every pixel: no clear first
        return;
    }
    // A layered render draws over the pixels already in the target; otherwise they are first set
    // to opaque black.
    if (!context.IsLayered) std::fill(target.Pixels.begin(), target.Pixels.end(), 0xFF000000u);

    const Core::Geometry::Mesh& m = *mesh_;
    const float t = context.Time;
    // The angles are products of absolute time, not accumulated steps, so the pose depends only on
    // the time. For example, RotSpeedY 0.5 at t = 2 s gives a 1 radian turn about y.
    const float ax = t * p.RotSpeedX, ay = t * p.RotSpeedY, az = t * p.RotSpeedZ;
    const float cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay);
    const float cz = std::cos(az), sz = std::sin(az);
    // Rz Ry Rx: the x turn first.
    const float r00 = cy * cz, r01 = cz * sx * sy - cx * sz, r02 = cz * cx * sy + sx * sz;
    const float r10 = cy * sz, r11 = cz * cx + sx * sy * sz, r12 = sz * cx * sy - cz * sx;
    const float r20 = -sy, r21 = sx * cy, r22 = cx * cy;
    const int n = m.VertexCount;
    for (int i = 0; i < n; ++i) {
        // Scale comes before the rotation and OffsetY after it, so the model turns about its own
        // origin and is then raised.
        const float x = p.Scale * m.X[i], y = p.Scale * m.Y[i], z = p.Scale * m.Z[i];
        worldX_[i] = r00 * x + r01 * y + r02 * z;
        worldY_[i] = r10 * x + r11 * y + r12 * z + p.OffsetY;
        worldZ_[i] = r20 * x + r21 * y + r22 * z;
        // Normals are rotated but not scaled.
        const float nx = m.NX[i], ny = m.NY[i], nz = m.NZ[i];
        worldNX_[i] = r00 * nx + r01 * ny + r02 * nz;
        worldNY_[i] = r10 * nx + r11 * ny + r12 * nz;
        worldNZ_[i] = r20 * nx + r21 * ny + r22 * nz;
    }

    const Rendering::SurfaceMaterial material{
        .ColorR = p.ColorR,
        .ColorG = p.ColorG,
        .ColorB = p.ColorB,
        .Ambient = p.Ambient,
        .Diffuse = p.Diffuse,
        .Specular = p.Specular,
        .SpecularPower = p.SpecularPower,
        .TextureMode = p.TextureMode,
        .EnvBlend = p.EnvBlend,
        .EnvBlendMode = Core::Effects::Params::SurfaceEnvBlendMode::Linear,
        .TextureFreqU = p.TextureFreqU,
        .TextureFreqV = p.TextureFreqV,
        .TwoSided = p.TwoSided,
    };
    constexpr float kNoFog = std::numeric_limits<float>::max();
    rasterizer_.BeginFrame(p.CameraZ, p.FovDegrees, kNoFog, kNoFog, 0.0f, 0.0f, 0.0f);
    rasterizer_.Texture = texturePixels_;
    rasterizer_.TextureWidth = textureWidth_;
    rasterizer_.TextureHeight = textureHeight_;
    // Wireframe alone skips the solid; WireframeOverlay draws the edges on top of it.
    if (!p.Wireframe)
        rasterizer_.RasterizeTriangles(target, worldX_, worldY_, worldZ_, worldNX_, worldNY_, worldNZ_, m.U, m.V, n,
                                       material, p.LightX, p.LightY, p.LightZ, context.State.FlashIntensity);
    if (p.Wireframe || p.WireframeOverlay)
        rasterizer_.DrawWireframeEdges(target, worldX_, worldY_, worldZ_, n, p.ColorR, p.ColorG, p.ColorB, 1);
    // The swarm also runs while any butterfly is alive, so existing ones finish after the rate
    // drops to zero.
    if (p.ButterflySpawnRate > 0.0f || Butterflies.HasActive())
        Butterflies.Render(target, context.Time, context.DeltaTime, p);
}

} // namespace Orvanti::Effects::Sources
