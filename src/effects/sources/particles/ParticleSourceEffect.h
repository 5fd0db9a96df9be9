// Particle field: up to MaxParticles glowing shapes placed by one of six motion patterns
// and coloured by one of seven schemes, added onto the target with per-channel saturation.
// Stateless: every particle is a pure function of its index, the time, the flash level and
// the record, so the same inputs give the same picture. It never clears the target, and it
// stays on the calling thread (a few thousand small shapes cost less than a pool hand-off).
#pragma once

#include <cstdint>

#include "effects/sources/ISourceEffect.h"
#include "effects/sources/particles/ParticleParams.h"

namespace Orvanti::Effects::Sources {

class ParticleSourceEffect final : public ISourceEffect {
public:
    using ParticleParams = Core::Effects::Params::ParticleParams;

    // Particles are drawn one after another on the calling thread, so the count is the
    // frame's cost: 2^18 (82 × the default) already takes about 0.3 s at 1280 × 720 and
    // 2^24 took most of a minute at 2560 × 1440. The cap keeps a hostile count from
    // freezing the show.
    static constexpr int32_t kMaxDrawnParticles = 1 << 18;

    void Render(const Rendering::EffectContext& context, Rendering::FrameBuffer& target) override;

    // Pattern position (x in frame widths, y in frame heights, from the centre) and the
    // particle's angle, used by Star and Streak.
    struct Placement {
        float X = 0.0f, Y = 0.0f, Angle = 0.0f;
    };

    // MaxParticles × clamp(SpawnRate, 0, 1) with the product in float, truncated, 0 when
    // not positive, capped.
    static int32_t ParticleCount(const ParticleParams& p);
    static Placement ComputePosition(const ParticleParams& p, int32_t index, float time);
    // Packed opaque colour of one particle, flash included.
    static uint32_t ComputeColor(const ParticleParams& p, int32_t index, float time, float flash);
};

} // namespace Orvanti::Effects::Sources
