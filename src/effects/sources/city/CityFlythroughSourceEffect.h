// Neon city fly-through: a generated city (seed 42) of box buildings with window grids and
// neon, a textured street plane, traffic, a horizon glow and rain, flown through by a
// directed camera. Five billboards show live miniatures of other effects, each owned
// here; when the camera reaches one it glides up and that effect fills the frame for a
// while. Takes no record; reads the frame time, not the clip time.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "city/CameraDirector.h"
#include "city/CityModel.h"
#include "city/CitySpec.h"
#include "city/VehicleSystem.h"
#include "effects/sources/ISourceEffect.h"
#include "effects/sources/city/CityRain.h"
#include "rendering/TriangleRasterizer.h"
#include "core/frame/SequencerState.h"

namespace Orvanti::Effects::Sources {

class CityFlythroughSourceEffect final : public ISourceEffect {
public:
    using Vec3f = Core::City::Vec3f;

    struct BillboardSlot {
        Core::City::BillboardDef Billboard;
        std::unique_ptr<Rendering::FrameBuffer> Buffer;
        ISourceEffect* Effect = nullptr;     // null: no CPU effect for the kind; the buffer stays black
        ISourceEffect* FullEffect = nullptr;
        std::vector<uint32_t> CachedPixels;  // the buffer's first frame
    };

    CityFlythroughSourceEffect(int width, int height);
    ~CityFlythroughSourceEffect() override;

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;

    static Core::City::CitySpec FlythroughSpec();
    static constexpr float Near = 0.3f;
    static constexpr float Far = 55.0f;
    static constexpr int ScratchSize = 64;

    bool ChunkVisible(const Core::City::CityChunk& chunk, Vec3f c, Vec3f r, Vec3f f) const;

    Core::City::CompiledCity City;
    std::unique_ptr<Rendering::TriangleRasterizer> Rasterizer;
    City::CameraDirector Director;
    City::VehicleSystem Vehicles;
    std::vector<BillboardSlot> Slots;
    std::vector<bool> Visited;
    std::vector<uint32_t> GroundTexture;
    CityRain Rain;
    float TanHalfFov;
    int BillboardWidth;
    int BillboardHeight;
    int ActiveBillboard = -1;
    City::DirectorState LastState = City::DirectorState::Cruising;
    float FullscreenStart = -1.0f;
    int Width;
    int Height;

    // The state every inner effect receives.
    static const Sequencing::SequencerState& BillboardState();

private:
    using Scratch = std::array<float, ScratchSize>;
    Scratch vx_{}, vy_{}, vz_{}, vnx_{}, vny_{}, vnz_{}, vu_{}, vv_{};
    Scratch ex_{}, ey_{}, ez_{}, enx_{}, eny_{}, enz_{};
    std::vector<std::unique_ptr<ISourceEffect>> ownedEffects_;

    void EnsureSize(int width, int height);
    void RenderCity(const Rendering::EffectContext& context, Rendering::FrameBuffer& target);
    void RenderFullscreen(const Rendering::EffectContext& context, Rendering::FrameBuffer& target);
    void RenderGroundPlane(Rendering::FrameBuffer& target, Vec3f c, Vec3f r, Vec3f u, Vec3f f, Vec3f light);
    void RenderDistantGlow(Rendering::FrameBuffer& target, Vec3f light);
    void RenderBillboards(Rendering::FrameBuffer& target, const Rendering::EffectContext& context, Vec3f c, Vec3f r,
                          Vec3f u, Vec3f f);
    int ToViewSpace(const Core::City::BuildingMesh& mesh, Vec3f c, Vec3f r, Vec3f u, Vec3f f);
    int ToViewSpaceSimple(const Core::City::BuildingMesh& mesh, Vec3f c, Vec3f r, Vec3f u, Vec3f f);
    void SetVert(int i, float x, float y, float z, Vec3f n, float uu, float vv, Vec3f c, Vec3f r, Vec3f u, Vec3f f);
};

} // namespace Orvanti::Effects::Sources
