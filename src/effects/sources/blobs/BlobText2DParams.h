// Parameters of the 2-D blob text. Values are stored as given; every clamp lives in
// BlobText2DSourceEffect. Text and FontName may be null (JSON null), which the effect
// treats like blank text and an unusable family name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

struct BlobText2DParams {
    std::optional<std::string> Text = std::string("BLOB");      // layout key
    std::optional<std::string> FontName = std::string("Arial"); // layout and font key
    bool Bold = true;                                           // layout and font key
    float FontSize = 0.28f;        // sampled text height, fraction of the target height
    float X = 0.5f;                // text centre, fraction of the width
    float Y = 0.5f;                // text centre, fraction of the height from the top
    int32_t SampleStep = 6;        // 1..32, raised while too many blobs; layout key
    float BlobRadius = 1.35f;      // sampling steps
    float Threshold = 0.5f;
    float EdgeSoftness = 0.2f;
    int32_t MaxBlobs = 900;        // 8..20000; layout key
    float WobbleAmount = 0.35f;    // sampling steps
    float WobbleSpeed = 2.2f;      // radians per second
    float PhaseSpread = 1.7f;      // applied at the next layout build
    float EdgeR = 0.9f;
    float EdgeG = 0.25f;
    float EdgeB = 0.55f;
    float CoreR = 1.0f;
    float CoreG = 0.95f;
    float CoreB = 0.8f;
    float RimBoost = 0.2f;
    float FlashResponse = 0.5f;
    bool Additive = false;
};
ORVANTI_RECORD(BlobText2DParams, Text, FontName, Bold, FontSize, X, Y, SampleStep, BlobRadius, Threshold,
               EdgeSoftness, MaxBlobs, WobbleAmount, WobbleSpeed, PhaseSpread, EdgeR, EdgeG, EdgeB, CoreR, CoreG,
               CoreB, RimBoost, FlashResponse, Additive)

} // namespace Orvanti::Core::Effects::Params
