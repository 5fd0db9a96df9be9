// Emblo logo at 1280×720: ms per frame with the default record and the heaviest documented
// settings (a ring of 64 × 10 sectors, 3948 corners with the letter, large in the middle,
// the letter moving so the spring runs every frame), on one worker thread and on all; the
// frame copy is the reference. Arguments: threads (1, or 0 = all), heavy record (0/1).
#include <benchmark/benchmark.h>

#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <functional>

#define TOVREL_BENCH_COUNT_ALLOCATIONS // this program counts heap allocations per frame
#include "BenchSupport.h"
#include "effects/sources/emblo/EmbloSourceEffect.h"
#include "rendering/FrameBuffer.h"
#include "rendering/ParallelRender.h"

using namespace Orvanti::Rendering;
using namespace Orvanti::Effects::Sources;
using namespace Orvanti::Core::Effects::Params;

namespace {
constexpr int kW = 1280, kH = 720;

EffectContext Context(float t, ParamsPtr params) {
    return EffectContext(t, 1.0f / 60.0f, nullptr, Orvanti::Sequencing::SequencerState{}, std::move(params),
                         Orvanti::Core::GlobalFrameParams{}, true, t, nullptr, nullptr, std::nullopt, 1.0f, 1.0f);
}

void BM_FrameCopy(benchmark::State& state) { Orvanti::Bench::RunFrameCopy(state, FrameBuffer(kW, kH)); }

void BM_Emblo(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    const bool heavy = state.range(1) != 0;
    tbb::task_arena arena(threads > 0 ? threads : tbb::task_arena::automatic);
    EmbloSourceEffect effect;
    FrameBuffer target(kW, kH);
    // Two records whose letters differ, alternated so the ring always chases the letter.
    EmbloParams p;
    if (heavy) {
        p.ScreenX = p.ScreenY = 0.5f;
        p.Scale = 0.4f;
        p.RingSectors = 64;
        p.RingTubeSectors = 10;
        p.RotateX = 0.3f;
        p.RotateY = 0.4f;
        p.Shininess = 256.0f;
    }
    EmbloParams q = p;
    q.LetterBounceY = heavy ? 0.3f : 0.0f;
    const ParamsPtr a = MakeParams(p), b = MakeParams(q);
    float t = 1.0f;
    int frame = 0;
    arena.execute([&] { effect.Render(Context(t, a), target); });
    const long before = Orvanti::Bench::AllocationCount.load();
    for (auto _ : state) {
        t += 1.0f / 60.0f;
        const ParamsPtr& params = (++frame / 30) % 2 ? b : a;
        arena.execute([&] { effect.Render(Context(t, params), target); });
        benchmark::ClobberMemory();
    }
    state.counters["allocs_per_frame"] = static_cast<double>(Orvanti::Bench::AllocationCount.load() - before) /
                                         static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["threads"] = threads > 0 ? threads : ParallelRender::ProcessorCount();
    state.counters["triangles"] = effect.Mesh().Count() / 3;
}

void ThreadsHeavy(benchmark::internal::Benchmark* b) {
    b->ArgNames({"threads", "heavy"});
    for (int threads : {1, 0})
        for (int heavy : {0, 1}) b->Args({threads, heavy});
}
} // namespace

BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Emblo)->Apply(ThreadsHeavy)->Unit(benchmark::kMillisecond)->UseRealTime();
