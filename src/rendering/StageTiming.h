// Frame-time telemetry: the pipeline stages that are timed and one smoothed
// average with its peak per stage or per source effect kind. Only the numbers and
// their smoothing rule live here; who measures what is the render pipeline's business.
#pragma once

#include <cstdint>

#include "core/Record.h"

namespace Orvanti::Rendering {

enum class PipelineStage : int32_t {
    Clear = 0, Source = 1, Modifiers = 2, Composite = 3, PostFx = 4, WarpFeedback = 5, Copy = 6,
    Present = 7, Count = 8,
};
ORVANTI_ENUM(PipelineStage, Clear, Source, Modifiers, Composite, PostFx, WarpFeedback, Copy, Present, Count)

inline constexpr int kPipelineStageCount = static_cast<int>(PipelineStage::Count);
// Per-effect times exist for SourceEffectKind 0..34; later kinds are timed only as a stage.
inline constexpr int kTimedSourceKinds = 35;

struct StageTiming {
    double Ms = 0.0;     // smoothed milliseconds; 0 means no sample yet
    double PeakMs = 0.0; // largest smoothed value, tracked from the second sample on

    // The first sample is taken whole so a fresh counter does not crawl up from 0.
    void AddSample(double sampleMs) {
        if (Ms == 0.0) {
            Ms = sampleMs;
            return;
        }
        Ms = 0.9 * Ms + 0.1 * sampleMs;
        if (Ms > PeakMs) PeakMs = Ms;
    }
};

} // namespace Orvanti::Rendering
