// Capsule dance figure: fourteen flat capsules and a head disc on the shared dancer pose,
// with an additive glow outside each capsule, an optional outline band and particles that
// spray from chosen joints. The particle pool and the random state live as long as the
// instance; everything runs on the calling thread, so one instance renders from one thread.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "effects/sources/ISourceEffect.h"
#include "effects/sources/dancers/DanceFigureParams.h"
#include "effects/sources/dancers/DancerPose.h"

namespace Orvanti::Effects::Sources {

class DanceFigureSourceEffect final : public ISourceEffect {
public:
    using DanceFigureParams = Core::Effects::Params::DanceFigureParams;
    using ParticleEmitJoints = Core::Effects::Params::ParticleEmitJoints;

    static constexpr int kMaxParticles = 500;
    static constexpr int kMaxBirthsPerCall = 6;

    struct Particle {
        float X = 0, Y = 0;    // body units, y up
        float VX = 0, VY = 0;  // body units per second
        float Age = 0, Life = 0;
        bool Alive = false;
    };

    enum class BoneType : int32_t { Limb = 0, Torso = 1 };
    struct Bone {
        int A, B;
        BoneType Type;
    };
    static constexpr std::array<Bone, 14> kBones{{
        {1, 2, BoneType::Torso}, {2, 3, BoneType::Torso}, {2, 4, BoneType::Limb}, {2, 5, BoneType::Limb},
        {4, 6, BoneType::Limb}, {5, 7, BoneType::Limb}, {6, 8, BoneType::Limb}, {7, 9, BoneType::Limb},
        {3, 10, BoneType::Limb}, {3, 11, BoneType::Limb}, {10, 12, BoneType::Limb}, {11, 13, BoneType::Limb},
        {12, 14, BoneType::Limb}, {13, 15, BoneType::Limb},
    }};

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;
    bool CoversTarget(const Rendering::EffectContext&, const Rendering::FrameBuffer&) const override { return true; }

    static float HeadLift(const DanceFigureParams& p) { return 1.5f * p.HeadRadius; }

    void RenderGlow(Rendering::FrameBuffer& target, const DanceFigureParams& p, int width, int height) const;
    void RenderSilhouette(Rendering::FrameBuffer& target, const DanceFigureParams& p, int width, int height) const;
    void RenderOutline(Rendering::FrameBuffer& target, const DanceFigureParams& p, int width, int height) const;

    static void DrawCapsule(Rendering::FrameBuffer& target, int width, int height, DancerPoint p0, DancerPoint p1,
                            float radius, int r, int g, int b, int alpha);
    static void DrawCapsuleGlow(Rendering::FrameBuffer& target, int width, int height, DancerPoint p0,
                                DancerPoint p1, float radius, float glowRadius, float intensity, int r, int g, int b);
    static void DrawCapsuleOutline(Rendering::FrameBuffer& target, int width, int height, DancerPoint p0,
                                   DancerPoint p1, float radius, float outlineWidth, int r, int g, int b, int alpha);

    void UpdateParticles(float deltaTime, const DanceFigureParams& p);
    int FindDeadSlot() const;
    void SpawnParticle(int slot, const DanceFigureParams& p);
    DancerPoint PickEmitJoint(ParticleEmitJoints mode);
    float NextRand();
    void RenderParticles(Rendering::FrameBuffer& target, const DanceFigureParams& p, int width, int height) const;

    DancerPose Pose;
    std::vector<Particle> Pool;   // empty until particles first run
    int32_t RandomState = 1234567;

private:
    template <class Shade>
    void ForEachShape(const DanceFigureParams& p, int height, Shade&& shade) const;
};

} // namespace Orvanti::Effects::Sources
