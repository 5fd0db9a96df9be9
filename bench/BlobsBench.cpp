// Blob family at 1280×720: ms per frame for the blob field, the twister bar and the two
// blob text effects with their defaults (heavy 0), the heaviest settings the scenes use
// (heavy 1) and the records' limits (heavy 2), on one worker thread and on all; the blob
// text rebuilds (text raster, step search, ball placement) are timed apart. The frame
// copy is the reference every figure is read against. Counters: allocs_per_frame (operator
// new calls in the timed frames, after warm-up) and rebuilds_per_frame (must stay 0 while
// the key is steady).
#include <benchmark/benchmark.h>

#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <functional>

#define TOVREL_BENCH_COUNT_ALLOCATIONS // this program counts heap allocations per frame
#include "BenchSupport.h"
#include "effects/sources/blobs/BlobFieldSourceEffect.h"
#include "effects/sources/blobs/BlobText2DSourceEffect.h"
#include "effects/sources/blobs/BlobTextSourceEffect.h"
#include "effects/sources/blobs/TwisterBarSourceEffect.h"
#include "rendering/FrameBuffer.h"
#include "rendering/ParallelRender.h"

using namespace Orvanti::Rendering;
using namespace Orvanti::Effects::Sources;
using namespace Orvanti::Core::Effects::Params;

