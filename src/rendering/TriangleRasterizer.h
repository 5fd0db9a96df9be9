// Software triangle rasteriser of the 3-D effects: perspective camera on the z axis
// looking toward +z, per-pixel depth test, one directional light with a Blinn-Phong
// highlight, linear distance fog, opaque 32-bit pixels. Stages: projection, culling and
// the sort into row bands once per triangle, then per row band edge set-up, span walk and
// a pixel loop chosen per call for the surface's texture mode and environment mix
// (SurfaceShading.h). With the 4-lane switch on, narrow rows are walked four side by
// side, the fragments that pass the depth test are queued and shaded four at a time with
// reciprocals and a cheaper highlight power (within a channel step of the exact picture,
// measured in the golden test); off, the one-pixel loop divides and calls the library
// power. No clipping: a triangle with a corner at or behind the near limit is dropped
// whole. Also draws triangle edges as depth-tested lines.
#pragma once

#include "rendering/SimdSwitch.h"

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "geometry/Mesh.h"
#include "rendering/FrameBuffer.h"
#include "rendering/SurfaceMaterial.h"

namespace Orvanti::Rendering {

class TriangleRasterizer {
public:
    // Chooses the fast 4-lane spans; on by default. Off gives the exact one-pixel loop.
    // Stands for the render pipeline's vector switch.
    static inline std::atomic<bool>& UseSimd = UseSimdKernels;

    // Depth buffer zero-filled: nothing passes the depth test before the first BeginFrame.
    TriangleRasterizer(int width, int height);

    // Clears the depth buffer and sets camera z, the vertical field of view and the fog.
    // Fog applies only when fogFar > fogNear; pass the largest float for both to switch it off.
    void BeginFrame(float cameraZ, float fovDegrees, float fogNear, float fogFar, float fogR, float fogG, float fogB);

    // Fixed-colour path: vertices i, i+1, i+2 form a triangle; back-facing normals are
    // always turned toward the viewer. (lightX, lightY, lightZ) points toward the light;
    // flash adds 0.25 × flash to the light intensity.
    void RasterizeTriangles(FrameBuffer& target, std::span<const float> x, std::span<const float> y,
                            std::span<const float> z, std::span<const float> nx, std::span<const float> ny,
                            std::span<const float> nz, int count, SurfaceMaterial material, float lightX,
                            float lightY, float lightZ, float flash);

    // Material path: perspective-correct u, v; texture modes, environment term, TwoSided.
    void RasterizeTriangles(FrameBuffer& target, std::span<const float> x, std::span<const float> y,
                            std::span<const float> z, std::span<const float> nx, std::span<const float> ny,
                            std::span<const float> nz, std::span<const float> u, std::span<const float> v,
                            int count, SurfaceMaterial material, float lightX, float lightY, float lightZ,
                            float flash);

    // The material path over a whole flat mesh (its VertexCount vertices).
    void RasterizeTriangles(FrameBuffer& target, const Core::Geometry::Mesh& mesh, SurfaceMaterial material,
                            float lightX, float lightY, float lightZ, float flash);

    // The three edges of every triangle as depth-tested lines of one opaque colour,
    // 2 × (thickness / 2) + 1 pixels wide. Runs on the calling thread.
    void DrawWireframeEdges(FrameBuffer& target, std::span<const float> x, std::span<const float> y,
                            std::span<const float> z, int count, float r, float g, float b, int thickness);

    // Image of the Baked mode: row-major 0xAARRGGBB texels, borrowed (the caller keeps it
    // alive and unchanged while drawing). Empty = no texture. A texture whose size does not
    // fit the span, or is below 1 × 1, counts as no texture.
    std::span<const uint32_t> Texture;
    int TextureWidth = 0;
    int TextureHeight = 0;

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Depth of the nearest surface drawn at (x, y) this frame; the largest float when empty.
    float DepthAt(int x, int y) const { return depth_[static_cast<size_t>(y) * width_ + x]; }

    struct ProjectedVertex {
        float Sx, Sy, Depth;
        int Index;
    };
    // One triangle after projection and culling, corners sorted top to bottom; rows
    // RowTop..RowBottom (RowTop > RowBottom: not drawn).
    struct TriangleSetup {
        ProjectedVertex A, B, C;
        int RowTop, RowBottom;
    };
    struct DrawCall;

private:
    void Rasterize(FrameBuffer& target, const DrawCall& call);
    void SetUpTriangles(const DrawCall& call, int first, int last, int bandRows, size_t* bandCounts);
    void SortIntoBands(int first, int last, int bandRows, size_t* bandCursors);
    bool Project(float x, float y, float z, ProjectedVertex& out) const;
    void DrawLine(FrameBuffer& target, int x0, int y0, float d0, int x1, int y1, float d1, uint32_t colour,
                  int thickness);
    void PlotWirePixel(FrameBuffer& target, int x, int y, float d, uint32_t colour, int thickness, bool alongY);
    static int ClampToByte(float v);

    std::vector<float> depth_;
    int width_;
    int height_;
    float aspect_;
    float cameraZ_ = -3.0f;
    float focal_ = 1.0f;
    float fogNear_;
    float fogFar_;
    float fogR_ = 0.0f, fogG_ = 0.0f, fogB_ = 0.0f;
    // Per-call scratch, grows only: the set-ups, then each band's triangles in drawing
    // order (bandFirst_[b] … bandFirst_[b + 1] of bandTriangles_), counted per set-up chunk.
    std::vector<TriangleSetup> setups_;
    std::vector<size_t> chunkBandCounts_;
    std::vector<size_t> bandFirst_;
    std::vector<uint32_t> bandTriangles_;
};

} // namespace Orvanti::Rendering
