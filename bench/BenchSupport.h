// What every benchmark program repeats: the frame-copy reference that figures are read
// against, and (only in programs that define TOVREL_BENCH_COUNT_ALLOCATIONS before the
// include) a heap-allocation counter. Each benchmark is one translation unit, so the
// replaced operator new below is defined once per program.
#pragma once

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>

#include "rendering/FrameBuffer.h"

#ifdef TOVREL_BENCH_COUNT_ALLOCATIONS
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <functional>

#include "rendering/ParallelRender.h"
#endif

namespace Orvanti::Bench {

// Copies `source` into a frame of its size once per iteration; bytes counted are read + written.
inline void RunFrameCopy(benchmark::State& state, const Rendering::FrameBuffer& source) {
    Rendering::FrameBuffer target(source.Width, source.Height);
    for (auto _ : state) {
        target.CopyFrom(source);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(source.Width) * source.Height * 4 * 2);
}

#ifdef TOVREL_BENCH_COUNT_ALLOCATIONS
inline std::atomic<long> AllocationCount{0}; // operator new calls since the program started

// Runs `frame` once as warm-up, then once per iteration, in a worker arena of state.range(0)
// threads (0 = all); sets the counters allocs_per_frame (operator new calls per timed
// frame) and threads.
inline void RunFramesInArena(benchmark::State& state, const std::function<void()>& frame) {
    const int threads = static_cast<int>(state.range(0));
    tbb::task_arena arena(threads > 0 ? threads : tbb::task_arena::automatic);
    arena.execute(frame);
    const long before = AllocationCount.load();
    for (auto _ : state) {
        arena.execute(frame);
        benchmark::ClobberMemory();
    }
    state.counters["allocs_per_frame"] = static_cast<double>(AllocationCount.load() - before) /
                                         static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["threads"] = threads > 0 ? threads : Rendering::ParallelRender::ProcessorCount();
}
#endif

} // namespace Orvanti::Bench

#ifdef TOVREL_BENCH_COUNT_ALLOCATIONS
#include <cstdlib>
#include <new>

// Our operator new is malloc, so free is the matching release; GCC cannot see that.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    Orvanti::Bench::AllocationCount.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <functional>

#include "rendering/ParallelRender.h"

namespace Orvanti::Bench {

// Runs `frame(t)` once per iteration inside an arena of state.range(0) threads (0 = all),
// stepping t by 1/60 from 1 after one warm-up frame; reports allocs_per_frame (operator new
// calls in the timed frames) and the thread count.
inline void RunArenaFrames(benchmark::State& state, const std::function<void(float)>& frame) {
    const int threads = static_cast<int>(state.range(0));
    tbb::task_arena arena(threads > 0 ? threads : tbb::task_arena::automatic);
    float t = 1.0f;
    arena.execute([&] { frame(t); }); // warm-up: caches and the isolated frame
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

} // namespace Orvanti::Bench
#endif
