// Small helpers shared by the source-effect tests: a context with the fields these effects
// read, channel access and frame comparison.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>

#include "core/IEffectParams.h"
#include "rendering/EffectContext.h"
#include "rendering/FrameBuffer.h"

namespace SourceTest {

using Orvanti::Core::Effects::Params::ParamsPtr;
using Orvanti::Rendering::EffectContext;
using Orvanti::Rendering::FrameBuffer;

struct ContextSpec {
    float Time = 0.0f;
    ParamsPtr Params = nullptr;
    float Flash = 0.0f;
    const FrameBuffer* Previous = nullptr;
    const FrameBuffer* Input = nullptr;
    bool Layered = false;
    float ClipLocal = std::numeric_limits<float>::quiet_NaN();
};

inline EffectContext MakeContext(const ContextSpec& s) {
    Orvanti::Sequencing::SequencerState state;
    state.FlashIntensity = s.Flash;
    return EffectContext{.Time = s.Time, .DeltaTime = 1.0f / 60.0f, .PreviousFrame = s.Previous, .State = state,
                         .Params = s.Params, .FrameParams = Orvanti::Core::GlobalFrameParams{},
                         .IsLayered = s.Layered, .ClipLocalSeconds = s.ClipLocal, .InputTexture = s.Input};
}

inline int Red(uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
inline int Green(uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
inline int Blue(uint32_t c) { return static_cast<int>(c & 0xFF); }
inline uint32_t Argb(int r, int g, int b) {
    return 0xFF000000u | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}

// Largest per-channel difference between two frames of one size.
inline int MaxChannelDiff(const FrameBuffer& a, const FrameBuffer& b) {
    int worst = 0;
    for (size_t i = 0; i < a.Pixels.size(); ++i) {
        const uint32_t x = a.Pixels[i], y = b.Pixels[i];
        worst = std::max({worst, std::abs(Red(x) - Red(y)), std::abs(Green(x) - Green(y)), std::abs(Blue(x) - Blue(y)),
                          static_cast<int>(x >> 24) == static_cast<int>(y >> 24) ? 0 : 255});
    }
    return worst;
}

inline bool AllOpaque(const FrameBuffer& fb) {
    for (uint32_t c : fb.Pixels)
        if ((c >> 24) != 0xFF) return false;
    return true;
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

} // namespace SourceTest
