// Render-pipeline telemetry: this frame's ticks per stage, and smoothed milliseconds with
// a running peak per stage and per source-effect kind 0..34. The profiling report reads
// these; nothing here formats text.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

namespace Orvanti::Rendering {

enum class PipelineStage : int32_t {
    Clear = 0, Source = 1, Modifiers = 2, Composite = 3, PostFx = 4, WarpFeedback = 5, Copy = 6, Present = 7,
    Count = 8,
};

struct PipelineTimings {
    static constexpr int kStageCount = static_cast<int>(PipelineStage::Count);
    static constexpr int kTimedSourceKinds = 35; // SourceEffectKind 0..34; later kinds have no entry

    std::array<int64_t, kStageCount> StageTicks{};  // this frame, nanoseconds of the steady clock
    std::array<double, kStageCount> StageMs{};
    std::array<double, kStageCount> StagePeakMs{};
    std::array<double, kTimedSourceKinds> SourceMs{};
    std::array<double, kTimedSourceKinds> SourcePeakMs{};

    // The first sample is taken whole, then 0.9 old + 0.1 new; the peak follows the
    // smoothed value from the second sample on.
    static void Fold(double& average, double& peak, double sampleMs) {
        const bool first = average == 0.0;
        average = first ? sampleMs : 0.9 * average + 0.1 * sampleMs;
        if (!first && average > peak) peak = average;
    }

    static int64_t Now() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    static double TicksToMs(int64_t ticks) { return static_cast<double>(ticks) * 1e-6; }

    void AddTicks(PipelineStage stage, int64_t ticks) { StageTicks[static_cast<int>(stage)] += ticks; }
    void ClearTicks() { StageTicks.fill(0); }

    // Once per rendered frame: every stage's ticks into its average.
    void FoldStages() {
        for (int s = 0; s < kStageCount; ++s) Fold(StageMs[s], StagePeakMs[s], TicksToMs(StageTicks[s]));
    }
    void FoldSource(int kind, double ms) {
        if (kind >= 0 && kind < kTimedSourceKinds) Fold(SourceMs[kind], SourcePeakMs[kind], ms);
    }
    // Present is timed outside the frame render and folded on its own.
    void FoldPresent(double ms) {
        const int p = static_cast<int>(PipelineStage::Present);
        Fold(StageMs[p], StagePeakMs[p], ms);
    }
};

// Adds the time from construction to destruction to one stage.
class StageScope {
public:
    StageScope(PipelineTimings& timings, PipelineStage stage)
        : timings_(timings), stage_(stage), start_(PipelineTimings::Now()) {}
    ~StageScope() { timings_.AddTicks(stage_, PipelineTimings::Now() - start_); }
    StageScope(const StageScope&) = delete;
    StageScope& operator=(const StageScope&) = delete;

private:
    PipelineTimings& timings_;
    PipelineStage stage_;
    int64_t start_;
};

} // namespace Orvanti::Rendering
