// Parameters of the twisting blob bars. Values are stored as given; every clamp lives in
// TwisterBarSourceEffect.
#pragma once

#include <cstdint>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

struct TwisterBarParams {
    int32_t BarCount = 1;           // 1..8
    float CenterX = 0.5f;           // frame widths
    float CenterY = 0.5f;           // frame heights
    float Height = 0.9f;            // bar length, frame heights
    float Width = 0.18f;            // half face width, frame heights
    float Spacing = 0.35f;          // between bar centre lines, frame widths
    float TwistFrequency = 1.4f;    // turns over the bar's length
    float TwistSpeed = 1.0f;        // radians per second
    float PhaseOffset = 0.7f;       // radians (and lump sections) per bar index
    float BlobRadius = 0.055f;      // span end radius, frame heights
    float Threshold = 0.55f;
    float EdgeSoftness = 0.22f;
    float Blobbiness = 0.45f;       // travelling lump strength, 0..1
    int32_t BlobCount = 8;          // lumps per bar, 1..64
    float BlobFlowSpeed = 0.25f;    // bar lengths per second
    float EdgeR = 0.15f;
    float EdgeG = 0.35f;
    float EdgeB = 0.85f;
    float CoreR = 0.85f;
    float CoreG = 0.95f;
    float CoreB = 1.0f;
    float RimBoost = 0.25f;
    float DepthDimming = 0.35f;     // 0..0.95
    float FlashResponse = 0.4f;
    bool Additive = false;
};
ORVANTI_RECORD(TwisterBarParams, BarCount, CenterX, CenterY, Height, Width, Spacing, TwistFrequency, TwistSpeed,
               PhaseOffset, BlobRadius, Threshold, EdgeSoftness, Blobbiness, BlobCount, BlobFlowSpeed, EdgeR, EdgeG,
               EdgeB, CoreR, CoreG, CoreB, RimBoost, DepthDimming, FlashResponse, Additive)

} // namespace Orvanti::Core::Effects::Params
