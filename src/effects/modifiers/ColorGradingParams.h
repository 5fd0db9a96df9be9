// Settings of the colour-grading modifier: exposure (raised by the flash), contrast,
// balance, saturation, hue, split tone and vignette. Values are used as given; only the
// grading itself clamps.
#pragma once

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

struct ColorGradingParams {
    float Exposure = 0.0f;          // stops
    float Contrast = 1.0f;          // slope about 0.5
    float Saturation = 1.0f;        // mix away from the Rec. 709 luma
    float HueRotation = 0.0f;       // degrees; ignored up to 0.1 in magnitude
    float ShadowR = 0.0f;
    float ShadowG = 0.0f;
    float ShadowB = 0.0f;
    float HighlightR = 0.0f;
    float HighlightG = 0.0f;
    float HighlightB = 0.0f;
    float Temperature = 0.0f;       // warm (+) / cool (-)
    float Tint = 0.0f;              // green (+) / magenta (-)
    float VignetteStrength = 0.0f;  // off up to 0.001
    float VignetteRadius = 0.75f;   // fraction of the half diagonal
    float FlashBoost = 0.3f;        // stops per unit of flash, times the resolution factor
};
ORVANTI_RECORD(ColorGradingParams, Exposure, Contrast, Saturation, HueRotation, ShadowR, ShadowG, ShadowB,
               HighlightR, HighlightG, HighlightB, Temperature, Tint, VignetteStrength, VignetteRadius,
               FlashBoost)

} // namespace Orvanti::Core::Effects::Params
