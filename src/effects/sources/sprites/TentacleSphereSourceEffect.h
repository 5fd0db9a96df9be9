// Tentacle sphere: a turning sphere of glow dots with up to 24 tentacles rooted on it whose
// points trail the rotation through a spring or lag simulation. Everything is drawn as
// additive glow dots over what the target holds. The points persist for the whole run and
// advance once per Render; only a new tentacle count re-initialises them (and a spring
// model that has blown up to non-finite values, which could never recover). Runs on the
// calling thread; one instance renders from one thread at a time.
#pragma once

#include <array>
#include <cstdint>

#include "effects/sources/ISourceEffect.h"
#include "effects/sources/sprites/TentacleSphereParams.h"

namespace Orvanti::Effects::Sources {

class TentacleSphereSourceEffect final : public ISourceEffect {
public:
    using TentacleSphereParams = Core::Effects::Params::TentacleSphereParams;

    static constexpr int kMaxTentacles = 24;
    static constexpr int kMaxSegments = 20;
    static constexpr int kSlots = kMaxTentacles * kMaxSegments; // point s of tentacle k at 20 k + s

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;

    // Sphere and tentacle colours (0xAARRGGBB) of a colour scheme.
    static std::array<uint32_t, 2> SchemeColors(int scheme);

    std::array<float, kSlots> PosX{}, PosY{}, PosZ{};
    std::array<float, kSlots> VelX{}, VelY{}, VelZ{};
    std::array<float, kSlots> DirX{}, DirY{}, DirZ{};
    std::array<float, kMaxTentacles> RootTheta{}, RootPhi{};
    int InitializedCount = 0;
    bool IsInitialized = false;

private:
    struct Vec3 {
        float X, Y, Z;
    };
    struct Rotation;
    void Initialize(int tentacles, int segments, float radius, float segmentLength);
    void Simulate(const TentacleSphereParams& p, const Rotation& r, int k, int segments, float dt);
    static Vec3 Normalize(Vec3 v);
};

} // namespace Orvanti::Effects::Sources
