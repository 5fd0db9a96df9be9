// One modifier of a layer: kind, record, id, mix opacity, pulse and optional strip mask.
#pragma once

#include <optional>
#include <string>

#include "core/frame/LayerModifierKind.h"
#include "core/IEffectParams.h"
#include "core/frame/StripMaskParams.h"

namespace Orvanti::Core {
struct LayerModifier {
    LayerModifierKind Kind = LayerModifierKind::Kaleidoscope;
    Effects::Params::ParamsPtr Params;            // none = the modifier's defaults
    std::optional<std::string> Id;                // target of "modifier:" events, history key
    float Opacity = 1.0f;                         // mix of output with input
    float PulseIntensity = 0.0f;
    std::optional<Effects::Params::StripMaskParams> Mask; // none = whole frame
};
ORVANTI_RECORD(LayerModifier, Kind, Params, Id, Opacity, PulseIntensity, Mask)
} // namespace Orvanti::Core
