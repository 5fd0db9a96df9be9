// Small frames and contexts for the modifier tests.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "core/IEffectParams.h"
#include "rendering/EffectContext.h"
#include "rendering/FrameBuffer.h"
#include "core/frame/SequencerState.h"

namespace Orvanti::Tests {

// Every pixel, alpha included, is a full 32-bit draw from a Mersenne Twister seeded with `seed`,
// so the same seed and size always give the same frame.
inline Rendering::FrameBuffer RandomFrame(int w, int h, uint32_t seed) {
    Rendering::FrameBuffer f(w, h);
    std::mt19937 rng(seed);
    for (auto& p : f.Pixels) p = rng();
    return f;
}

inline Rendering::FrameBuffer FilledFrame(int w, int h, uint32_t argb) {
    Rendering::FrameBuffer f(w, h);
    for (auto& p : f.Pixels) p = argb;
    return f;
}

// The defaults describe one 60 fps step with no previous frame, default sequencer state and no
// modifier id.
struct ContextSpec {
    float Time = 0.0f;
    float DeltaTime = 1.0f / 60.0f;
    const Rendering::FrameBuffer* Previous = nullptr;
    Sequencing::SequencerState State{};
    Core::Effects::Params::ParamsPtr Params;
    std::optional<std::string> ModifierId;
};

// Every context made here is layered (IsLayered is always true), whatever the spec says.
inline Rendering::EffectContext MakeContext(const ContextSpec& s) {
    return Rendering::EffectContext{.Time = s.Time, .DeltaTime = s.DeltaTime, .PreviousFrame = s.Previous,
                                    .State = s.State, .Params = s.Params, .IsLayered = true,
                                    .ModifierId = s.ModifierId};
}

// Only FlashIntensity is set; every other field of the state keeps its default.
inline Sequencing::SequencerState Flash(float level) {
    Sequencing::SequencerState s;
    s.FlashIntensity = level;
    return s;
}

} // namespace Orvanti::Tests
