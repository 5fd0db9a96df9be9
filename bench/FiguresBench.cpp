// Marching cube figures at 1280×720: ms per frame for the default record (5 × 7 wire
// marchers), the 195-cube single marcher in solid boxes + blob body at grid 48 over the
// dance floor, a 5 × 7 grid in solid + blob mode, and the heaviest wire record (200 cubes,
// floor). One worker thread and all. The same records at 64×36 show how much of a frame is
// geometry and meshing rather than pixels. allocs_per_frame counts operator new calls in
// the timed frames (after two seconds of warm-up frames); timing starts at t = 10 s, when
// the figures stand whole. The fat-line cases draw the default record with hostile line
// widths (thickness = glow = 100 at 1280×720, 10 000 at 320×180), one frame of warm-up;
// visits_per_pixel counts the line renderer's distance tests per frame pixel.
#include <benchmark/benchmark.h>

#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <functional>

#define TOVREL_BENCH_COUNT_ALLOCATIONS // this program counts heap allocations per frame
#include "BenchSupport.h"
#include "effects/sources/figures/BlockTovrelEffect.h"
#include "rendering/FrameBuffer.h"
#include "rendering/ParallelRender.h"

using namespace Orvanti::Rendering;
using namespace Orvanti::Effects::Sources;
using namespace Orvanti::Core::Effects::Params;

namespace {
constexpr int kW = 1280, kH = 720;

EffectContext Context(float t, ParamsPtr params, float flash) {
    Orvanti::Sequencing::SequencerState state;
    state.FlashIntensity = flash;
    return EffectContext{.Time = t, .State = state, .Params = std::move(params),
                         .FrameParams = Orvanti::Core::GlobalFrameParams{}, .IsLayered = true, .ClipLocalSeconds = t};
}

enum Record { Defaults = 0, SingleBlob = 1, GridSolidBlob = 2, HeavyWire = 3 };

ParamsPtr Make(int which) {
    BlockTovrelParams p;
    switch (which) {
    case SingleBlob:
        p.Rows = 1;
        p.Cols = 1;
        p.BodyCubes = 195;
        p.FillFaces = true;
        p.BlobAmount = 0.5f; // half-size boxes and the body: both paths
        p.BlobGridRes = 48;
        p.BlobRadius = 0.16f;
        p.DanceFloor = true;
        p.FloorSize = 3.9f;
        p.CamZ = -3.2f;
        p.MarchSpeed = 0.0f;
        break;
    case GridSolidBlob:
        p.FillFaces = true;
        p.BlobAmount = 0.5f;
        p.DanceFloor = true;
        break;
    case HeavyWire:
        p.BodyCubes = 200;
        p.DanceFloor = true;
        p.Glow = 2.0f;
        break;
    default: break;
    }
    return MakeParams(p);
}

void RunFrames(benchmark::State& state, const std::function<void(float)>& frame) {
    const int threads = static_cast<int>(state.range(0));
    tbb::task_arena arena(threads > 0 ? threads : tbb::task_arena::automatic);
    // Warm-up over two seconds of the show: the plan is built and the buffers grow, the
    // mesher's scratch included, which follows the largest grid the moving figure has needed.
    float t = 8.0f;
    for (int i = 0; i < 120; ++i, t += 1.0f / 60.0f) arena.execute([&] { frame(t); });
    const long before = Orvanti::Bench::AllocationCount.load();
    for (auto _ : state) {
        t += 1.0f / 60.0f;
        arena.execute([&] { frame(t); });
        benchmark::ClobberMemory();
    }
    state.counters["allocs_per_frame"] = static_cast<double>(Orvanti::Bench::AllocationCount.load() - before) /
                                         static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["threads"] = threads > 0 ? threads : ParallelRender::ProcessorCount();
}

void BM_FrameCopy(benchmark::State& state) { Orvanti::Bench::RunFrameCopy(state, FrameBuffer(kW, kH)); }

void BM_BlockTovrel(benchmark::State& state) {
    const int w = state.range(2) ? 64 : kW, h = state.range(2) ? 36 : kH;
    BlockTovrelEffect effect(w, h);
    FrameBuffer target(w, h);
    const ParamsPtr params = Make(static_cast<int>(state.range(1)));
    RunFrames(state, [&](float t) { effect.Render(Context(t, params, 0.0f), target); });
}

// The flash frame: every cube burst and spun.
void BM_BlockTovrelFlash(benchmark::State& state) {
    BlockTovrelEffect effect(kW, kH);
    FrameBuffer target(kW, kH);
    const ParamsPtr params = Make(static_cast<int>(state.range(1)));
    RunFrames(state, [&](float t) { effect.Render(Context(t, params, 0.8f), target); });
}

// Line widths no scene would use, on the default 5 × 7 marchers at t = 10 s.
void BM_BlockTovrelFatLines(benchmark::State& state) {
    const int w = static_cast<int>(state.range(2)), h = w * 9 / 16;
    BlockTovrelEffect effect(w, h);
    FrameBuffer target(w, h);
    BlockTovrelParams p;
    p.LineThickness = p.Glow = static_cast<float>(state.range(1));
    const ParamsPtr params = MakeParams(p);
    Orvanti::Bench::RunFramesInArena(state, [&] { effect.Render(Context(10.0f, params, 0.0f), target); });
    state.counters["visits_per_pixel"] =
        static_cast<double>(effect.Wire.LastPixelVisits()) / (static_cast<double>(w) * h);
}

void Cases(benchmark::internal::Benchmark* b) {
    b->ArgNames({"threads", "record", "tiny"});
    for (int tiny : {0, 1})
        for (int record : {Defaults, SingleBlob, GridSolidBlob, HeavyWire})
            for (int threads : {1, 0}) b->Args({threads, record, tiny});
}
void FlashCases(benchmark::internal::Benchmark* b) {
    b->ArgNames({"threads", "record"});
    for (int record : {Defaults, GridSolidBlob})
        for (int threads : {1, 0}) b->Args({threads, record});
}
} // namespace

BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockTovrel)->Apply(Cases)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlockTovrelFlash)->Apply(FlashCases)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlockTovrelFatLines)
    ->ArgNames({"threads", "width_px", "frame_w"})
    ->Args({1, 1, 1280})
    ->Args({1, 100, 1280})
    ->Args({0, 100, 1280})
    ->Args({1, 10000, 320})
    ->Args({0, 10000, 320})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
