// Clip warm-up: every clip's source effect renders once at time 0, off screen, so its caches
// exist before the show. A clip that fails is skipped without a word; one summary line.
// An abandoned load (StopRequest) ends the round before its next clip.
#include <chrono>

#include "core/Numeric.h"
#include "core/StopRequest.h"
#include "core/frame/SequencerState.h"
#include "sequencing/timeline/TimelineSequencer.h"

namespace Orvanti::Sequencing::Timeline {

namespace {
constexpr float kWarmupStepSeconds = 1.0f / 60.0f;
}

void TimelineSequencer::WarmupClips(IClipRenderer& renderer, int width, int height,
                                    const std::function<void(float)>& progress) const {
    if (clips_.empty()) {
        if (progress) progress(1.0f);
        return;
    }
    // Shared by all clips; the target is deliberately not cleared between them.
    Rendering::FrameBuffer target(width, height);
    Rendering::FrameBuffer previous(width, height);
    const SequencerState state{};
    const auto started = std::chrono::steady_clock::now();

    const size_t n = clips_.size();
    size_t warmed = 0;
    for (size_t i = 0; i < n; ++i) {
        if (Core::StopRequest::Requested()) break; // the load is being abandoned
        const ParsedClip& clip = clips_[i];
        try {
            const Rendering::EffectContext context{.Time = 0.0f, .DeltaTime = kWarmupStepSeconds,
                                                   .PreviousFrame = &previous, .State = state, .Params = clip.Params,
                                                   .IsLayered = true, .ClipLocalSeconds = 0.0f};
            renderer.RenderClip(clip.Kind, context, target);
            ++warmed;
        } catch (...) {
            // A broken clip must never stop loading; the summary shows how many rendered.
        }
        if (progress) progress(static_cast<float>(i + 1) / static_cast<float>(n));
    }

    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    services_.Info("[warmup] " + std::to_string(warmed) + "/" + std::to_string(n) + " clips warmed in " +
                   Core::Num::FormatInt(Core::Num::ToInt64(Core::Num::RoundEven(ms))) + " ms (" +
                   std::to_string(width) + "x" + std::to_string(height) + ")");
}

} // namespace Orvanti::Sequencing::Timeline
