// Settings of the rotozoom. Stored as given: every clamp lives in the effect.
#pragma once

#include <cstdint>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {
struct RotoZoomParams {
    float RotationSpeed = 0.5f;     // radians per second
    float ZoomSpeed = 0.3f;         // zoom oscillation phase per second
    float ZoomMin = 0.4f;
    float ZoomMax = 1.8f;
    float CenterX = 0.5f;           // fraction of the width, before drift
    float CenterY = 0.5f;           // fraction of the height, before drift
    float CenterDriftAmp = 0.08f;
    float CenterDriftSpeed = 0.17f;
    int32_t TextureType = 0;        // 1 checker, 2 rings, 3 grid, other plasma
    float TextureFrequency = 4.0f;
    float ColorCycleSpeed = 0.25f;
    float ChromaShift = 0.0f;       // texture units between channels; off below 0.001
    float FlashZoomBurst = 0.6f;    // zoom added per unit of flash
    float TrailBlend = 0.0f;        // previous frame over the result; off at 0.001 or less
    bool UseLayerAsTexture = false; // input texture, else previous frame, as the plane
    bool MirrorTiling = false;
};
ORVANTI_RECORD(RotoZoomParams, RotationSpeed, ZoomSpeed, ZoomMin, ZoomMax, CenterX, CenterY, CenterDriftAmp,
               CenterDriftSpeed, TextureType, TextureFrequency, ColorCycleSpeed, ChromaShift, FlashZoomBurst,
               TrailBlend, UseLayerAsTexture, MirrorTiling)
} // namespace Orvanti::Core::Effects::Params
