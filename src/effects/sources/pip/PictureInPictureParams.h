// Parameters of the picture-in-picture window: place, size, roll-in/out, border, edge
// wobble and the render target it shows. Values are stored as given; clamps live in the effect.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

enum class PipDirection : int32_t { Left = 0, Right = 1, Top = 2, Bottom = 3 };
ORVANTI_ENUM(PipDirection, Left, Right, Top, Bottom)

enum class PipRotation : int32_t { Clockwise = 0, CounterClockwise = 1 };
ORVANTI_ENUM(PipRotation, Clockwise, CounterClockwise)

struct PictureInPictureParams {
    float X = 0.65f;                 // left edge of the settled window, frame widths
    float Y = 0.05f;                 // top edge, frame heights
    float Width = 0.3f;              // frame widths; at least 4 pixels
    float Height = 0.3f;             // frame heights; at least 4 pixels
    PipDirection Direction = PipDirection::Right;
    float RollInDuration = 1.2f;     // seconds
    float FadeOutDuration = 0.6f;    // seconds
    float ContentFadeInStart = 0.7f; // progress below which only the border shows
    float RollRevolutions = 0.25f;   // turns at progress 0
    PipRotation Rotation = PipRotation::Clockwise;
    bool RollOnEntry = true;
    bool RollOnExit = true;
    float BorderWidth = 2.0f;        // pixels, truncated, at least 1
    float BorderR = 1.0f;
    float BorderG = 1.0f;
    float BorderB = 1.0f;
    float WobbleAmplitude = 3.0f;    // pixels at progress 0
    float WobbleFrequency = 12.0f;   // sine periods along an edge
    float WobbleSpeed = 4.0f;        // radians per second
    std::optional<std::string> SourceTarget = std::string("pip"); // absent counts as "pip"
    bool AutoShowOnSource = false;
    bool AlwaysShow = false;
};
ORVANTI_RECORD(PictureInPictureParams, X, Y, Width, Height, Direction, RollInDuration, FadeOutDuration,
               ContentFadeInStart, RollRevolutions, Rotation, RollOnEntry, RollOnExit, BorderWidth, BorderR, BorderG,
               BorderB, WobbleAmplitude, WobbleFrequency, WobbleSpeed, SourceTarget, AutoShowOnSource, AlwaysShow)

} // namespace Orvanti::Core::Effects::Params
