// One clip entry of a timeline or scene file. An entry with `$include` stands for the
// clips of a scene file, one with `$forEach` for a row of copies of itself; the loader
// expands both. The Source… members have no key: the loader sets them, JSON never sees them.
#pragma once

#include "core/json/JsonTreeValue.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sequencing/timeline/ClipModifierData.h"
#include "sequencing/timeline/EnvelopeData.h"
#include "sequencing/timeline/ForEachData.h"

namespace Orvanti::Sequencing::Timeline {

struct ClipData {
    float StartTime = 0.0f;
    float EndTime = 0.0f;                 // on a $include entry: former name of Duration
    std::optional<float> Duration;        // $include entries only
    std::string Effect = "Particles";
    float Opacity = 1.0f;
    std::string BlendMode = "Over";
    bool UseGpu = false;
    std::optional<boost::json::value> Params;
    std::optional<std::vector<EnvelopeData>> Envelopes;
    std::optional<std::vector<ClipModifierData>> Modifiers;
    std::optional<boost::json::value> Mask;  // BlobMaskParams
    std::optional<std::string> RenderTarget;
    std::optional<float> RenderTargetUntil;
    std::optional<std::string> Id;        // root timeline only
    std::optional<std::string> Include;   // "$include"
    std::optional<ForEachData> ForEach;   // "$forEach"
    float Offset = 0.0f;
    bool Loop = false;
    // Not keyed members: the folder of the scene file the clip came from, and for messages
    // the file itself (as the loader names it) and the clip's index in its "clips".
    std::optional<std::string> SourceDirectory;
    std::optional<std::string> SourceFile;
    size_t SourceIndex = 0;
};
ORVANTI_RECORD(ClipData, StartTime, EndTime, Duration, Effect, Opacity, BlendMode, UseGpu, Params, Envelopes,
               Modifiers, Mask, RenderTarget, RenderTargetUntil, Id, Include, ForEach, Offset, Loop)

inline std::string_view OrvantiJsonName(const ClipData*, std::string_view member) {
    if (member == "Include") return "$include";
    if (member == "ForEach") return "$forEach";
    return {};
}

} // namespace Orvanti::Sequencing::Timeline
