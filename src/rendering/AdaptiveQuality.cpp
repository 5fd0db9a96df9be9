/*
 * Update must be fed each frame's time; the two quality getters read Level alone, so they change
 * only after Update.
 */
#include "rendering/AdaptiveQuality.h"

#include "core/Numeric.h"

namespace Orvanti::Rendering {

namespace {
constexpr float kFallRate = 0.34f;
constexpr float kRiseRate = 0.08f;
constexpr float kSmoothing = 0.2f;
} // namespace

void AdaptiveQuality::Update(float frameMs) {
    using namespace Core;
    if (!Enabled) {
        Level = 1.0f;
        SmoothedMs = frameMs;
        return;
    }
    // Exponential moving average with factor 0.2; the first sample is taken as it is.
    SmoothedMs = SmoothedMs > 0.0f ? SmoothedMs + (frameMs - SmoothedMs) * kSmoothing : frameMs;
    // Example with the defaults 100 and 150: smoothed 125 ms gives t 0.5 and target 0.5. The Max
    // keeps the divisor at least 1 when FloorMs is not above DegradeMs.
    const float t = Num::Clamp((SmoothedMs - DegradeMs) / Num::Max(1.0f, FloorMs - DegradeMs), 0.0f, 1.0f);
    const float target = 1.0f - t;
    // Each update closes 34 % of the gap when dropping and 8 % when climbing.
    const float rate = Level > target ? kFallRate : kRiseRate;
    Level += (target - Level) * rate;
    Level = Num::Clamp(Level, 0.0f, 1.0f);
}

float AdaptiveQuality::RaymarchQuality() const {
    // Example: Level 0.75 with floor 0.5 gives 0.75; any Level below 0.5 stays at the floor.
    return Level >= 0.5f ? RaymarchFloor + (Level - 0.5f) * 2.0f * (1.0f - RaymarchFloor) : RaymarchFloor;
}

float AdaptiveQuality::ResolutionScale() const {
    // Example: Level 0.25 with floor 0.6 gives 0.8; Level 0 gives the floor itself.
    return Level >= 0.5f ? 1.0f : ResolutionFloor + Level * 2.0f * (1.0f - ResolutionFloor);
}

} // namespace Orvanti::Rendering
