// The one effect context the source-effect tests render with. A spec names what a test sets
// (time, record, flash level, previous and input frames, layer flag, clip-local time, ray-march
// quality, frame parameters); the rest keeps EffectContext's defaults. Whether a context
// without given frame parameters carries the defaults (as the pipeline always sends) or none
// (so an effect falls back on its own) changes what some effects draw, so every call names it.
#pragma once

#include <limits>
#include <optional>

#include "core/IEffectParams.h"
#include "core/frame/GlobalFrameParams.h"
#include "rendering/EffectContext.h"
#include "rendering/FrameBuffer.h"

namespace Orvanti::Tests {

// What a context carries when the caller gives no frame parameters.
enum class UnsetFrameParams { None, Defaults };

struct SourceSpec {
    float Time = 0.0f;
    Core::Effects::Params::ParamsPtr Params = nullptr;
    float Flash = 0.0f;  // the sequencer's flash level
    const Rendering::FrameBuffer* Previous = nullptr;
    const Rendering::FrameBuffer* Input = nullptr;
    bool Layered = false;
    float ClipLocal = std::numeric_limits<float>::quiet_NaN();  // NaN = unset
    float Quality = 1.0f;                                        // ray-march quality
    std::optional<Core::GlobalFrameParams> FrameParams = std::nullopt;
};

inline Rendering::EffectContext SourceContext(const SourceSpec& s, UnsetFrameParams unset) {
    Sequencing::SequencerState state;
    state.FlashIntensity = s.Flash;
    std::optional<Core::GlobalFrameParams> frame = s.FrameParams;
    if (!frame && unset == UnsetFrameParams::Defaults) frame = Core::GlobalFrameParams{};
    return Rendering::EffectContext{.Time = s.Time, .DeltaTime = 1.0f / 60.0f, .PreviousFrame = s.Previous,
                                    .State = state, .Params = s.Params, .FrameParams = frame,
                                    .IsLayered = s.Layered, .ClipLocalSeconds = s.ClipLocal,
                                    .InputTexture = s.Input, .RaymarchQuality = s.Quality};
}

template <class T>
Core::Effects::Params::ParamsPtr ParamsOrNull(const T* record) {
    return record ? Core::Effects::Params::MakeParams(*record) : nullptr;
}

} // namespace Orvanti::Tests
