// Every scene under assets/scenes/ played as `--timeline scenes/<file>` plays it, at
// 1280×720 on all worker threads, timed where the scene is heaviest: whole frames
// (evaluation + CPU render) as median, 95th percentile and worst, with the source effect
// that costs most, beside the frame copy and llvmpipe's tunnel from the same run.
//
// A scene counts as playable when the player's loader takes it and it ends after its
// start (a clip ending after 0 s, the player's own rule); the reusable parts of the show
// (the title card, the flash pattern, the overlay) pass that rule too and are timed like
// any other, because `--timeline` plays them. A file that fails to load gets one line.
//
// Each scene gets a fresh pipeline, warmed as the load task warms it. A coarse scan renders
// one frame (after one untimed frame, so a jump in time does not count as a frame's work)
// at up to 32 evenly spread times; the three costliest, at least a window apart, start
// three windows of 30 consecutive 1/60 s frames, played in time order after 6 untimed
// lead-in frames each. Effects that build state over a long stretch of play see only the
// lead-in, so a window is the player's frame after a seek, not after minutes of play.
// GPU layers are not drawn and quality stays at full, as in ShowBenchSupport.h. On a busy
// machine every figure grows, ours more than llvmpipe's: compare runs by p95/tun.
// TOVREL_SCENES=name,name restricts the run to scenes whose file name contains one of them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AnchorSupport.h"
#include "ShowBenchSupport.h"
#include "platform/AssetLoader.h"
#include "rendering/FrameBuffer.h"
#include "rendering/ParallelRender.h"
#include "rendering/StageTiming.h"

using namespace Orvanti;
using Bench::kShowStep;
using Rendering::PipelineStage;

namespace {

constexpr int kScanSamples = 32;
constexpr double kMinScanSpacingSeconds = 1.0;
constexpr int kWindows = 3;
constexpr int kWindowFrames = 30; // half a second
constexpr int kLeadInFrames = 6;
// The player closes its window this long before the show's end.
constexpr double kEndMarginSeconds = 0.15;
constexpr double kFrameBudgetMs = 33.0;

std::vector<std::string> WantedNames() {
    std::vector<std::string> names;
    const char* list = std::getenv("TOVREL_SCENES");
    if (!list) return names;
    std::string all(list);
    for (size_t at = 0; at <= all.size();) {
        const size_t comma = std::min(all.find(',', at), all.size());
        if (comma > at) names.push_back(all.substr(at, comma - at));
        at = comma + 1;
    }
    return names;
}

// Sorted, so runs list the scenes in the same order.
std::vector<std::string> SceneFiles() {
    const std::filesystem::path folder = std::filesystem::path(Core::AssetLoader::GetAssetsRootDir()) / "scenes";
    const std::vector<std::string> wanted = WantedNames();
    std::vector<std::string> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".json") continue;
        if (!wanted.empty() && std::none_of(wanted.begin(), wanted.end(), [&](const std::string& w) {
                return name.find(w) != std::string::npos;
            }))
            continue;
        files.push_back(name);
    }
    if (error) std::printf("[SceneBench] %s: %s\n", folder.string().c_str(), error.message().c_str());
    std::sort(files.begin(), files.end());
    return files;
}

