// A timeline played offline the way the player plays it, for the benches that time whole
// frames: loaded through the asset lookup, warmed through its own pipeline as the load task
// warms it, then one frame state built and rendered per call on all worker threads, timed
// from evaluation to the finished frame. No GL context, so GPU layers are not drawn; the
// adaptive quality stays at full (the player lowers it only above 100 ms a frame). It
// measures and ranks; printing is the bench's own.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/PipelineClipRenderer.h"
#include "app/ServiceWiring.h"
#include "core/frame/SequencerState.h"
#include "core/frame/SourceEffectKind.h"
#include "pipeline/RenderPipeline.h"
#include "rendering/StageTiming.h"
#include "sequencing/timeline/TimelineSequencer.h"

namespace Orvanti::Bench {

inline constexpr int kShowWidth = 1280, kShowHeight = 720;
inline constexpr float kShowStep = 1.0f / 60.0f;

// One sequencer and one pipeline, like the player's: effect caches warm once and keep
// their state from frame to frame.
struct OfflineShow {
    Sequencing::Timeline::TimelineSequencer Sequencer;
    Rendering::RenderPipeline Pipeline{kShowWidth, kShowHeight};
    Sequencing::SequencerState State;

    static Sequencing::Timeline::TimelineServices Services() {
        Sequencing::Timeline::TimelineServices s = AssetTimelineServices();
        s.Info = [](const std::string&) {}; // the "[warmup]" summary
        return s;
    }
    // `path` as the player takes it: rooted, or relative to the assets folder. Throws what
    // the loader throws.
    explicit OfflineShow(const std::string& path) : Sequencer(Services()) {
        WireServices();
        Sequencer.Load(path);
        PipelineClipRenderer renderer(Pipeline);
        Sequencer.WarmupClips(renderer, kShowWidth, kShowHeight);
    }

    // The frame at `t` as the host renders it; returns its milliseconds.
    double RenderFrame(float t) {
        const auto start = std::chrono::steady_clock::now();
        Pipeline.ClearRenderTargetAssignments();
        const Core::FrameState frame = Sequencer.BuildFrameState(t);
        Pipeline.RenderFrame(frame, kShowStep, State);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
};

// p in 0..1; the nearest rank, so the figure is a frame that was measured.
inline double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t i = static_cast<size_t>(std::lround(p * static_cast<double>(values.size() - 1)));
    return values[i];
}

// Frame times of a stretch of frames with the pipeline's split of them.
struct FrameStats {
    std::vector<double> FrameMs;
    std::array<double, Rendering::kPipelineStageCount> StageMs{};   // summed over the frames
    std::array<double, kSourceEffectKindCount> SourceMs{};          // summed over the frames
    std::array<int, kSourceEffectKindCount> SourceFrames{};         // frames in which the kind was drawn

    // After each timed frame: its milliseconds and the ticks the pipeline kept of it.
    void Add(double ms, const Rendering::PipelineTimings& timings) {
        FrameMs.push_back(ms);
        for (int k = 0; k < Rendering::kPipelineStageCount; ++k)
            StageMs[k] += Rendering::PipelineTimings::TicksToMs(timings.StageTicks[k]);
        for (size_t k = 0; k < kSourceEffectKindCount; ++k) {
            if (timings.SourceTicks[k] == 0) continue;
            SourceMs[k] += Rendering::PipelineTimings::TicksToMs(timings.SourceTicks[k]);
            ++SourceFrames[k];
        }
    }
    double StageMsPerFrame(Rendering::PipelineStage stage) const {
        return FrameMs.empty() ? 0.0 : StageMs[static_cast<int>(stage)] / static_cast<double>(FrameMs.size());
    }
    double Median() const { return Percentile(FrameMs, 0.5); }
    double P95() const { return Percentile(FrameMs, 0.95); }
    double Worst() const { return FrameMs.empty() ? 0.0 : *std::max_element(FrameMs.begin(), FrameMs.end()); }

    // The `count` source effects that cost most: "Kind 12.3 (14.0 in 88%)", ms a frame over
    // all frames, then ms a frame while drawn and the share of frames that drew it.
    std::string CostliestSources(size_t count) const {
        const double n = static_cast<double>(FrameMs.size());
        std::vector<std::pair<double, size_t>> ranked;
        for (size_t k = 0; k < kSourceEffectKindCount; ++k)
            if (SourceMs[k] > 0.0) ranked.emplace_back(SourceMs[k] / n, k);
        std::sort(ranked.rbegin(), ranked.rend());
        std::string text;
        for (size_t r = 0; r < ranked.size() && r < count; ++r) {
            const size_t k = ranked[r].second;
            char item[96];
            std::snprintf(item, sizeof item, "%s%s %.1f (%.1f in %.0f%%)", r ? ", " : "",
                          Core::Records::EnumName(static_cast<SourceEffectKind>(k)).c_str(), ranked[r].first,
                          SourceMs[k] / SourceFrames[k], 100.0 * SourceFrames[k] / n);
            text += item;
        }
        return text;
    }
};

} // namespace Orvanti::Bench
