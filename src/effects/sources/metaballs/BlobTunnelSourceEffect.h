// Blob tunnel: the camera flies along +z through a bending tube whose wall is rings of
// metaballs. Each frame places the rings of the visible stretch, meshes their field with
// the shared mesher on a grid whose z planes stay fixed in the world (no shimmer while
// flying), and rasterises it lit and fogged over an opaque background. The three phases
// (travel, ripple, wobble) stay continuous across speed changes; they are instance state,
// shared by every layer this instance draws, and restart when time goes backwards.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "effects/sources/ISourceEffect.h"
#include "effects/sources/metaballs/BlobTunnelParams.h"
#include "effects/sources/metaballs/FlightPhase.h"
#include "effects/sources/metaballs/NearFirstTriangles.h"
#include "rendering/MetaballMesher.h"
#include "rendering/TriangleRasterizer.h"

namespace Orvanti::Effects::Sources {

class BlobTunnelSourceEffect final : public ISourceEffect {
public:
    using BlobTunnelParams = Core::Effects::Params::BlobTunnelParams;

    static constexpr int kMaxCellsPerAxis = 64;
    static constexpr int kMaxVertices = 120000;
    // Rings × balls per ring from scene values can ask for any number of balls; every ball
    // costs a term at every grid point, so past this the far rings are left out.
    static constexpr int kMaxBalls = 8192;

    // The meshed volume and its grid for one frame.
    struct Volume {
        float HalfExtent; // x and y run from -h to h
        float Length;     // z length L
        int Cells;        // G, cells along the largest extent
        int Nx, Ny, Nz;
        float ZStart;     // 0.3 - frac: z planes sit at fixed world positions
        float ZEnd;       // V - frac
    };

    BlobTunnelSourceEffect(int width, int height);

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;

    static Volume VolumeFor(const BlobTunnelParams& p, float travel, float raymarchQuality);
    static uint32_t Pack(float r, float g, float b);
    static int Clamp255(float x);
    void EnsureBallCapacity(int count);

    // The last frame's travel, ball count and grid, for tests and profiling.
    float LastTravel() const { return lastTravel_; }
    double TravelOffset() const { return travel_.Offset(); }
    int LastBallCount() const { return lastBalls_; }
    const Volume& LastVolume() const { return lastVolume_; }
    int VertexCount() const { return mesher_.VertexCount; }
    const Rendering::MetaballMesher& Mesh() const { return mesher_; }

private:
    int PlaceBalls(const BlobTunnelParams& p, float travel, float ripplePhase, float wobblePhase);

    int width_;
    int height_;
    Rendering::MetaballMesher mesher_;
    Rendering::TriangleRasterizer rasterizer_;
    std::vector<float> ballX_, ballY_, ballZ_; // grow to the largest count needed, never shrink
    std::vector<float> zeroUv_;                // the material is untextured: one zero array for u and v
    NearFirstTriangles nearFirst_;             // the mesh in drawing order
    FlightPhase travel_, ripple_, wobble_;
    float previousTime_ = std::numeric_limits<float>::quiet_NaN();
    float lastTravel_ = 0.0f;
    int lastBalls_ = 0;
    Volume lastVolume_{};
};

} // namespace Orvanti::Effects::Sources
