// A modifier's strip mask: bands born on a clock's steps inside which the modifier acts.
// The strip geometry lives in StripMask; applying through it in the masked-modifier path.
#pragma once

#include <string>

#include "core/Record.h"

namespace Orvanti::Core::Effects::Params {

enum class StripOrientation : int32_t { Horizontal = 0, Vertical = 1, Both = 2 };
ORVANTI_ENUM(StripOrientation, Horizontal, Vertical, Both)
enum class StripTransition : int32_t { Fade = 0, Wipe = 1, Grow = 2 };
ORVANTI_ENUM(StripTransition, Fade, Wipe, Grow)
enum class StripOrder : int32_t { Random = 0, Forward = 1, Backward = 2, PingPong = 3 };
ORVANTI_ENUM(StripOrder, Random, Forward, Backward, PingPong)

struct StripMaskParams {
    std::string Id;
    StripOrientation Orientation = StripOrientation::Horizontal;
    int32_t Slots = 12;
    float Count = 3.0f;
    float LifetimeSteps = 2.0f;
    float PeriodSeconds = 0.4285714f;
    float PhaseSeconds = 0.0f;
    StripTransition Transition = StripTransition::Fade;
    float Attack = 0.25f;
    float Release = 0.35f;
    float Thickness = 0.85f;
    float Feather = 0.2f;
    StripOrder Order = StripOrder::Random;
    int32_t Seed = 1;
    float RegionX0 = 0.0f;
    float RegionY0 = 0.0f;
    float RegionX1 = 1.0f;
    float RegionY1 = 1.0f;
    int32_t RepeatEvery = 1;
    int32_t RepeatOffset = 0;
};
ORVANTI_RECORD(StripMaskParams, Id, Orientation, Slots, Count, LifetimeSteps, PeriodSeconds, PhaseSeconds,
               Transition, Attack, Release, Thickness, Feather, Order, Seed, RegionX0, RegionY0, RegionX1,
               RegionY1, RepeatEvery, RepeatOffset)

} // namespace Orvanti::Core::Effects::Params