namespace {
constexpr int kW = 1280, kH = 720;

// Every frame runs layered at full raymarch quality and resolution scale, with no previous frame,
// input texture or rendered targets; Time and ClipLocalSeconds are both t, and the step is fixed
// at 1/60 s.
EffectContext Context(float t, ParamsPtr params) {
    Orvanti::Sequencing::SequencerState state;
    return EffectContext{.Time = t, .DeltaTime = 1.0f / 60.0f, .PreviousFrame = nullptr, .State = state, .Params = std::move(params), .FrameParams = Orvanti::Core::GlobalFrameParams{}, .IsLayered = true, .ClipLocalSeconds = t, .InputTexture = nullptr, .RenderedTargets = nullptr, .ModifierId = std::nullopt, .RaymarchQuality = 1.0f, .ResolutionScale = 1.0f};
}

// The record is filled for every heavy but handed out only for 1 and 2; heavy 0 yields a null
// pointer, which is the defaults case. The same pattern holds for Bar, Text2D and Text3D.
ParamsPtr Field(int heavy) {
    BlobFieldParams p;
    if (heavy == 1) { // blob-field.json, outlined layer
        p.BlobCount = 40;
        p.BaseRadius = 0.08f;
        p.RadiusVariation = 0.6f;
        p.Bounds = 1.1f;
        p.OutlineWidth = 1.4f;
        p.OutlineSoftness = 1.2f;
        p.FillAmount = 0.15f;
        p.Threshold = 0.25f;
    } else if (heavy == 2) {
        p.BlobCount = 256;
        p.FillAmount = 0.3f;
    }
    return heavy ? MakeParams(p) : nullptr;
}

ParamsPtr Bar(int heavy) {
    TwisterBarParams p;
    if (heavy == 1) { // BlobTwisterBar.json, second clip
        p.BarCount = 3;
        p.Spacing = 0.28f;
        p.Width = 0.1f;
        p.TwistFrequency = 2.0f;
        p.Blobbiness = 0.8f;
        p.BlobCount = 12;
        p.BlobFlowSpeed = 0.45f;
    } else if (heavy == 2) {
        p.BarCount = 8;
        p.Spacing = 0.12f;
        p.Height = 1.2f;
        p.BlobCount = 64;
        p.Blobbiness = 1.0f;
    }
    return heavy ? MakeParams(p) : nullptr;
}

ParamsPtr Text2D(int heavy) {
    BlobText2DParams p;
    if (heavy == 1) { // blob-overlay.json
        p.Text = "TOVREL";
        p.FontSize = 0.22f;
        p.WobbleAmount = 0.45f;
    } else if (heavy == 2) {
        p.Text = "TOVREL";
        p.SampleStep = 1;
        p.MaxBlobs = 20000;
        p.FontSize = 0.4f;
    }
    return heavy ? MakeParams(p) : nullptr;
}

// For heavy 1 and 2, MaxBalls 2343 equals the upper clamp that BM_BlobTextRebuild applies, and
// SampleStep 1 is its lower clamp, so these records sit at the limits.
ParamsPtr Text3D(int heavy) {
    BlobTextParams p;
    if (heavy == 1) { // blob-text-chrome.json
        p.Text = "BLOB";
        p.FontSize = 0.7f;
        p.SampleStep = 3;
        p.MaxBalls = 2343;
        p.BallRadius = 1.9f;
        p.BlobThreshold = 0.4f;
        p.GridResolution = 80;
        p.Depth = 1.2f;
        p.GlowStrength = 0.4f;
        p.GlowRadius = 10;
        p.EnvMapStrength = 0.8f;
    } else if (heavy == 2) {
        p.Text = "TOVREL";
        p.SampleStep = 1;
        p.MaxBalls = 2343;
        p.GridResolution = 96;
        p.GlowRadius = 40;
    }
    return heavy ? MakeParams(p) : nullptr;
}

// Runs `frame` per iteration inside an arena of the requested width.
void RunFrames(benchmark::State& state, const std::function<void(float)>& frame, const int* builds = nullptr) {
    const int threads = static_cast<int>(state.range(0));
    tbb::task_arena arena(threads > 0 ? threads : tbb::task_arena::automatic);
    float t = 1.0f;
    // The warm-up runs before either snapshot, so the first text build and any one-off scratch
    // allocations fall outside both counters. It uses t = 1, so the first timed frame is at 1 +
    // 1/60.
    arena.execute([&] { frame(t); }); // warm-up: caches, layouts and scratch
    const long before = Orvanti::Bench::AllocationCount.load();
    const int buildsBefore = builds ? *builds : 0;
    for (auto _ : state) {
        t += 1.0f / 60.0f;
        arena.execute([&] { frame(t); });
        benchmark::ClobberMemory();
    }
    // Flooring at one iteration keeps the counters finite when the loop never ran.
    const double frames = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["allocs_per_frame"] =
        static_cast<double>(Orvanti::Bench::AllocationCount.load() - before) / frames;
    if (builds) state.counters["rebuilds_per_frame"] = static_cast<double>(*builds - buildsBefore) / frames;
    state.counters["threads"] = threads > 0 ? threads : ParallelRender::ProcessorCount();
}

void BM_FrameCopy(benchmark::State& state) { Orvanti::Bench::RunFrameCopy(state, FrameBuffer(kW, kH)); }

void BM_BlobField(benchmark::State& state) {
    BlobFieldSourceEffect effect;
    FrameBuffer target(kW, kH);
    const ParamsPtr params = Field(static_cast<int>(state.range(1)));
    RunFrames(state, [&](float t) { effect.Render(Context(t, params), target); });
}

void BM_TwisterBar(benchmark::State& state) {
    TwisterBarSourceEffect effect;
    FrameBuffer target(kW, kH);
    const ParamsPtr params = Bar(static_cast<int>(state.range(1)));
    RunFrames(state, [&](float t) { effect.Render(Context(t, params), target); });
}

void BM_BlobText2D(benchmark::State& state) {
    BlobText2DSourceEffect effect;
    FrameBuffer target(kW, kH);
    const ParamsPtr params = Text2D(static_cast<int>(state.range(1)));
    // The counter is passed by address so RunFrames reads its live value after the loop, not a
    // copy taken now.
    RunFrames(state, [&](float t) { effect.Render(Context(t, params), target); }, &effect.Builds);
    state.counters["blobs"] = effect.BlobCount;
}

void BM_BlobText(benchmark::State& state) {
    BlobTextSourceEffect effect(kW, kH);
    FrameBuffer target(kW, kH);
    const ParamsPtr params = Text3D(static_cast<int>(state.range(1)));
    RunFrames(state, [&](float t) { effect.Render(Context(t, params), target); }, &effect.Builds);
    state.counters["balls"] = effect.BallCount;
    state.counters["vertices"] = effect.LastVertexCount;
}

// Where a blob text frame goes: stage 0 the whole frame, 1 the mesh build alone (same
// balls and box as the frame's), 2 the glow alone on a finished frame.
void BM_BlobTextStages(benchmark::State& state) {
    BlobTextSourceEffect effect(kW, kH);
    FrameBuffer target(kW, kH);
    const ParamsPtr params = Text3D(static_cast<int>(state.range(1)));
    const BlobTextParams& p = ParamsOrDefault<BlobTextParams>(params);
    const int stage = static_cast<int>(state.range(2));
    const int threads = static_cast<int>(state.range(0));
    tbb::task_arena arena(threads > 0 ? threads : tbb::task_arena::automatic);
    // This one render at t = 1 fills the ball arrays, StepUsed and TextWidth that the box below is
    // rebuilt from, so it must come before any of them is read.
    arena.execute([&] { effect.Render(Context(1.0f, params), target); });
    const auto& m = effect.Mesher;
    // The frame's box, read back from the mesher's last build.
    const float R = std::max(0.0001f, p.BallRadius * static_cast<float>(effect.StepUsed) * p.FigureScale /
                                          std::max(1.0f, effect.TextWidth));
    // Starting at ±1e30 lets the first ball set the box. Each ball then widens it by 1.5 R on
    // every side.
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (int i = 0; i < effect.BallCount; ++i) {
        const float c[3] = {effect.BallX[i], effect.BallY[i], effect.BallZ[i]};
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], c[a] - 1.5f * R);
            hi[a] = std::max(hi[a], c[a] + 1.5f * R);
        }
    }
    const float side = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    // Each axis gets its share of the longest side times GridResolution, rounded up and clamped to
    // 2..96. For example, with GridResolution 80, the longest axis gets 80, an axis half as long
    // gets 40, and a nearly flat one still gets 2.
    auto cells = [&](int a) { return std::clamp(static_cast<int>(std::ceil((hi[a] - lo[a]) / side * p.GridResolution)), 2, 96); };
    for (auto _ : state) {
        // Stage 1 rebuilds the mesh from the warm-up's balls and box without rasterising. Stage 2
        // glows the target, which still holds the warm-up frame.
        arena.execute([&] {
            if (stage == 0) effect.Render(Context(1.0f, params), target);
            else if (stage == 1)
                effect.Mesher.Build(
                    {.X = effect.BallX, .Y = effect.BallY, .Z = effect.BallZ, .Count = effect.BallCount, .Radius = R},
                    {.Min = {lo[0], lo[1], lo[2]},
                     .Max = {hi[0], hi[1], hi[2]},
                     .Cells = {cells(0), cells(1), cells(2)},
                     .Iso = p.BlobThreshold});
            else effect.ApplyGlow(target, p.GlowStrength, p.GlowRadius, p.GlowThreshold);
        });
        benchmark::ClobberMemory();
    }
    // `m` refers to the effect's mesher, so this is the vertex count of the last build. For stage
    // 2, that is the warm-up render's build.
    state.counters["vertices"] = m.VertexCount;
    state.counters["threads"] = threads > 0 ? threads : ParallelRender::ProcessorCount();
}

