// One time-varying change of a clip: a ramp over a window of the clip, or an oscillator
// repeating inside it. Evaluation lives in Envelopes.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>


namespace Orvanti::Sequencing::Timeline {

struct EnvelopeData {
    std::string Param;                       // "opacity" or a params / modifier / mask key
    std::optional<std::string> ModifierId;   // none: the clip's own layer
    float From = 0.0f;
    float To = 1.0f;
    float StartT = 0.0f;
    float EndT = 1.0f;
    std::string Curve = "Linear";
    std::string TimeUnit = "Normalized";     // "Seconds", else fractions of the clip length
    std::optional<std::string> Anchor;       // "End", "Span", else from the clip start
    std::optional<float> PeriodSeconds;      // > 0: oscillates with this period
    std::optional<float> PhaseSeconds;
    std::optional<int32_t> RepeatEvery;      // >= 2: active one period out of n
    std::optional<std::string> RestMode;     // "Skip": untouched while resting
    std::optional<float> CurvePeak;          // bell peak, none = 0.5
};
ORVANTI_RECORD(EnvelopeData, Param, ModifierId, From, To, StartT, EndT, Curve, TimeUnit, Anchor, PeriodSeconds,
               PhaseSeconds, RepeatEvery, RestMode, CurvePeak)

} // namespace Orvanti::Sequencing::Timeline
