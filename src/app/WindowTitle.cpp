/*
 * Builds the window title in place from a base title, an optional show clock, the frame rate and a
 * stage breakdown, and picks the moment a show ends from two lengths.
 */
#include "app/WindowTitle.h"

#include <cmath>
#include <cstdio>

#include "app/RegionalFormat.h"
#include "core/Numeric.h"

namespace Orvanti {

std::string BaseTitleFrom(std::string_view title) {
    // Any character other than these six white-space characters keeps the title exactly as given.
    for (char c : title)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\v' && c != '\f') return std::string(title);
    return "Demo";
}

void FormatWindowTitle(std::string& out, std::string_view baseTitle, const std::optional<ShowClock>& clock, float fps,
                       std::string_view stageBreakdown, char sep) {
    out.assign(baseTitle);
    if (clock) {
        const float t = clock->Seconds;
        const int s = Core::Num::ToInt(t);
        const int tenths = Core::Num::ToInt((t - std::floor(t)) * 10.0f);
        const char* icon = clock->State == SoundtrackState::Playing  ? "\u25B6"
                           : clock->State == SoundtrackState::Paused ? "\u23F8"
                                                                      : "\u23F9";
        char buf[48];
        // Minutes are not wrapped into hours and seconds always take two digits, so 75 s prints as
        // " 1:15." followed by the tenths digit.
        std::snprintf(buf, sizeof buf, " %d:%02d.%d", s / 60, s % 60, tenths);
        out += " | ";
        out += icon;
        out += buf;
    }
    out += " | FPS=";
    out += FormatFixed(fps, 1, sep);
    if (!stageBreakdown.empty()) {
        out += " | ";
        out += stageBreakdown;
    }
}

float ShowEndSeconds(float timelineDuration, float soundtrackDuration) {
    // With both lengths known, the shorter wins: 120 and 118 give 118. Otherwise fmax picks the
    // known length, because an unknown one is 0 or less.
    if (timelineDuration > 0.0f && soundtrackDuration > 0.0f) return std::fmin(timelineDuration, soundtrackDuration);
    return std::fmax(timelineDuration, soundtrackDuration);
}

} // namespace Orvanti
