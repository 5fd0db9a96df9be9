// The two dancers at 1280×720: ms per frame with the default record and the heaviest
// documented settings, on one worker thread and on all, beside the frame copy. The dance
// figure runs on the calling thread (its thread count only shows the arena has no effect);
// the dancing woman shades her box's rows on the pool. The counter allocs_per_frame counts
// operator new calls in the timed frames (after warm-up).
// Arguments: threads (1, or 0 = all), heavy record (0/1), render mode (woman only, 0..2).
#include <benchmark/benchmark.h>

#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <functional>

#define TOVREL_BENCH_COUNT_ALLOCATIONS // this program counts heap allocations per frame
#include "BenchSupport.h"
#include "effects/sources/dancers/DanceFigureSourceEffect.h"
#include "effects/sources/dancers/DancingWomanSourceEffect.h"
#include "rendering/FrameBuffer.h"
#include "rendering/ParallelRender.h"

using namespace Orvanti::Rendering;
using namespace Orvanti::Effects::Sources;
using namespace Orvanti::Core::Effects::Params;

namespace {
constexpr int kW = 1280, kH = 720;

EffectContext Context(float t, ParamsPtr params) {
    return EffectContext{.Time = t, .DeltaTime = 1.0f / 60.0f, .Params = std::move(params), .IsLayered = true,
                         .ClipLocalSeconds = t, .RaymarchQuality = 1.0f, .ResolutionScale = 1.0f};
}

// Heavy figure: outline on, a wide strong glow, thick limbs and the full pool of 500
// large particles from every joint.
ParamsPtr Figure(bool heavy) {
    DanceFigureParams p;
    if (heavy) {
        p.OutlineEnabled = true;
        p.OutlineWidth = 3.0f;
        p.GlowRadius = 12.0f;
        p.GlowIntensity = 1.0f;
        p.LimbThickness = 0.04f;
        p.ParticlesEnabled = true;
        p.ParticleCount = 500;
        p.ParticleEmit = ParticleEmitJoints::All;
        p.ParticleSize = 4.0f;
        p.ParticleLifetime = 3.0f;
    }
    return MakeParams(p);
}

// Heavy woman: glow of 12 pixels and a wide outline (both widen the shaded box), full
// hair, bouncing at full energy with the arms thrown out.
ParamsPtr Woman(bool heavy, int mode) {
    DancingWomanParams p;
    p.RenderMode = static_cast<DancingWomanRenderMode>(mode);
    if (heavy) {
        p.GlowEnabled = true;
        p.GlowRadius = 12.0f;
        p.OutlineWidth = 4.0f;
        p.DanceMode = DanceMode::Bounce;
        p.EnergyLevel = 1.0f;
        p.ArmSwingAmount = 1.2f;
    }
    return MakeParams(p);
}

void RunFrames(benchmark::State& state, const std::function<void(float)>& frame) {
    const int threads = static_cast<int>(state.range(0));
    tbb::task_arena arena(threads > 0 ? threads : tbb::task_arena::automatic);
    float t = 1.0f;
    for (int i = 0; i < 120; ++i) {  // warm-up: the particle pool fills
        t += 1.0f / 60.0f;
        arena.execute([&] { frame(t); });
    }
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

void BM_DanceFigure(benchmark::State& state) {
    DanceFigureSourceEffect effect;
    FrameBuffer target(kW, kH);
    const ParamsPtr params = Figure(state.range(1) != 0);
    RunFrames(state, [&](float t) { effect.Render(Context(t, params), target); });
}

void BM_DancingWoman(benchmark::State& state) {
    DancingWomanSourceEffect effect;
    FrameBuffer target(kW, kH);
    const ParamsPtr params = Woman(state.range(1) != 0, static_cast<int>(state.range(2)));
    RunFrames(state, [&](float t) { effect.Render(Context(t, params), target); });
}

void FigureArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"threads", "heavy"});
    for (int threads : {1, 0})
        for (int heavy : {0, 1}) b->Args({threads, heavy});
}
void WomanArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"threads", "heavy", "mode"});
    for (int threads : {1, 0})
        for (int heavy : {0, 1})
            for (int mode : {0, 1, 2}) b->Args({threads, heavy, mode});
}
} // namespace

BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DanceFigure)->Apply(FigureArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DancingWoman)->Apply(WomanArgs)->Unit(benchmark::kMillisecond)->UseRealTime();
