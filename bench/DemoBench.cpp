// The embedded show rendered offline at 1280×720, one frame every 1/60 s over a span of
// each music section: frame time (evaluation + CPU render) as median, 95th percentile
// and worst, the stage split, and the source effects that cost most while on screen.
// GPU layers are not drawn here (no GL context); the frame copy is the usual reference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "platform/AssetLoader.h"
#include "app/PipelineClipRenderer.h"
#include "app/ServiceWiring.h"
#include "core/frame/SourceEffectKind.h"
#include "pipeline/RenderPipeline.h"
#include "rendering/StageTiming.h"
#include "core/frame/SequencerState.h"
#include "sequencing/timeline/TimelineSequencer.h"

using namespace Orvanti;
using Rendering::PipelineStage;

namespace {

constexpr int kW = 1280, kH = 720;
constexpr float kStep = 1.0f / 60.0f;
constexpr float kBar = 12.0f / 7.0f;    // 140 BPM
constexpr float kSpanSeconds = 6.0f;    // a few seconds per section keeps the run short
constexpr float kLeadInSeconds = 0.5f;  // untimed frames first, so feedback has a past

struct Span {
    const char* Name;
    float Start; // timeline seconds; the span runs kSpanSeconds from here
};
// Chosen where each section is busiest (most layers or its heaviest shots).
constexpr std::array<Span, 8> kSpans{{
    {"intro (blob-masked mountains over glow and lines)", 6.0f},
    {"build 1 (tunnel folding into wedges, strip glitch)", 20 * kBar},
    {"drop 1 (vortex, then tunnel shot)", 24 * kBar + 0.4f},
    {"breakdown (voxel flight, leaf, lines)", 46 * kBar},
    {"build 2 (tunnel into tex, rotozoom, strip glitch)", 52 * kBar},
    {"drop 2 (fire, vortex, tunnel, bump shots)", 56 * kBar},
    {"drop 2 after the crash (tex switcher, rotozoom)", 72 * kBar},
    {"outro (rotozoom fading, glow, lines, title card)", 85 * kBar},
}};

// One sequencer and one pipeline for the whole run, like the player's: effect caches warm
// once, and sections follow each other in show order.
struct Show {
    Sequencing::Timeline::TimelineSequencer Sequencer;
    Rendering::RenderPipeline Pipeline{kW, kH};

    static Sequencing::Timeline::TimelineServices Services() {
        Sequencing::Timeline::TimelineServices s = AssetTimelineServices();
        s.Info = [](const std::string&) {};
        return s;
    }
    Show() : Sequencer(Services()) {
        WireServices();
        Sequencer.Load((std::filesystem::path(Core::AssetLoader::GetAssetsRootDir()) / "demo.json").string());
        PipelineClipRenderer renderer(Pipeline);
        Sequencer.WarmupClips(renderer, kW, kH);
    }
    static Show& Get() {
        static Show show;
        return show;
    }
};

double Percentile(std::vector<double> sorted, double p) {
    std::sort(sorted.begin(), sorted.end());
    const size_t i = static_cast<size_t>(std::lround(p * static_cast<double>(sorted.size() - 1)));
    return sorted[i];
}

void BM_FrameCopy(benchmark::State& state) { Bench::RunFrameCopy(state, Rendering::FrameBuffer(kW, kH)); }
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DemoSection(benchmark::State& state) {
    Show& show = Show::Get();
    const Span& span = kSpans[static_cast<size_t>(state.range(0))];
    const Sequencing::SequencerState sequencerState;
    const int frames = static_cast<int>(std::lround(kSpanSeconds / kStep));

    std::vector<double> frameMs;
    std::array<double, Rendering::kPipelineStageCount> stageMs{};
    // Per source kind: summed smoothed cost and the frames it was on screen.
    std::map<SourceEffectKind, std::pair<double, int>> sources;

    auto render = [&](float t) {
        auto& p = show.Pipeline;
        p.ClearRenderTargetAssignments();
        const Core::FrameState frame = show.Sequencer.BuildFrameState(t);
        p.RenderFrame(frame, kStep, sequencerState);
        return frame;
    };
    for (auto _ : state) {
        for (float t = span.Start - kLeadInSeconds; t < span.Start; t += kStep) render(t);
        frameMs.clear();
        double total = 0.0;
        for (int i = 0; i < frames; ++i) {
            const float t = span.Start + static_cast<float>(i) * kStep;
            const auto start = std::chrono::steady_clock::now();
            const Core::FrameState frame = render(t);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            frameMs.push_back(ms);
            total += ms;
            const auto& timings = show.Pipeline.Timings;
            for (int s = 0; s < Rendering::kPipelineStageCount; ++s)
                stageMs[s] += Rendering::PipelineTimings::TicksToMs(timings.StageTicks[s]);
            for (const Core::EffectLayer& layer : *frame.Layers) {
                const int kind = static_cast<int>(layer.Kind);
                if (layer.Opacity <= Rendering::RenderPipeline::kSkipOpacity || layer.UseGpu) continue;
                if (kind < 0 || kind >= Rendering::kTimedSourceKinds) continue;
                auto& [sum, count] = sources[layer.Kind];
                sum += timings.Sources[kind].Ms;
                ++count;
            }
        }
        state.SetIterationTime(total / 1000.0);
    }

    state.counters["median_ms"] = Percentile(frameMs, 0.5);
    state.counters["p95_ms"] = Percentile(frameMs, 0.95);
    state.counters["worst_ms"] = *std::max_element(frameMs.begin(), frameMs.end());
    const double n = static_cast<double>(frameMs.size() * state.iterations());
    state.counters["source_ms"] = stageMs[static_cast<int>(PipelineStage::Source)] / n;
    state.counters["modifiers_ms"] = stageMs[static_cast<int>(PipelineStage::Modifiers)] / n;
    state.counters["composite_ms"] = stageMs[static_cast<int>(PipelineStage::Composite)] / n;

    // The costliest source effects, by their average cost over the whole span.
    std::vector<std::pair<double, std::string>> ranked;
    for (const auto& [kind, entry] : sources) {
        const double average = entry.first / n;
        ranked.emplace_back(average, Core::Records::EnumName(kind));
    }
    std::sort(ranked.rbegin(), ranked.rend());
    std::string label = span.Name;
    label += " | top sources:";
    for (size_t i = 0; i < ranked.size() && i < 3; ++i) {
        char part[96];
        std::snprintf(part, sizeof part, " %s %.1f ms", ranked[i].second.c_str(), ranked[i].first);
        label += part;
    }
    state.SetLabel(label);
}
BENCHMARK(BM_DemoSection)
    ->DenseRange(0, static_cast<int>(kSpans.size()) - 1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
