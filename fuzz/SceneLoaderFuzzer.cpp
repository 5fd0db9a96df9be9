// Fuzzes loading a scene (includes, $forEach, params, envelopes, masks, modifiers,
// switchers) and frame evaluation at a few times, NaN and ±∞ among them, without rendering:
// SceneFuzzer renders every input, which leaves it a few thousand inputs in ten minutes.
// Files as in FuzzSceneFiles.h.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>
#include <vector>

#include "FuzzSceneFiles.h"
#include "app/ServiceWiring.h"
#include "sequencing/timeline/TimelineSequencer.h"

namespace {

using Orvanti::Sequencing::Timeline::TimelineSequencer;

// Clip edges are where evaluation changes course; the first few clips' edges are enough
// to reach every branch without making a long scene's input slow.
constexpr size_t kClipsWithEdgeTimes = 8;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Orvanti::WireServices();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> files = FuzzSceneFiles::Split({reinterpret_cast<const char*>(data), size});
    TimelineSequencer sequencer(FuzzSceneFiles::Services(files));
    try {
        sequencer.Load(FuzzSceneFiles::kRootPath);
    } catch (const std::exception&) {
        return 0; // refusing a broken scene with an exception is the expected answer
    }
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float duration = sequencer.Duration();
    const float offset = sequencer.Data() ? sequencer.Data()->TimeOffset : 0.0f;
    std::vector<float> times = {0.0f,  offset, 0.5f * duration, duration - 0.01f, duration, -1.0f,
                                std::numeric_limits<float>::quiet_NaN(), kInf, -kInf};
    const auto& clips = sequencer.Clips();
    for (size_t i = 0; i < std::min(clips.size(), kClipsWithEdgeTimes); ++i) {
        times.push_back(clips[i].Clip.StartTime);
        times.push_back(0.5f * (clips[i].Clip.StartTime + clips[i].Clip.EndTime));
        times.push_back(clips[i].Clip.EndTime);
    }
    for (const float t : times) {
        const Orvanti::Core::FrameState frame = sequencer.BuildFrameState(t);
        (void)frame;
    }
    return 0;
}
