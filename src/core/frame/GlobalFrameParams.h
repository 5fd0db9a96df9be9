// Frame-wide post-effect levels handed from sequencing to rendering.
#pragma once

#include "core/Record.h"

namespace Orvanti::Core {
struct GlobalFrameParams {
    float FlashIntensity = 0.0f; // frame flash level 0..1
    float BloomBoost = 0.0f;
    float Vignette = 0.0f;
    float RipplePulse = 0.0f;    // ripple event level
};
ORVANTI_RECORD(GlobalFrameParams, FlashIntensity, BloomBoost, Vignette, RipplePulse)
} // namespace Orvanti::Core
