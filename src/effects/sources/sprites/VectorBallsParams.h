// Parameters of the vector balls: the shell they orbit on, ball size, palette, glow,
// highlight and the flash burst. Values are stored as given; clamps live in the effect.
#pragma once

#include <cstdint>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

struct VectorBallsParams {
    int32_t BallCount = 14;          // clamped to 1..64
    float OrbitRadius = 0.32f;       // shell radius across the screen, frame heights at depth 1
    float OrbitSpeed = 0.6f;
    float OrbitTilt = 0.4f;          // radians added to every latitude
    float DepthRange = 1.2f;         // shell extent in depth
    float BallSize = 0.1f;           // radius at depth 1, frame heights
    int32_t ColorPalette = 0;        // 0..4, other values act as 0
    bool GlowEnabled = true;
    float GlowRadius = 2.0f;         // multiple of the ball radius
    float GlowIntensity = 0.35f;
    float HighlightX = -0.35f;       // ball radii, right positive
    float HighlightY = -0.35f;       // ball radii, down positive
    float HighlightSize = 0.3f;      // ball radii; ≤ 0.001 draws flat discs
    float TrailBlend = 0.0f;         // carried by scenes, not read by the effect
    float FlashSizeBurst = 0.4f;     // added to BallSize per unit of flash
};
ORVANTI_RECORD(VectorBallsParams, BallCount, OrbitRadius, OrbitSpeed, OrbitTilt, DepthRange, BallSize, ColorPalette,
               GlowEnabled, GlowRadius, GlowIntensity, HighlightX, HighlightY, HighlightSize, TrailBlend, FlashSizeBurst)

} // namespace Orvanti::Core::Effects::Params
