// Parameters of the 3-D blob text. Values are stored as given; every limit is applied by
// BlobTextSourceEffect. Text, FontName, Bold, FontSize (three decimals), SampleStep and
// MaxBalls form the ball key; every other member acts frame by frame without a rebuild.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

struct BlobTextParams {
    std::optional<std::string> Text = std::string("BLOB");
    std::optional<std::string> FontName = std::string("Arial");
    bool Bold = true;
    float FontSize = 0.62f;          // fraction of the 192-pixel raster height
    int32_t SampleStep = 4;          // 1..32, raised until the balls fit MaxBalls
    int32_t MaxBalls = 512;          // 8..2343
    float BallRadius = 1.7f;         // sampling steps
    float BlobThreshold = 0.35f;     // iso level handed to the mesher
    int32_t GridResolution = 52;     // cells along the box's longest side, 8..96
    float Depth = 0.5f;              // slab thickness in ball radii
    float VibrateAmount = 0.22f;     // ball radii
    float VibrateSpeed = 3.0f;       // radians per second
    float FlowAmount = 0.35f;        // ball radii
    float FlowSpeed = 0.5f;          // radians per second
    float BobAmount = 0.03f;         // fraction of FigureScale
    float BobSpeed = 1.2f;
    float SwaySpeed = 0.7f;
    float RotateAmpX = 0.0f;         // degrees
    float RotateAmpY = 10.0f;
    float RotateAmpZ = 5.0f;
    float ColorR = 0.45f;
    float ColorG = 0.85f;
    float ColorB = 1.0f;
    float BgR = 0.02f;
    float BgG = 0.02f;
    float BgB = 0.06f;
    float GlowStrength = 0.8f;
    int32_t GlowRadius = 6;          // pixels
    float GlowThreshold = 0.35f;     // fraction of 255, clamped to 0..1
    float AmbientStrength = 0.2f;    // capped at 1.2
    float DiffuseStrength = 0.85f;
    float SpecularStrength = 0.6f;
    float Glossiness = 28.0f;        // at least 1
    float EnvMapStrength = 0.35f;
    float LightX = 0.4f;             // towards the light; the rasteriser normalises
    float LightY = 0.8f;
    float LightZ = -0.6f;
    float FigureScale = 5.0f;        // world units between the outermost ball centres
    float CamDistance = 5.0f;        // at least 0.5
    float FovDegrees = 55.0f;
};
ORVANTI_RECORD(BlobTextParams, Text, FontName, Bold, FontSize, SampleStep, MaxBalls, BallRadius, BlobThreshold,
               GridResolution, Depth, VibrateAmount, VibrateSpeed, FlowAmount, FlowSpeed, BobAmount, BobSpeed,
               SwaySpeed, RotateAmpX, RotateAmpY, RotateAmpZ, ColorR, ColorG, ColorB, BgR, BgG, BgB, GlowStrength,
               GlowRadius, GlowThreshold, AmbientStrength, DiffuseStrength, SpecularStrength, Glossiness,
               EnvMapStrength, LightX, LightY, LightZ, FigureScale, CamDistance, FovDegrees)

} // namespace Orvanti::Core::Effects::Params
