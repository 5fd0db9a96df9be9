// Settings of the feedback modifier: how much of the zoomed, rotated, drifting history
// is mixed back into the picture. Without this record the modifier reads the same values
// from the sequencer state.
#pragma once

#include "core/Record.h"
#include "effects/modifiers/FeedbackBoundaryMode.h"

namespace Orvanti::Core::Effects::Params {

struct FeedbackParams {
    float Amount = 0.35f;        // history share; flash adds 0.15 per unit
    float Scale = 0.97f;         // base zoom, breathing ±0.04
    bool IsolateFeedback = false; // history kept per modifier id
    float CenterX = 0.5f;        // zoom and rotation centre, fractions of the picture
    float CenterY = 0.5f;
    float DriftX = 0.0f;         // width/320 pixels per second, positive to the right
    float DriftY = 0.0f;         // height/200 pixels per second, positive downward
    float Rotation = 0.0f;       // degrees per second
    float ScaleX = 1.0f;
    float ScaleY = 1.0f;
    float Wiggle = 1.0f;         // amplitude of the oscillating offset
    FeedbackBoundaryMode BoundaryMode = FeedbackBoundaryMode::Clamp;
};
ORVANTI_RECORD(FeedbackParams, Amount, Scale, IsolateFeedback, CenterX, CenterY, DriftX, DriftY, Rotation, ScaleX,
               ScaleY, Wiggle, BoundaryMode)

} // namespace Orvanti::Core::Effects::Params
