// The effect context the source-effect tests render with: a time, a record (or none), the
// sequencer's flash level and the clip-local time (unset by default).
#pragma once

#include <limits>

#include "core/IEffectParams.h"
#include "rendering/EffectContext.h"

namespace Orvanti::Tests {

inline Rendering::EffectContext SourceContext(float time, Core::Effects::Params::ParamsPtr params, float flash = 0.0f,
                                              float clipLocal = std::numeric_limits<float>::quiet_NaN(),
                                              bool layered = false) {
    Sequencing::SequencerState state;
    state.FlashIntensity = flash;
    return Rendering::EffectContext{.Time = time, .DeltaTime = 1.0f / 60, .State = state, .Params = std::move(params),
                                    .IsLayered = layered, .ClipLocalSeconds = clipLocal, .RaymarchQuality = 1,
                                    .ResolutionScale = 1};
}

template <class T>
Core::Effects::Params::ParamsPtr ParamsOrNull(const T* record) {
    return record ? Core::Effects::Params::MakeParams(*record) : nullptr;
}

} // namespace Orvanti::Tests
