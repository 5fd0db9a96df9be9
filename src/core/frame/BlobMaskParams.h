// A layer's blob mask: soft wandering 2-D metaballs the layer shows through.
// The geometry and compositing live with the render pipeline's mask code.
#pragma once

#include <string>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {
struct BlobMaskParams {
    std::string Id;                 // envelope address; empty = never addressed
    float BlobCount = 5.0f;
    float BaseRadius = 0.22f;
    float RadiusVariation = 0.4f;
    float Speed = 0.1f;
    float SpeedVariation = 0.5f;
    float Bounds = 1.0f;
    int32_t Seed = 1;
    float Threshold = 0.2f;
    float EdgeSoftness = 0.06f;
    float Opacity = 1.0f;
    float OutlineWidth = 0.0f;
    float OutlineR = 1.0f;
    float OutlineG = 1.0f;
    float OutlineB = 1.0f;
    float OutlineSoftness = 1.0f;
    bool OutlineAdditive = false;
};
ORVANTI_RECORD(BlobMaskParams, Id, BlobCount, BaseRadius, RadiusVariation, Speed, SpeedVariation, Bounds, Seed,
               Threshold, EdgeSoftness, Opacity, OutlineWidth, OutlineR, OutlineG, OutlineB, OutlineSoftness,
               OutlineAdditive)
} // namespace Orvanti::Core::Effects::Params
