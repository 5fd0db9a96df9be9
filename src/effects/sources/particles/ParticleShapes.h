// The eight particle footprints and the saturating soft plot they are drawn with. A shape
// only ever adds, so the drawing order of particles does not change the picture. Loops are
// clipped to the frame before they run, so a huge radius or streak returns at once; the
// pixels a shape would list outside the frame are skipped, never wrapped.
#pragma once

#include <cstdint>

#include "effects/sources/particles/ParticleParams.h"
#include "rendering/FrameBuffer.h"

namespace Orvanti::Effects::Sources::Particles {

struct ShapeInput {
    int64_t Px = 0, Py = 0;        // centre pixel (may lie far off the frame)
    float Radius = 0.0f;           // pixels
    float StreakLength = 0.0f;     // pixels
    float Angle = 0.0f;            // radians, for Star and Streak
    float GlowFalloff = 0.0f;
    uint32_t Color = 0xFF000000u;  // packed particle colour, alpha ignored
};

// Adds colour × weight (weight clamped to 0..1, NaN adds nothing) to one pixel, each
// channel capped at 255 and alpha forced to 255; pixels outside the frame are skipped.
void PlotSoft(Rendering::FrameBuffer& target, int64_t x, int64_t y, uint32_t color, float weight);

// Plots one particle footprint; any number outside the shape list draws a Cross.
void DrawShape(Rendering::FrameBuffer& target, Core::Effects::Params::ParticleShape shape, const ShapeInput& in);

} // namespace Orvanti::Effects::Sources::Particles
