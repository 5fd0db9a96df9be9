// Root of the timeline file and of every scene file (of a scene only `clips` is used).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sequencing/timeline/ClipData.h"
#include "sequencing/timeline/EventData.h"
#include "sequencing/timeline/SwitcherData.h"

namespace Orvanti::Sequencing::Timeline {

struct TimelineData {
    std::optional<std::string> Audio;  // relative to the timeline's folder unless rooted
    float TimeOffset = 0.0f;           // where clock and soundtrack start
    std::vector<ClipData> Clips;
    std::vector<EventData> Events;
    std::vector<SwitcherData> Switchers;
};
ORVANTI_RECORD(TimelineData, Audio, TimeOffset, Clips, Events, Switchers)

} // namespace Orvanti::Sequencing::Timeline