// The rebuild alone: two texts alternate, so every iteration draws, reads back, searches
// the step and places the balls (or blobs) once.
void BM_BlobTextRebuild(benchmark::State& state) {
    BlobTextSourceEffect effect(kW, kH);
    const int heavy = static_cast<int>(state.range(1));
    // Heavy 1 copies the chrome record out of Text3D(1); heavy 0 falls back to a default record.
    BlobTextParams p = *static_cast<const BlobTextParams*>(Text3D(1)->RecordPtr());
    if (heavy == 0) p = BlobTextParams{};
    // The raster is prepared before the loop so its one-off setup stays out of the timing.
    effect.Raster.EnsureRaster();
    const std::string texts[2] = {"TOVREL", "BLOBS!"};
    int i = 0;
    for (auto _ : state) {
        // `i++ & 1` alternates 0 and 1, so consecutive calls never see the same text. The step and
        // ball limits get the same clamps as the record limits noted above.
        effect.BuildBalls(texts[i++ & 1], p, std::clamp(p.SampleStep, 1, 32), std::clamp(p.MaxBalls, 8, 2343));
        benchmark::ClobberMemory();
    }
    state.counters["balls"] = effect.BallCount;
}

void BM_BlobText2DRebuild(benchmark::State& state) {
    BlobText2DSourceEffect effect;
    const BlobText2DParams p;
    effect.Raster.EnsureRaster();
    const std::string texts[2] = {"TOVREL", "BLOBS!"};
    int i = 0;
    for (auto _ : state) {
        // The default record's SampleStep and MaxBlobs are passed as they stand, without clamping.
        effect.BuildBlobs(texts[i++ & 1], p, p.SampleStep, p.MaxBlobs);
        benchmark::ClobberMemory();
    }
    state.counters["blobs"] = effect.BlobCount;
}

// This registers six runs: one thread and all threads, each with heavy 0, 1 and 2.
void ThreadsHeavy(benchmark::internal::Benchmark* b) {
    b->ArgNames({"threads", "heavy"});
    for (int threads : {1, 0})
        for (int heavy : {0, 1, 2}) b->Args({threads, heavy});
}
// Only heavy 0 and 1 are registered. The threads value only labels the run: the rebuild benchmark
// reads no arena width.
void Rebuilds(benchmark::internal::Benchmark* b) {
    b->ArgNames({"threads", "heavy"});
    for (int heavy : {0, 1}) b->Args({1, heavy});
}
} // namespace

BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlobField)->Apply(ThreadsHeavy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TwisterBar)->Apply(ThreadsHeavy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlobText2D)->Apply(ThreadsHeavy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlobText)->Apply(ThreadsHeavy)->Unit(benchmark::kMillisecond)->UseRealTime();
// ArgsProduct gives 2 × 2 × 3 = 12 runs: thread counts 1 and 0, heavy 0 and 1, and the three
// stages.
BENCHMARK(BM_BlobTextStages)
    ->ArgNames({"threads", "heavy", "stage"})
    ->ArgsProduct({{1, 0}, {0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BlobTextRebuild)->Apply(Rebuilds)->Unit(benchmark::kMillisecond)->UseRealTime();
// BM_BlobText2DRebuild reads no arguments, so {1, 0} only names the run.
BENCHMARK(BM_BlobText2DRebuild)->Args({1, 0})->Unit(benchmark::kMillisecond)->UseRealTime();
