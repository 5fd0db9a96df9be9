// Parameters of the wandering 2-D blob field. Values are stored as given; every clamp
// lives in BlobFieldSourceEffect (or in the field motion it drives).
#pragma once

#include <cstdint>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

struct BlobFieldParams {
    int32_t BlobCount = 12;         // 1..256
    float BaseRadius = 0.2f;        // frame heights
    float RadiusVariation = 0.4f;   // 0..1
    float Speed = 0.12f;            // frame heights per second
    float SpeedVariation = 0.5f;    // 0..1
    float Bounds = 1.0f;            // centred bounce box, fraction of the frame; at least 0.05
    int32_t Seed = 1;
    float Threshold = 0.2f;         // field level of the surface
    float OutlineWidth = 1.6f;      // pixels; 0 or less draws filled shapes
    float OutlineSoftness = 1.0f;   // pixels
    float FillAmount = 0.0f;        // inside fill opacity in outline mode
    float ColorR = 0.85f;
    float ColorG = 0.95f;
    float ColorB = 1.0f;
    float FillR = 0.1f;
    float FillG = 0.2f;
    float FillB = 0.35f;
    float FlashResponse = 0.5f;     // added to the outline/shape colour times the flash level
    bool Additive = false;
};
ORVANTI_RECORD(BlobFieldParams, BlobCount, BaseRadius, RadiusVariation, Speed, SpeedVariation, Bounds, Seed,
               Threshold, OutlineWidth, OutlineSoftness, FillAmount, ColorR, ColorG, ColorB, FillR, FillG, FillB,
               FlashResponse, Additive)

} // namespace Orvanti::Core::Effects::Params
