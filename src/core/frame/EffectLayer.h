// One layer of a frame. Its modifier list is a shared immutable sequence and compares by
// identity, so equal layers built from separate lists are unequal.
#pragma once

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/frame/LayerBlendMode.h"
#include "core/frame/LayerModifier.h"
#include "core/frame/SourceEffectKind.h"
#include "core/IEffectParams.h"
#include "core/frame/BlobMaskParams.h"

namespace Orvanti::Core {

using ModifierList = std::shared_ptr<const std::vector<LayerModifier>>;

// The shared empty modifier sequence.
inline const ModifierList& EmptyModifiers() {
    static const ModifierList empty = std::make_shared<const std::vector<LayerModifier>>();
    return empty;
}

struct EffectLayer {
    SourceEffectKind Kind = SourceEffectKind::Particles;
    float Opacity = 1.0f;                       // 0.001 or less skips the layer
    LayerBlendMode BlendMode = LayerBlendMode::Additive;
    Effects::Params::ParamsPtr Params;
    ModifierList Modifiers = EmptyModifiers();  // applied in order
    float PulseIntensity = 0.0f;
    float ClipLocalSeconds = std::numeric_limits<float>::quiet_NaN(); // NaN = unset
    std::optional<std::string> RenderTarget;
    bool UseGpu = false;
    std::optional<Effects::Params::BlobMaskParams> Mask;
};
ORVANTI_RECORD(EffectLayer, Kind, Opacity, BlendMode, Params, Modifiers, PulseIntensity, ClipLocalSeconds,
               RenderTarget, UseGpu, Mask)

} // namespace Orvanti::Core
