// Small fixtures shared by the modifier tests: seeded pictures, contexts with a record,
// flash and previous frame, and a helper that runs a modifier into a fresh destination.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "core/IEffectParams.h"
#include "effects/modifiers/IModifierEffect.h"
#include "rendering/EffectContext.h"
#include "rendering/FrameBuffer.h"

namespace ModifierTestSupport {

using Orvanti::Core::Effects::Params::MakeParams;
using Orvanti::Core::Effects::Params::ParamsPtr;
using Orvanti::Rendering::EffectContext;
using Orvanti::Rendering::FrameBuffer;

inline FrameBuffer RandomFrame(int width, int height, uint32_t seed) {
    FrameBuffer fb(width, height);
    std::mt19937 rng(seed);
    for (auto& px : fb.Pixels) px = static_cast<uint32_t>(rng());
    return fb;
}

inline FrameBuffer FilledFrame(int width, int height, uint32_t pixel) {
    FrameBuffer fb(width, height);
    for (auto& px : fb.Pixels) px = pixel;
    return fb;
}

inline uint32_t Argb(int a, int r, int g, int b) {
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
           static_cast<uint32_t>(b);
}
inline int R(uint32_t px) { return static_cast<int>((px >> 16) & 0xFFu); }
inline int G(uint32_t px) { return static_cast<int>((px >> 8) & 0xFFu); }
inline int B(uint32_t px) { return static_cast<int>(px & 0xFFu); }
inline int A(uint32_t px) { return static_cast<int>(px >> 24); }

inline EffectContext Context(ParamsPtr params, float time = 0.0f, float flash = 0.0f,
                             const FrameBuffer* previous = nullptr) {
    Orvanti::Sequencing::SequencerState state;
    state.FlashIntensity = flash;
    const std::optional<std::string> noModifierId;
    return EffectContext{.Time = time, .DeltaTime = 1.0f / 60.0f, .PreviousFrame = previous, .State = state,
                         .Params = std::move(params), .IsLayered = true, .ModifierId = noModifierId};
}

template <class Record>
EffectContext ContextWith(const Record& record, float time = 0.0f, float flash = 0.0f,
                          const FrameBuffer* previous = nullptr) {
    return Context(MakeParams(record), time, flash, previous);
}

inline FrameBuffer ApplyTo(Orvanti::Effects::Modifiers::IModifierEffect& modifier, const EffectContext& context,
                       const FrameBuffer& source) {
    FrameBuffer out(source.Width, source.Height);
    modifier.Apply(context, source, out);
    return out;
}

} // namespace ModifierTestSupport
