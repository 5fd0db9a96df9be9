// Small fixtures shared by the modifier tests: seeded pictures, contexts with a record,
// flash and previous frame, a helper that runs a modifier into a fresh destination, and a
// check that two pictures agree within a number of levels per channel.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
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

// The generator's output is cast straight to a pixel, so alpha is random too and a picture is
// rarely fully opaque. Equal seeds and sizes give equal pictures.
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

// Nothing is masked, so each value must stay within 0 … 255 or it spills into the next channel up.
// For example, Argb(255, 255, 0, 0) is 0xFFFF0000.
inline uint32_t Argb(int a, int r, int g, int b) {
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
           static_cast<uint32_t>(b);
}
inline int R(uint32_t px) { return static_cast<int>((px >> 16) & 0xFFu); }
inline int G(uint32_t px) { return static_cast<int>((px >> 8) & 0xFFu); }
inline int B(uint32_t px) { return static_cast<int>(px & 0xFFu); }
// Alpha is the top byte of a 32-bit word, so the shift alone isolates it.
inline int A(uint32_t px) { return static_cast<int>(px >> 24); }

// The flash level goes into the sequencer state's FlashIntensity. The step is fixed at 1/60 s, the
// context is always layered, and the modifier id is left empty.
inline EffectContext Context(ParamsPtr params, float time = 0.0f, float flash = 0.0f,
                             const FrameBuffer* previous = nullptr) {
    Orvanti::Sequencing::SequencerState state;
    state.FlashIntensity = flash;
    const std::optional<std::string> noModifierId;
    return EffectContext{.Time = time, .DeltaTime = 1.0f / 60.0f, .PreviousFrame = previous, .State = state,
                         .Params = std::move(params), .IsLayered = true, .ModifierId = noModifierId};
}

// Wraps any record with MakeParams so a test can pass the record itself rather than a params
// pointer.
template <class Record>
EffectContext ContextWith(const Record& record, float time = 0.0f, float flash = 0.0f,
                          const FrameBuffer* previous = nullptr) {
    return Context(MakeParams(record), time, flash, previous);
}

// A fresh destination of the source's size is made on every call, so nothing from an earlier run
// can show through where the modifier leaves pixels unwritten.
inline FrameBuffer ApplyTo(Orvanti::Effects::Modifiers::IModifierEffect& modifier, const EffectContext& context,
                       const FrameBuffer& source) {
    FrameBuffer out(source.Width, source.Height);
    modifier.Apply(context, source, out);
    return out;
}

// Same size, alpha equal and every colour channel within `levels` of the other picture's.
inline void ExpectChannelsWithin(const FrameBuffer& got, const FrameBuffer& want, int levels) {
    // The size check comes first so the loop below never indexes past the shorter picture. Each
    // ASSERT stops at the first failing pixel, which keeps the output to one message.
    ASSERT_EQ(got.Pixels.size(), want.Pixels.size());
    for (size_t i = 0; i < got.Pixels.size(); ++i) {
        const uint32_t a = got.Pixels[i], b = want.Pixels[i];
        // Alpha must match exactly while colours may differ. With levels = 1, a red of 100 against
        // 101 passes and 100 against 102 fails.
        ASSERT_EQ(A(a), A(b)) << "pixel " << i;
        ASSERT_LE(std::abs(R(a) - R(b)), levels) << "pixel " << i;
        ASSERT_LE(std::abs(G(a) - G(b)), levels) << "pixel " << i;
        ASSERT_LE(std::abs(B(a) - B(b)), levels) << "pixel " << i;
    }
}

} // namespace ModifierTestSupport
