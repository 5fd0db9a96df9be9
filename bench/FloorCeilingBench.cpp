// Floor and ceiling at 1280×720: ms per frame with the defaults (unlit) and with the
// heaviest documented settings (lit, specular and bump relief on both planes), one thread
// and all, beside the frame copy; and one texture pair made anew (a style or seed change).
// Counter allocs_per_frame: operator new calls in timed frames after the warm-up frame.
#include <benchmark/benchmark.h>

#include <oneapi/tbb/task_arena.h>

#include <algorithm>

#define TOVREL_BENCH_COUNT_ALLOCATIONS // this program counts heap allocations per frame
#include "BenchSupport.h"
#include "effects/sources/raymarch/FloorCeilingEffect.h"
#include "rendering/FrameBuffer.h"
#include "rendering/ParallelRender.h"

using namespace Orvanti::Rendering;
using namespace Orvanti::Effects::Sources;
using namespace Orvanti::Core::Effects::Params;

namespace {
constexpr int kW = 1280, kH = 720;

FloorCeilingParams Heaviest() {
    FloorCeilingParams p;
    p.DiffuseStrength = 0.9f;
    p.SpecularStrength = 0.7f;
    p.BumpStrength = 2.5f;
    p.AmbientStrength = 0.55f;
    p.HorizonFraction = 0.42f;
    return p;
}

void BM_FrameCopy(benchmark::State& state) { Orvanti::Bench::RunFrameCopy(state, FrameBuffer(kW, kH)); }

// Arguments: threads (1 or 0 = all), settings (0 = defaults, 1 = lit with bump).
void BM_FloorCeiling(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    const ParamsPtr params = MakeParams(state.range(1) ? Heaviest() : FloorCeilingParams{});
    FloorCeilingEffect effect;
    FrameBuffer target(kW, kH);
    tbb::task_arena arena(threads > 0 ? threads : tbb::task_arena::automatic);
    float t = 3.0f;
    arena.execute([&] { effect.Render(EffectContext::Simple(t, 1.0f / 60.0f, params), target); });
    const long before = Orvanti::Bench::AllocationCount.load();
    for (auto _ : state) {
        t += 1.0f / 60.0f;
        arena.execute([&] { effect.Render(EffectContext::Simple(t, 1.0f / 60.0f, params), target); });
        benchmark::ClobberMemory();
    }
    const double frames = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["allocs_per_frame"] = static_cast<double>(Orvanti::Bench::AllocationCount.load() - before) / frames;
    state.counters["threads"] = threads > 0 ? threads : ParallelRender::ProcessorCount();
}

// Both textures made again every iteration (new seeds each time), on the calling thread.
void BM_FloorCeilingTexturePair(benchmark::State& state) {
    FloorCeilingEffect effect;
    FloorCeilingParams p;
    for (auto _ : state) {
        ++p.FloorSeed;
        ++p.CeilSeed;
        effect.EnsureTextures(p);
        benchmark::DoNotOptimize(effect.FloorTexture().data());
    }
}
} // namespace

BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorCeiling)
    ->ArgNames({"threads", "lit"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FloorCeilingTexturePair)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
