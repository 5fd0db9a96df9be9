// The input of one call of a source effect or modifier, built whole and never changed.
// Buffers and the target-name set are borrowed: the caller keeps them alive for the call.
#pragma once

#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string>

#include "app/GlobalFrameParams.h"
#include "core/IEffectParams.h"
#include "core/Numeric.h"
#include "rendering/FrameBuffer.h"
#include "sequencing/SequencerState.h"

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

class EffectContext {
public:
    EffectContext(float time, float deltaTime, const FrameBuffer* previousFrame, Sequencing::SequencerState state,
                  Core::Effects::Params::ParamsPtr params, std::optional<Core::GlobalFrameParams> frameParams,
                  bool isLayered, float clipLocalSeconds, const FrameBuffer* inputTexture,
                  const TargetNameSet* renderedTargets, std::optional<std::string> modifierId,
                  float raymarchQuality, float resolutionScale)
        : Time(time),
          DeltaTime(deltaTime),
          PreviousFrame(previousFrame),
          State(std::move(state)),
          Params(std::move(params)),
          FrameParams(std::move(frameParams)),
          IsLayered(isLayered),
          ClipLocalSeconds(clipLocalSeconds),
          InputTexture(inputTexture),
          RenderedTargets(renderedTargets),
          ModifierId(std::move(modifierId)),
          RaymarchQuality(raymarchQuality),
          ResolutionScale(resolutionScale) {}

    // A context with defaults, for tests and one-off renders.
    static EffectContext Simple(float time, float deltaTime = 1.0f / 60.0f,
                                Core::Effects::Params::ParamsPtr params = nullptr, bool isLayered = false) {
        return EffectContext(time, deltaTime, nullptr, Sequencing::SequencerState{}, std::move(params),
                             Core::GlobalFrameParams{}, isLayered, std::numeric_limits<float>::quiet_NaN(), nullptr,
                             nullptr, std::nullopt, 1.0f, 1.0f);
    }

    // Clip-local seconds when set, else the frame time.
    float LocalTime() const { return std::isnan(ClipLocalSeconds) ? Time : ClipLocalSeconds; }
    // The clear colour an effect uses: transparent in layers, opaque black otherwise.
    uint32_t ClearColor() const { return IsLayered ? 0x00000000u : 0xFF000000u; }

    template <class T>
    const T& ParamsOrDefault() const { return Core::Effects::Params::ParamsOrDefault<T>(Params); }

    const float Time;
    const float DeltaTime;
    const FrameBuffer* const PreviousFrame;
    const Sequencing::SequencerState State;
    const Core::Effects::Params::ParamsPtr Params;
    const std::optional<Core::GlobalFrameParams> FrameParams;
    const bool IsLayered;
    const float ClipLocalSeconds;  // NaN = unset
    const FrameBuffer* const InputTexture;
    const TargetNameSet* const RenderedTargets;
    const std::optional<std::string> ModifierId;
    const float RaymarchQuality;
    const float ResolutionScale;
};

} // namespace Orvanti::Rendering
