// Settings of the kaleidoscope modifier: wedge count, centre, pattern angle and its
// turning speed, zoom and the angle jump per unit of flash.
#pragma once

#include <cstdint>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

struct KaleidoscopeParams {
    int32_t Sectors = 6;          // 1 or less: one mirror axis
    float CenterX = 0.5f;         // fraction of the width
    float CenterY = 0.5f;         // fraction of the height
    float Rotation = 0.0f;        // radians
    float RotationSpeed = 0.08f;  // radians per second
    float Scale = 1.0f;           // above 1 magnifies
    float FlashRotBurst = 0.3f;   // radians per unit of flash
};
ORVANTI_RECORD(KaleidoscopeParams, Sectors, CenterX, CenterY, Rotation, RotationSpeed, Scale, FlashRotBurst)

} // namespace Orvanti::Core::Effects::Params
