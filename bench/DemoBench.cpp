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
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "ShowBenchSupport.h"
#include "platform/AssetLoader.h"
#include "rendering/ParallelRender.h"
#include "rendering/StageTiming.h"

using namespace Orvanti;
using Bench::kShowStep;
using Rendering::PipelineStage;

namespace {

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

void BM_FrameCopy(benchmark::State& state) {
    Bench::RunFrameCopy(state, Rendering::FrameBuffer(Bench::kShowWidth, Bench::kShowHeight));
}
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WholeShow(benchmark::State& state) {
    Bench::OfflineShow show((std::filesystem::path(Core::AssetLoader::GetAssetsRootDir()) / "demo.json").string());
    const std::vector<Part> parts = PartsOf(show.Sequencer);
    std::vector<Bench::FrameStats> stats(parts.size());
    Bench::FrameStats all;

    for (auto _ : state) {
        double total = 0.0;
        size_t part = 0;
        const int frames = static_cast<int>(std::floor(show.Sequencer.Duration() / kShowStep));
        for (int i = 0; i < frames; ++i) {
            const float t = static_cast<float>(i) * kShowStep;
            while (part + 1 < parts.size() && t >= parts[part + 1].Start) ++part;
            const double ms = show.RenderFrame(t);
            total += ms;
            all.Add(ms, show.Pipeline.Timings);
            stats[part].Add(ms, show.Pipeline.Timings);
        }
        state.SetIterationTime(total / 1000.0);
    }

    state.counters["median_ms"] = all.Median();
    state.counters["p95_ms"] = all.P95();
    state.counters["worst_ms"] = all.Worst();
    state.counters["threads"] = Rendering::ParallelRender::ProcessorCount();

    std::printf("\n%-10s %8s %8s %7s %7s %7s %7s %7s %7s  %s\n", "part", "from s", "to s", "median", "p95",
                "worst", "source", "modif", "compos", "costliest sources: ms a frame over the part (ms a frame while drawn, share of the part's frames)");
    for (size_t i = 0; i < parts.size(); ++i) {
        const Bench::FrameStats& s = stats[i];
        if (s.FrameMs.empty()) continue;
        std::printf("%-10s %8.2f %8.2f %7.2f %7.2f %7.2f %7.2f %7.2f %7.2f  %s\n", parts[i].Name.c_str(),
                    parts[i].Start, parts[i].End, s.Median(), s.P95(), s.Worst(),
                    s.StageMsPerFrame(PipelineStage::Source), s.StageMsPerFrame(PipelineStage::Modifiers),
                    s.StageMsPerFrame(PipelineStage::Composite), s.CostliestSources(3).c_str());
    }
    std::printf("(milliseconds a frame at %dx%d, %d worker threads)\n\n", Bench::kShowWidth, Bench::kShowHeight,
                Rendering::ParallelRender::ProcessorCount());
    std::fflush(stdout);
}
BENCHMARK(BM_WholeShow)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
