// The `$forEach` object of a clip entry: one copy of the entry per comma-separated value,
// placed around a centre by the shared hash. Expansion is the loader's job.
#pragma once

#include <cstdint>
#include <string>


namespace Orvanti::Sequencing::Timeline {

struct ForEachData {
    std::string Param = "text";  // params key receiving each value; blank counts as "text"
    std::string Values;          // comma-separated, trimmed, empties dropped
    float EverySeconds = 1.0f;   // copy i is shifted by i × EverySeconds
    float CenterX = 0.5f;
    float CenterY = 0.5f;
    float JitterX = 0.0f;
    float JitterY = 0.0f;
    int32_t Seed = 0;
};
ORVANTI_RECORD(ForEachData, Param, Values, EverySeconds, CenterX, CenterY, JitterX, JitterY, Seed)

} // namespace Orvanti::Sequencing::Timeline