double MedianFrameCopyMs() {
    const Rendering::FrameBuffer source(Bench::kShowWidth, Bench::kShowHeight);
    Rendering::FrameBuffer target(Bench::kShowWidth, Bench::kShowHeight);
    std::vector<double> ms;
    for (int i = 0; i < 200; ++i) {
        const auto start = std::chrono::steady_clock::now();
        target.CopyFrom(source);
        benchmark::ClobberMemory();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return Bench::Percentile(ms, 0.5);
}

std::string LoadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

struct SceneResult {
    std::vector<double> WindowStarts;
    Bench::FrameStats Stats;
};

// Start times of the windows, in time order: the costliest scan samples, none closer than
// a window to another, each window held inside [first, last].
std::vector<double> PickWindows(Bench::OfflineShow& show, double first, double last) {
    const double window = kWindowFrames * static_cast<double>(kShowStep);
    const double span = last - first;
    const double spacing = std::max(kMinScanSpacingSeconds, span / kScanSamples);
    std::vector<std::pair<double, double>> samples; // (ms, time)
    for (double t = first + 0.5 * spacing; t < last; t += spacing) {
        show.RenderFrame(static_cast<float>(t - kShowStep));
        samples.emplace_back(show.RenderFrame(static_cast<float>(t)), t);
    }
    if (samples.empty()) samples.emplace_back(0.0, first);
    std::sort(samples.rbegin(), samples.rend());
    std::vector<double> starts;
    for (const auto& [ms, t] : samples) {
        const double start = std::clamp(t - 0.5 * window, first, std::max(first, last - window));
        if (std::any_of(starts.begin(), starts.end(), [&](double s) { return std::abs(s - start) < window; }))
            continue;
        starts.push_back(start);
        if (starts.size() == static_cast<size_t>(kWindows)) break;
    }
    std::sort(starts.begin(), starts.end());
    return starts;
}

SceneResult PlayScene(Bench::OfflineShow& show) {
    const double first = show.Sequencer.Data()->TimeOffset;
    const double last = show.Sequencer.Duration() - kEndMarginSeconds;
    SceneResult result;
    result.WindowStarts = PickWindows(show, first, last);
    for (const double start : result.WindowStarts) {
        for (int i = kLeadInFrames; i > 0; --i) show.RenderFrame(static_cast<float>(start - i * kShowStep));
        for (int i = 0; i < kWindowFrames; ++i) {
            const double t = start + i * static_cast<double>(kShowStep);
            if (t >= last && i > 0) break;
            result.Stats.Add(show.RenderFrame(static_cast<float>(t)), show.Pipeline.Timings);
        }
    }
    return result;
}

std::string Windows(const std::vector<double>& starts) {
    std::string text;
    for (const double s : starts) {
        char item[16];
        std::snprintf(item, sizeof item, "%s%.1f", text.empty() ? "" : " ", s);
        text += item;
    }
    return text;
}

struct Row {
    std::string File;
    float Length = 0.0f;
    SceneResult Result;
    std::string Failure; // set: the scene did not play
};

void PrintTable(const std::vector<Row>& rows, double tunnelMs) {
    std::printf("\n%-32s %6s  %-18s %7s %7s %7s %7s %6s %6s %6s  %s\n", "scene", "len s", "windows at s", "median",
                "p95", "worst", "p95/tun", "source", "modif", "compos",
                "costliest source: ms a frame over the windows (ms while drawn, share of frames)");
    for (const Row& row : rows) {
        if (!row.Failure.empty()) {
            std::printf("%-32s %s\n", row.File.c_str(), row.Failure.c_str());
            continue;
        }
        const Bench::FrameStats& s = row.Result.Stats;
        std::printf("%-32s %6.1f  %-18s %7.2f %7.2f %7.2f %7.1f %6.2f %6.2f %6.2f  %s%s\n", row.File.c_str(), row.Length,
                    Windows(row.Result.WindowStarts).c_str(), s.Median(), s.P95(), s.Worst(),
                    tunnelMs > 0.0 ? s.P95() / tunnelMs : 0.0, s.StageMsPerFrame(PipelineStage::Source),
                    s.StageMsPerFrame(PipelineStage::Modifiers), s.StageMsPerFrame(PipelineStage::Composite),
                    s.CostliestSources(1).c_str(), s.P95() > kFrameBudgetMs ? "   [over 33 ms]" : "");
    }
}

void BM_AllScenes(benchmark::State& state) {
    const int threads = Rendering::ParallelRender::ProcessorCount();
    for (auto _ : state) {
        const std::string loadBefore = LoadAverage();
        const double copyMs = MedianFrameCopyMs();
        const double tunnelBeforeMs = Bench::GlbenchMedianMs("tunnel");
        const auto started = std::chrono::steady_clock::now();

        std::vector<Row> rows;
        const std::vector<std::string> files = SceneFiles();
        for (const std::string& file : files) {
            std::fprintf(stderr, "[SceneBench] %zu/%zu %s\n", rows.size() + 1, files.size(), file.c_str());
            Row& row = rows.emplace_back(Row{.File = file});
            try {
                Bench::OfflineShow show("scenes/" + file);
                row.Length = show.Sequencer.Duration();
                if (!(row.Length > 0.0f))
                    row.Failure = "never ends (no clip ends after 0 s): not a scene the player plays";
                else if (!(show.Sequencer.Data()->TimeOffset < row.Length - kEndMarginSeconds))
                    row.Failure = "starts (timeOffset) after its end: no frame to play";
                else
                    row.Result = PlayScene(show);
            } catch (const std::exception& e) {
                row.Failure = std::string("failed: ") + e.what();
            }
        }

        const double tunnelAfterMs = Bench::GlbenchMedianMs("tunnel");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const double tunnelMs = tunnelBeforeMs > 0.0 && tunnelAfterMs > 0.0 ? 0.5 * (tunnelBeforeMs + tunnelAfterMs) : -1.0;
        PrintTable(rows, tunnelMs);

        int played = 0, failed = 0;
        std::string over;
        for (const Row& row : rows) {
            if (!row.Failure.empty()) {
                ++failed;
                continue;
            }
            ++played;
            if (row.Result.Stats.P95() > kFrameBudgetMs) over += " " + row.File;
        }
        std::printf("(milliseconds a frame at %dx%d, %d worker threads; p95/tun: the 95th percentile in llvmpipe "
                    "tunnels of this run)\n",
                    Bench::kShowWidth, Bench::kShowHeight, threads);
        std::printf("frame copy %.3f ms; llvmpipe tunnel %.2f ms before, %.2f ms after%s\n", copyMs, tunnelBeforeMs,
                    tunnelAfterMs, tunnelMs < 0.0 ? " (no anchors: make -C ../shared/anchors O=/tmp/anchors)" : "");
        std::printf("%d scenes played, %d did not, in %.0f s; load %s before, %s after\n", played, failed, seconds,
                    loadBefore.c_str(), LoadAverage().c_str());
        std::printf("over %.0f ms at the 95th percentile:%s\n\n", kFrameBudgetMs, over.empty() ? " none" : over.c_str());
        std::fflush(stdout);

        state.SetIterationTime(seconds);
        state.counters["scenes"] = played;
        state.counters["failed"] = failed;
        state.counters["frame_copy_ms"] = copyMs;
        state.counters["tunnel_before_ms"] = tunnelBeforeMs;
        state.counters["tunnel_after_ms"] = tunnelAfterMs;
    }
    state.counters["threads"] = threads;
}
BENCHMARK(BM_AllScenes)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
