// The embedded show rendered offline at 1280×720, one frame every 1/60 s from the first
// frame to the last, on all worker threads: frame time (evaluation + CPU render) as
// median, 95th percentile and worst per part of the show, the stage split, and the source
// effects that cost most in each part. The parts are read from the show itself: every
// distinct offset of a top-level `$include` line starts one, named after the first scene
// included there ("scenes/demo-drop1-vortex.json" gives "drop1"). GPU layers are not drawn
// here (no GL context), and adaptive quality stays at full (the player lowers it only
// above 100 ms a frame). The frame copy is the usual reference.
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
#include "app/PipelineClipRenderer.h"
#include "app/ServiceWiring.h"
#include "core/frame/SourceEffectKind.h"
#include "core/frame/SequencerState.h"
#include "pipeline/RenderPipeline.h"
#include "platform/AssetLoader.h"
#include "rendering/ParallelRender.h"
#include "rendering/StageTiming.h"
#include "sequencing/timeline/TimelineSequencer.h"

using namespace Orvanti;
using Rendering::PipelineStage;

namespace {

constexpr int kW = 1280, kH = 720;
constexpr float kStep = 1.0f / 60.0f;

// One sequencer and one pipeline for the whole run, like the player's: effect caches warm
// once, and parts follow each other in show order.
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
};

struct Part {
    std::string Name;
    float Start = 0.0f;
    float End = 0.0f;
};

// "scenes/demo-drop1-vortex.json" → "drop1", "scenes/city-flythrough.json" → "city".
std::string PartName(const std::string& include) {
    std::string stem = std::filesystem::path(include).stem().string();
    if (stem.rfind("demo-", 0) == 0) stem = stem.substr(5);
    return stem.substr(0, stem.find('-'));
}

std::vector<Part> PartsOf(const Sequencing::Timeline::TimelineSequencer& sequencer) {
    std::map<float, std::string> starts; // the first include line at each offset names the part
    for (const auto& clip : sequencer.Data()->Clips)
        if (clip.Include) starts.emplace(clip.Offset, PartName(*clip.Include));
    std::vector<Part> parts;
    for (const auto& [start, name] : starts) {
        if (!parts.empty()) parts.back().End = start;
        parts.push_back({name, start, 0.0f});
    }
    if (!parts.empty()) parts.back().End = sequencer.Duration();
    return parts;
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const size_t i = static_cast<size_t>(std::lround(p * static_cast<double>(values.size() - 1)));
    return values[i];
}

struct PartStats {
    std::vector<double> FrameMs;
    std::array<double, Rendering::kPipelineStageCount> StageMs{};
    std::array<double, kSourceEffectKindCount> SourceMs{}; // summed over the part's frames
    std::array<int, kSourceEffectKindCount> SourceFrames{}; // frames in which the kind was drawn
};

void BM_FrameCopy(benchmark::State& state) { Bench::RunFrameCopy(state, Rendering::FrameBuffer(kW, kH)); }
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WholeShow(benchmark::State& state) {
    Show show;
    const std::vector<Part> parts = PartsOf(show.Sequencer);
    const Sequencing::SequencerState sequencerState;
    std::vector<PartStats> stats(parts.size());
    std::vector<double> allMs;

    for (auto _ : state) {
        double total = 0.0;
        size_t part = 0;
        const int frames = static_cast<int>(std::floor(show.Sequencer.Duration() / kStep));
        for (int i = 0; i < frames; ++i) {
            const float t = static_cast<float>(i) * kStep;
            while (part + 1 < parts.size() && t >= parts[part + 1].Start) ++part;
            auto& p = show.Pipeline;
            const auto start = std::chrono::steady_clock::now();
            p.ClearRenderTargetAssignments();
            const Core::FrameState frame = show.Sequencer.BuildFrameState(t);
            p.RenderFrame(frame, kStep, sequencerState);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            total += ms;
            allMs.push_back(ms);
            PartStats& s = stats[part];
            s.FrameMs.push_back(ms);
            for (int k = 0; k < Rendering::kPipelineStageCount; ++k)
                s.StageMs[k] += Rendering::PipelineTimings::TicksToMs(p.Timings.StageTicks[k]);
            for (size_t k = 0; k < kSourceEffectKindCount; ++k) {
                if (p.Timings.SourceTicks[k] == 0) continue;
                s.SourceMs[k] += Rendering::PipelineTimings::TicksToMs(p.Timings.SourceTicks[k]);
                ++s.SourceFrames[k];
            }
        }
        state.SetIterationTime(total / 1000.0);
    }

    state.counters["median_ms"] = Percentile(allMs, 0.5);
    state.counters["p95_ms"] = Percentile(allMs, 0.95);
    state.counters["worst_ms"] = allMs.empty() ? 0.0 : *std::max_element(allMs.begin(), allMs.end());
    state.counters["threads"] = Rendering::ParallelRender::ProcessorCount();

    std::printf("\n%-10s %8s %8s %7s %7s %7s %7s %7s %7s  %s\n", "part", "from s", "to s", "median", "p95",
                "worst", "source", "modif", "compos", "costliest sources: ms a frame over the part (ms a frame while drawn, share of the part's frames)");
    for (size_t i = 0; i < parts.size(); ++i) {
        const PartStats& s = stats[i];
        if (s.FrameMs.empty()) continue;
        const double n = static_cast<double>(s.FrameMs.size());
        std::vector<std::pair<double, size_t>> ranked;
        for (size_t k = 0; k < kSourceEffectKindCount; ++k)
            if (s.SourceMs[k] > 0.0) ranked.emplace_back(s.SourceMs[k] / n, k);
        std::sort(ranked.rbegin(), ranked.rend());
        std::string top;
        for (size_t r = 0; r < ranked.size() && r < 3; ++r) {
            const size_t k = ranked[r].second;
            char item[96];
            std::snprintf(item, sizeof item, "%s%s %.1f (%.1f in %.0f%%)", r ? ", " : "",
                          Core::Records::EnumName(static_cast<SourceEffectKind>(k)).c_str(), ranked[r].first,
                          s.SourceMs[k] / s.SourceFrames[k], 100.0 * s.SourceFrames[k] / n);
            top += item;
        }
        std::printf("%-10s %8.2f %8.2f %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f  %s\n", parts[i].Name.c_str(),
                    parts[i].Start, parts[i].End, Percentile(s.FrameMs, 0.5), Percentile(s.FrameMs, 0.95),
                    *std::max_element(s.FrameMs.begin(), s.FrameMs.end()),
                    s.StageMs[static_cast<int>(PipelineStage::Source)] / n,
                    s.StageMs[static_cast<int>(PipelineStage::Modifiers)] / n,
                    s.StageMs[static_cast<int>(PipelineStage::Composite)] / n, top.c_str());
    }
    std::printf("(milliseconds a frame at %dx%d, %d worker threads)\n\n", kW, kH,
                Rendering::ParallelRender::ProcessorCount());
    std::fflush(stdout);
}
BENCHMARK(BM_WholeShow)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
