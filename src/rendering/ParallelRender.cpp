/*
 * Implements the row loops on oneTBB's parallel_for. RowRanges and Bands call the body once on the
 * caller's thread when parallelism is off or there are fewer than kInlineBelowRows items.
 * Otherwise they cut [0, count) into fixed ranges themselves and use simple_partitioner, so each
 * outer index becomes its own task. For hands the whole range to TBB's default partitioner
 * instead.
 */
#include "rendering/ParallelRender.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/info.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>

namespace Orvanti::Rendering {

namespace {
constexpr int kInlineBelowRows = 64;

int DetectProcessors() { return std::max(1, tbb::info::default_concurrency()); }
} // namespace

// Set during static initialisation, so a host with one processor starts with parallelism off.
std::atomic<bool> ParallelRender::UseParallel{DetectProcessors() > 1};

int ParallelRender::ProcessorCount() {
    // Held in a function-local static and computed only on the first call.
    static const int count = DetectProcessors();
    return count;
}

void ParallelRender::RowRanges(int count, const Body& body) {
    if (count <= 0) return;
    if (!UseParallel.load(std::memory_order_relaxed) || count < kInlineBelowRows) {
        body(0, count);
        return;
    }
    // Example: 100 rows on 8 processors gives chunk 100 / 24 = 4 and 25 chunks, the last one
    // covering 96..100.
    const int chunk = std::max(1, count / (3 * ProcessorCount()));
    const int chunks = (count + chunk - 1) / chunk;
    tbb::parallel_for(tbb::blocked_range<int>(0, chunks, 1), [&](const tbb::blocked_range<int>& r) {
        for (int c = r.begin(); c != r.end(); ++c) {
            const int start = c * chunk;
            body(start, std::min(count, start + chunk));
        }
    }, tbb::simple_partitioner());
}

void ParallelRender::Bands(int count, const Body& body, int bands) {
    if (count <= 0) return;
    if (!UseParallel.load(std::memory_order_relaxed) || count < kInlineBelowRows) {
        body(0, count);
        return;
    }
    if (bands <= 0) bands = ProcessorCount();
    // Example: 65 rows in 64 bands gives size 2, so bands 0..32 cover the rows and bands 33..63
    // start past count and are skipped below.
    const int n = std::min(count, bands);
    const int size = (count + n - 1) / n;
    tbb::parallel_for(tbb::blocked_range<int>(0, n, 1), [&](const tbb::blocked_range<int>& r) {
        for (int i = r.begin(); i != r.end(); ++i) {
            const int start = i * size;
            const int end = std::min(count, start + size);
            if (start < end) body(start, end);
        }
    }, tbb::simple_partitioner());
}

void ParallelRender::For(int count, const Body& body) {
    if (count <= 0) return;
    // TBB chooses the range sizes here, so the body may be given any split of [0, count).
    tbb::parallel_for(tbb::blocked_range<int>(0, count), [&](const tbb::blocked_range<int>& r) {
        body(r.begin(), r.end());
    });
}

} // namespace Orvanti::Rendering
