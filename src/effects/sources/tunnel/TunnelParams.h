// Settings of the polar tunnel. Stored as given: every clamp lives in the effect.
#pragma once

#include <cstdint>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {
struct TunnelParams {
    float Zoom = 1.0f;             // factor on the depth scroll
    float BreakupAmount = 0.0f;    // per-pixel hash noise on depth; used when > 0
    float CenterStability = 1.0f;  // 1 keeps the centres still
    float CameraX = 0.0f;
    float CameraY = 0.0f;
    float FocusDepth = 1.5f;       // wall depth that stays sharp
    float BlurAmount = 0.0f;       // depth of field; used when > 0
    float TextureMorph = 0.0f;     // integer part picks the texture, fraction cross-fades
    int32_t TunnelCount = 1;       // 1..4
    float TunnelSpread = 0.0f;     // 0..1
    float SpinSpeed = 1.0f;
    float ScrollSpeed = 1.0f;
    float SwirlAmount = 0.0f;      // 0..1
    float HueShift = 0.0f;         // plasma texture only
    float HueSpeed = 0.1f;         // plasma texture only
    int32_t Kaleidoscope = 1;      // 1..12
    float CenterDarkness = 14.0f;  // 0..30
    float CenterRadius = 0.0f;     // 0..0.5
};
ORVANTI_RECORD(TunnelParams, Zoom, BreakupAmount, CenterStability, CameraX, CameraY, FocusDepth, BlurAmount,
               TextureMorph, TunnelCount, TunnelSpread, SpinSpeed, ScrollSpeed, SwirlAmount, HueShift, HueSpeed,
               Kaleidoscope, CenterDarkness, CenterRadius)
} // namespace Orvanti::Core::Effects::Params
