// The window title: base title, the show clock with a play-state icon when a timeline is
// installed, the frame rate, and optionally the stage breakdown. Also the base title rule.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/IDemoHost.h"

namespace Orvanti {

struct ShowClock {
    float Seconds = 0.0f;
    SoundtrackState State = SoundtrackState::Stopped;
};

// "Demo" when the title is empty or only white space.
std::string BaseTitleFrom(std::string_view title);

// Rewrites `out` (its capacity is kept across updates):
// base + [" | " + icon + " m:ss.t"] + " | FPS=" + fps + [" | " + breakdown].
void FormatWindowTitle(std::string& out, std::string_view baseTitle, const std::optional<ShowClock>& clock, float fps,
                       std::string_view stageBreakdown, char decimalSeparator);

// When the show ends: the shorter of timeline and soundtrack when both lengths are
// known (> 0), else the one that is; 0 or less means never.
float ShowEndSeconds(float timelineDuration, float soundtrackDuration);

} // namespace Orvanti
