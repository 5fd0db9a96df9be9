// One clip switcher of the timeline file: steps through a pattern of clip ids, with
// cross-fades, per-step render targets and an end behaviour. Evaluation is in Switchers.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>


namespace Orvanti::Sequencing::Timeline {

struct SwitcherData {
    float StartTime = 0.0f;
    float EndTime = 0.0f;
    std::vector<std::string> Clips;                      // clip ids, any case
    float PeriodSeconds = 1.0f;                          // 1e-4 or less counts as 1
    std::vector<int32_t> Pattern{0};                     // index into Clips per step
    float TransitionDuration = 0.0f;
    std::string TransitionCurve = "Linear";
    std::optional<std::vector<std::optional<std::string>>> Targets; // per pattern slot
    std::optional<std::vector<std::string>> AlwaysActive;
    bool KeepLastFullscreenAsBackground = false;
    bool EndClipsAtEndTime = false;
    std::optional<std::string> KeepClipAtEnd;
    float EndTransitionDuration = 0.0f;
};
ORVANTI_RECORD(SwitcherData, StartTime, EndTime, Clips, PeriodSeconds, Pattern, TransitionDuration, TransitionCurve,
               Targets, AlwaysActive, KeepLastFullscreenAsBackground, EndClipsAtEndTime, KeepClipAtEnd,
               EndTransitionDuration)

} // namespace Orvanti::Sequencing::Timeline
