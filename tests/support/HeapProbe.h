// What the test binary's one replaced global operator new (in
// rendering/PipelineAllocationTest.cpp) records while the probe is on: how many requests
// were made and the largest one. Off, it records nothing, so other tests are unaffected.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>

#include <oneapi/tbb/parallel_for.h>

#include "rendering/ParallelRender.h"

namespace Orvanti::Testing::HeapProbe {

inline std::atomic<bool> Active{false};
inline std::atomic<long> Count{0};
inline std::atomic<std::size_t> Largest{0};

inline void Note(std::size_t size) {
    if (!Active.load(std::memory_order_relaxed)) return;
    Count.fetch_add(1, std::memory_order_relaxed);
    std::size_t seen = Largest.load(std::memory_order_relaxed);
    while (size > seen && !Largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
}

inline void Start() {
    Count = 0;
    Largest = 0;
    Active = true;
}
inline void Stop() { Active = false; }

// Worker threads that start late (a loaded machine) allocate their own thread state: bring
// every worker up before counting, without waiting more than a second.
inline void BringUpWorkers() {
    const int workers = Rendering::ParallelRender::ProcessorCount();
    std::atomic<int> arrived{0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    tbb::parallel_for(0, workers, [&](int) {
        arrived.fetch_add(1);
        while (arrived.load() < workers && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    }, tbb::simple_partitioner());
}

} // namespace Orvanti::Testing::HeapProbe
