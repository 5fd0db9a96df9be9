// Fuzzes the whole path of a scene file: loading (includes, $forEach, params, envelopes,
// masks, modifiers), the warm-up render of every clip, and frame evaluation plus a render
// at a few times of the show. Files as in FuzzSceneFiles.h; nothing is read from disk but
// fonts and the embedded assets. SceneLoaderFuzzer runs the loading alone, far faster.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "FuzzSceneFiles.h"
#include "app/PipelineClipRenderer.h"
#include "app/ServiceWiring.h"
#include "pipeline/RenderPipeline.h"
#include "sequencing/timeline/TimelineSequencer.h"

namespace {

using Orvanti::Sequencing::Timeline::TimelineSequencer;

constexpr int kWidth = 32;
constexpr int kHeight = 18;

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
    Orvanti::Rendering::RenderPipeline pipeline(kWidth, kHeight);
    try {
        Orvanti::PipelineClipRenderer renderer(pipeline);
        sequencer.WarmupClips(renderer, kWidth, kHeight);
    } catch (const std::exception&) {
        return 0;
    }
    const float duration = sequencer.Duration();
    const float times[] = {0.0f, 0.37f * duration, 0.5f * duration, duration - 0.01f, duration, 1.5f};
    for (const float t : times) {
        if (!std::isfinite(t)) continue;
        const Orvanti::Core::FrameState frame = sequencer.BuildFrameState(t);
        pipeline.ClearRenderTargetAssignments();
        pipeline.RenderFrame(frame, 1.0f / 60.0f, Orvanti::Rendering::RenderPipeline::DefaultState);
    }
    pipeline.Dispose();
    return 0;
}
