// One timed pulse of the timeline file (flash, bloom, vignette, ripple).
#pragma once

#include <optional>
#include <string>


namespace Orvanti::Sequencing::Timeline {

struct EventData {
    float Time = 0.0f;
    std::string Type;                  // "Flash", "Bloom", "Vignette", "Ripple" (any case)
    std::optional<float> Value;        // peak, none = 1
    std::optional<std::string> Target; // flash only: "global", "layer:N", "modifier:id"
    std::optional<float> Decay;        // seconds to fall to 0, none = 0.35
};
ORVANTI_RECORD(EventData, Time, Type, Value, Target, Decay)

} // namespace Orvanti::Sequencing::Timeline
