// Morph surface: two parametric surfaces sampled on one (u, v) grid and blended by a
// morph factor, twisted about their axis, pulsed in size and spun about three axes at
// constant rates of the frame time, then drawn lit (optionally patterned or textured) or
// as wire edges by the shared rasteriser. The mesh is rebuilt on the calling thread every
// frame into arrays sized once for the largest grid; only the texture is cached, by key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "effects/sources/ISourceEffect.h"
#include "effects/sources/metaballs/MetaballTextureCache.h"
#include "effects/sources/surfaces/CylinderSurface.h"
#include "effects/sources/surfaces/MorphSurfaceParams.h"
#include "effects/sources/surfaces/RoundedBoxSurface.h"
#include "effects/sources/surfaces/SphereSurface.h"
#include "effects/sources/surfaces/TorusSurface.h"
#include "effects/sources/surfaces/TwistedTorusSurface.h"
#include "rendering/TriangleRasterizer.h"

namespace Orvanti::Effects::Sources {

class MorphSurfaceSourceEffect final : public ISourceEffect {
public:
    using Params = Core::Effects::Params::MorphSurfaceParams;

    static constexpr int MaxSubdiv = 64;
    static constexpr int MinSubdiv = 2;
    static constexpr int VertexCapacity = MaxSubdiv * MaxSubdiv * 6; // 2 triangles per quad, corners unshared

    // Width and height of every target this instance draws into; also the texture's size.
    MorphSurfaceSourceEffect(int width, int height);

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;

    // Torus for Torus and for every value outside the members.
    const Surfaces::IParametricSurface& GetShape(Core::Effects::Params::SurfaceShape shape) const;

    // The frame's mesh without drawing it (Render builds it, then draws); returns the
    // vertex count, 6 × columns × rows.
    int BuildMesh(const Params& p, float t);

    int VertexCount() const { return vertexCount_; }
    const std::vector<float>& X() const { return x_; }
    const std::vector<float>& Y() const { return y_; }
    const std::vector<float>& Z() const { return z_; }
    const std::vector<float>& NX() const { return nx_; }
    const std::vector<float>& NY() const { return ny_; }
    const std::vector<float>& NZ() const { return nz_; }
    const std::vector<float>& U() const { return u_; }
    const std::vector<float>& V() const { return v_; }
    // The metaballs keep their texture by the same rules (key, size, no source = untextured).
    const MetaballTextureCache& TextureCache() const { return textureCache_; }

private:
    // A grid corner after morph, twist, size and rotation.
    struct Corner {
        float X, Y, Z, NX, NY, NZ;
    };

    int width_;
    int height_;
    std::vector<float> x_, y_, z_, nx_, ny_, nz_, u_, v_;
    // Every corner is a pure function of (u, v), so the (columns + 1) × (rows + 1) corners
    // are evaluated once per frame and shared by the quads around them.
    std::vector<Corner> grid_;
    int vertexCount_ = 0;
    Surfaces::TorusSurface torus_;
    Surfaces::SphereSurface sphere_;
    Surfaces::RoundedBoxSurface roundedBox_;
    Surfaces::CylinderSurface cylinder_;
    Surfaces::TwistedTorusSurface twistedTorus_;
    Rendering::TriangleRasterizer rasterizer_;
    MetaballTextureCache textureCache_;
};

} // namespace Orvanti::Effects::Sources
