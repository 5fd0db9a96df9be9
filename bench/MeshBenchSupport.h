// What the mesh-effect benchmarks share: the 1280×720 frame, a context at a time with a
// record, the frame loop inside an arena of the requested width (warm-up frame first, then
// heap allocations per timed frame counted), and the threads × heavy argument grid.
// Include after BenchSupport.h with TOVREL_BENCH_COUNT_ALLOCATIONS defined.
#pragma once

#include <benchmark/benchmark.h>

#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <functional>

#include "BenchSupport.h"
#include "rendering/EffectContext.h"
#include "rendering/ParallelRender.h"

namespace Orvanti::Bench {

constexpr int kMeshW = 1280, kMeshH = 720;

inline Rendering::EffectContext MeshContext(float t, Core::Effects::Params::ParamsPtr params, bool layered = false) {
    return Rendering::EffectContext{.Time = t, .Params = std::move(params), .FrameParams = Core::GlobalFrameParams{},
                                    .IsLayered = layered, .ClipLocalSeconds = t};
}

// Argument 0: threads (1, or 0 = all). The frame gets the time, 1/60 s further each call.
inline void RunMeshFrames(benchmark::State& state, const std::function<void(float)>& frame) {
    const int threads = static_cast<int>(state.range(0));
    tbb::task_arena arena(threads > 0 ? threads : tbb::task_arena::automatic);
    float t = 1.0f;
    arena.execute([&] { frame(t); }); // warm-up: assets, caches, the rasteriser's scratch
    const long before = AllocationCount.load();
    for (auto _ : state) {
        t += 1.0f / 60.0f;
        arena.execute([&] { frame(t); });
        benchmark::ClobberMemory();
    }
    state.counters["allocs_per_frame"] = static_cast<double>(AllocationCount.load() - before) /
                                         static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["threads"] = threads > 0 ? threads : Rendering::ParallelRender::ProcessorCount();
}

inline void MeshThreadsHeavy(benchmark::internal::Benchmark* b) {
    b->ArgNames({"threads", "heavy"});
    for (int threads : {1, 0})
        for (int heavy : {0, 1}) b->Args({threads, heavy});
}

} // namespace Orvanti::Bench
