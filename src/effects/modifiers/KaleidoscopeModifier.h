// Kaleidoscope of a layer: every output pixel takes, by nearest-pixel lookup, the source
// pixel of one half-wedge around a centre, mirrored across every wedge border; the
// pattern turns with time and jumps with the flash. Stateless; reads anywhere in the source.
#pragma once

#include "effects/modifiers/IModifierEffect.h"
#include "effects/modifiers/KaleidoscopeParams.h"
#include "rendering/SimdSwitch.h"

namespace Orvanti::Effects::Modifiers {

class KaleidoscopeModifier final : public IModifierEffect {
public:
    // Off: libm's atan2, sine and cosine per pixel; on: one linear map per half-wedge run of
    // a row (beyond 256 sectors the 4-lane polynomial kernel).
    static inline std::atomic<bool>& UseSimd = Rendering::UseSimdKernels;

    void Apply(const Rendering::EffectContext& context, const Rendering::FrameBuffer& source,
               Rendering::FrameBuffer& destination) override;
};

} // namespace Orvanti::Effects::Modifiers
