// Render-pipeline telemetry: this frame's ticks per stage and per source-effect kind, and
// smoothed milliseconds with a running peak per stage and per source-effect kind 0..34.
// The profiling report reads the smoothed values, the offline demo benchmark this frame's
// ticks; nothing here formats text.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

#include "core/frame/SourceEffectKind.h"
#include "rendering/StageTiming.h"

namespace Orvanti::Rendering {

struct PipelineTimings {
    static constexpr int kStageCount = kPipelineStageCount;
    static constexpr int kTimedSourceKinds = Rendering::kTimedSourceKinds;

    std::array<int64_t, kStageCount> StageTicks{};  // this frame, nanoseconds of the steady clock
    std::array<int64_t, kSourceEffectKindCount> SourceTicks{}; // this frame, every kind, all its layers
    std::array<StageTiming, kStageCount> Stages{};
    std::array<StageTiming, kTimedSourceKinds> Sources{};

    static int64_t Now() {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    static double TicksToMs(int64_t ticks) { return static_cast<double>(ticks) * 1e-6; }

    void AddTicks(PipelineStage stage, int64_t ticks) { StageTicks[static_cast<int>(stage)] += ticks; }
    void ClearTicks() {
        StageTicks.fill(0);
        SourceTicks.fill(0);
    }

    // Once per rendered frame: every stage's ticks into its average.
    void FoldStages() {
        for (int s = 0; s < kStageCount; ++s) Stages[s].AddSample(TicksToMs(StageTicks[s]));
    }
    void AddSourceTicks(int kind, int64_t ticks) {
        if (kind >= 0 && kind < static_cast<int>(kSourceEffectKindCount)) SourceTicks[kind] += ticks;
    }
    void FoldSource(int kind, double ms) {
        if (kind >= 0 && kind < kTimedSourceKinds) Sources[kind].AddSample(ms);
    }
    // Present is timed outside the frame render and folded on its own.
    void FoldPresent(double ms) {
        Stages[static_cast<int>(PipelineStage::Present)].AddSample(ms);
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
