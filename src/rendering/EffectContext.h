// The input of one call of a source effect or modifier, built whole and never changed.
// Buffers and the target-name set are borrowed: the caller keeps them alive for the call.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>

#include "core/frame/GlobalFrameParams.h"
#include "core/IEffectParams.h"
#include "core/Numeric.h"
#include "rendering/FrameBuffer.h"
#include "core/frame/SequencerState.h"

namespace Orvanti::Rendering {

struct IgnoreCaseLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const {
        const size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i) {
            char x = a[i], y = b[i];
            if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
            if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
            if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        }
        return a.size() < b.size();
    }
};
using TargetNameSet = std::set<std::string, IgnoreCaseLess>;

// Built with designated initialisers; members left out keep the defaults below.
struct EffectContext {
    // A context with defaults, for tests and one-off renders.
    static EffectContext Simple(float time, float deltaTime = 1.0f / 60.0f,
                                Core::Effects::Params::ParamsPtr params = nullptr, bool isLayered = false) {
        return EffectContext{.Time = time, .DeltaTime = deltaTime, .Params = std::move(params),
                             .FrameParams = Core::GlobalFrameParams{}, .IsLayered = isLayered};
    }

    // Clip-local seconds when set, else the frame time.
    float LocalTime() const { return std::isnan(ClipLocalSeconds) ? Time : ClipLocalSeconds; }

    // The clear colour an effect uses: transparent in layers, opaque black otherwise.
    uint32_t ClearColor() const { return IsLayered ? 0x00000000u : 0xFF000000u; }

    template <class T>
    const T& ParamsOrDefault() const { return Core::Effects::Params::ParamsOrDefault<T>(Params); }

    const float Time = 0.0f;
    const float DeltaTime = 1.0f / 60.0f;
    const FrameBuffer* const PreviousFrame = nullptr;
    const Sequencing::SequencerState State{};
    const Core::Effects::Params::ParamsPtr Params{};
    const std::optional<Core::GlobalFrameParams> FrameParams{};
    const bool IsLayered = false;
    const float ClipLocalSeconds = std::numeric_limits<float>::quiet_NaN(); // NaN = unset
    const FrameBuffer* const InputTexture = nullptr;
    const TargetNameSet* const RenderedTargets = nullptr;
    const std::optional<std::string> ModifierId{};
    const float RaymarchQuality = 1.0f;
    const float ResolutionScale = 1.0f;
};

} // namespace Orvanti::Rendering
