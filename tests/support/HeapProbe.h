// What the test binary's one replaced global operator new (in
// rendering/PipelineAllocationTest.cpp) records while the probe is on: how many requests
// were made and the largest one. Off, it records nothing, so other tests are unaffected.
#pragma once

#include <atomic>
#include <cstddef>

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

} // namespace Orvanti::Testing::HeapProbe
