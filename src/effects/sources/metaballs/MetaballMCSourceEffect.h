// Marching-tetrahedra metaballs: five Wyvill-field balls on fixed periodic paths, meshed
// on a grid over the box x -2..2, y -1.35..1.35, z -3..3 by the shared metaball mesher,
// then ripple-tilted normals, rotation, spherical texture coordinates and one rasteriser
// pass (lit surface or wireframe). Only the texture cache survives between frames; the
// effect never clears its target and draws over whatever it holds.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "effects/sources/ISourceEffect.h"
#include "effects/sources/metaballs/MetaballParams.h"
#include "effects/sources/metaballs/MetaballRipple.h"
#include "effects/sources/metaballs/MetaballTextureCache.h"
#include "rendering/MetaballMesher.h"
#include "rendering/TriangleRasterizer.h"

namespace Orvanti::Effects::Sources {

class MetaballMCSourceEffect final : public ISourceEffect {
public:
    using MetaballParams = Core::Effects::Params::MetaballParams;

    static constexpr int kBallCount = 5;
    static constexpr int kMaxVertices = 120000; // 40000 triangles
    static constexpr int kMaxCellsX = 64;       // the grid holds 65 × 49 × 49 points
    static constexpr float kBallRadius = 0.8f;  // squared: 0.64000005 in single precision

    struct Grid {
        int Nx, Ny, Nz;  // cells per axis (Nz = Ny)
        float Threshold; // iso level, 0.01..1
    };

    MetaballMCSourceEffect(int width, int height);

    // Draws one frame at the context's frame time into a target of the constructor's size
    // (other sizes are left untouched).
    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;

    static Grid GridFor(const MetaballParams& p);
    // Ball centres at time t.
    static void BallCentres(const MetaballParams& p, float t, std::span<float, kBallCount> x,
                            std::span<float, kBallCount> y, std::span<float, kBallCount> z);
    static RippleSettings RippleFor(const MetaballParams& p, float t, float ripplePulse);
    // True when the material can read texture coordinates, so the frame computes them.
    static bool NeedsUv(const MetaballParams& p);

    // The last frame's mesh, in view space: positions and normals from the mesher's
    // arrays (rippled and rotated in place), texture coordinates when computed.
    int VertexCount() const { return mesher_.VertexCount; }
    const Rendering::MetaballMesher& Mesh() const { return mesher_; }
    std::span<const float> U() const { return u_; }
    std::span<const float> V() const { return v_; }
    bool UvComputed() const { return uvComputed_; }
    Grid LastGrid() const { return grid_; }
    const MetaballTextureCache& TextureCache() const { return textureCache_; }

private:
    void RippleNormals(const RippleSettings& ripple);
    void Rotate(float ax, float ay, float az);
    void ComputeUv();

    int width_;
    int height_;
    Rendering::MetaballMesher mesher_;
    Rendering::TriangleRasterizer rasterizer_;
    MetaballTextureCache textureCache_;
    std::vector<float> u_, v_; // kMaxVertices each
    std::array<float, kBallCount> ballX_{}, ballY_{}, ballZ_{};
    Grid grid_{};
    bool uvComputed_ = false;
};

} // namespace Orvanti::Effects::Sources
