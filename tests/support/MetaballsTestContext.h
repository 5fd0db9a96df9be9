// The context the metaball-family tests render with: every member these effects read
// (frame time, clip-local time, flash, frame parameters, raymarch quality, layer flag).
#pragma once

#include <limits>
#include <optional>

#include "core/frame/GlobalFrameParams.h"
#include "core/IEffectParams.h"
#include "rendering/EffectContext.h"

namespace MetaballsTest {

struct ContextSpec {
    float Time = 0.0f;
    Orvanti::Core::Effects::Params::ParamsPtr Params = nullptr;
    std::optional<Orvanti::Core::GlobalFrameParams> FrameParams = std::nullopt;
    float ClipLocal = std::numeric_limits<float>::quiet_NaN();
    float Flash = 0.0f;
    float Quality = 1.0f;
    bool Layered = false;
};

inline Orvanti::Rendering::EffectContext MakeContext(const ContextSpec& s) {
    Orvanti::Sequencing::SequencerState state;
    state.FlashIntensity = s.Flash;
    return Orvanti::Rendering::EffectContext{.Time = s.Time, .State = state, .Params = s.Params,
                                             .FrameParams = s.FrameParams, .IsLayered = s.Layered,
                                             .ClipLocalSeconds = s.ClipLocal, .RaymarchQuality = s.Quality};
}

inline Orvanti::Core::GlobalFrameParams RipplePulse(float level) {
    Orvanti::Core::GlobalFrameParams p;
    p.RipplePulse = level;
    return p;
}

} // namespace MetaballsTest
