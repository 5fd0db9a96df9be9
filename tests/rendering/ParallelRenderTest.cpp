/*
 * Checks the two loop splitters, RowRanges and Bands, which hand a body half-open [start, end)
 * ranges of a count. Collect gathers the ranges from any thread under a mutex and sorts them, so
 * that ExpectTiles can require an exact tiling of [0, count). Chunk sizes are checked only while
 * the global UseParallel switch is on; with it off, both splitters run the whole range inline.
 * Tests that flip the switch put the old value back before any fatal assertion could end the test
 * early.
 */
#include "rendering/ParallelRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include <oneapi/tbb/global_control.h>

namespace ParallelRenderTestFile {

using Orvanti::Rendering::ParallelRender;

namespace {
using Range = std::pair<int, int>;

std::vector<Range> Collect(void (*loop)(int, const ParallelRender::Body&), int count) {
    std::mutex m;
    std::vector<Range> ranges;
    loop(count, [&](int s, int e) {
        std::lock_guard lock(m);
        ranges.emplace_back(s, e);
    });
    // Chunks finish in any order, so sorting by start lets ExpectTiles compare neighbours.
    std::sort(ranges.begin(), ranges.end());
    return ranges;
}

// Bands also takes an optional band count, so a pointer to it would not match. These wrappers give
// both splitters the single two-argument type that Collect and the loops below expect.
void RowRanges(int n, const ParallelRender::Body& b) { ParallelRender::RowRanges(n, b); }
void Bands(int n, const ParallelRender::Body& b) { ParallelRender::Bands(n, b); }

// Chunks must tile [0, count) exactly, without gaps or overlap.
void ExpectTiles(const std::vector<Range>& r, int count) {
    // A fatal failure here returns only from this helper; the caller's checks still run.
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.front().first, 0);
    EXPECT_EQ(r.back().second, count);
    for (size_t i = 1; i < r.size(); ++i) EXPECT_EQ(r[i - 1].second, r[i].first);
}
} // namespace

TEST(ParallelRenderTest, SmallAndEmptyRangesRunInlineOrNotAtAll) {
    for (auto* loop : {&RowRanges, &Bands}) {
        const std::thread::id caller = std::this_thread::get_id();
        int calls = 0;
        // 63 rows run as one inline call on the caller's thread. Zero and negative counts never
        // call the body.
        loop(63, [&](int s, int e) {
            ++calls;
            EXPECT_EQ(s, 0);
            EXPECT_EQ(e, 63);
            EXPECT_EQ(std::this_thread::get_id(), caller);
        });
        EXPECT_EQ(calls, 1);
        loop(0, [&](int, int) { ADD_FAILURE(); });
        loop(-5, [&](int, int) { ADD_FAILURE(); });
    }
}

TEST(ParallelRenderTest, RowRangeChunksFollowProcessorCount) {
    const int procs = ParallelRender::ProcessorCount();
    for (int count : {64, 100, 720, 1081}) {
        auto r = Collect(&RowRanges, count);
        ExpectTiles(r, count);
        if (ParallelRender::UseParallel) {
            // On 8 processors, 720 rows give 720/(3 × 8) = 30 rows per chunk. Only the last chunk
            // may differ, so it is left out of the size check.
            const int chunk = std::max(1, count / (3 * procs));
            for (size_t i = 0; i + 1 < r.size(); ++i) EXPECT_EQ(r[i].second - r[i].first, chunk) << count;
        }
    }
}

TEST(ParallelRenderTest, BandsAreEqualCeilingSizedAndEndAtCount) {
    const int procs = ParallelRender::ProcessorCount();
    for (int count : {64, 100, 721}) {
        auto r = Collect(&Bands, count);
        ExpectTiles(r, count);
        if (ParallelRender::UseParallel) {
            // On 8 processors, 721 rows give n = 8 and a band size of ceil(721/8) = 91, with the
            // last band 721 − 7 × 91 = 84 rows. Fewer than n bands are accepted.
            const int n = std::min(count, procs);
            const int size = (count + n - 1) / n;
            EXPECT_LE(static_cast<int>(r.size()), n);
            for (size_t i = 0; i + 1 < r.size(); ++i) EXPECT_EQ(r[i].second - r[i].first, size);
        }
    }
    // Explicit band count: 100 rows in 8 bands of 13, the last one 9.
    std::mutex m;
    std::vector<Range> r;
    // The explicit band count is checked with the switch forced on. The old value is restored
    // before the ASSERT below can return.
    bool was = ParallelRender::UseParallel.exchange(true);
    ParallelRender::Bands(100, [&](int s, int e) { std::lock_guard l(m); r.emplace_back(s, e); }, 8);
    ParallelRender::UseParallel = was;
    std::sort(r.begin(), r.end());
    ASSERT_EQ(r.size(), 8u);
    EXPECT_EQ(r[0], Range(0, 13));
    EXPECT_EQ(r[7], Range(91, 100));
}

TEST(ParallelRenderTest, SwitchOffRunsWholeRangeInline) {
    bool was = ParallelRender::UseParallel.exchange(false);
    int calls = 0;
    ParallelRender::RowRanges(1000, [&](int s, int e) { ++calls; EXPECT_EQ(s, 0); EXPECT_EQ(e, 1000); });
    ParallelRender::Bands(1000, [&](int s, int e) { ++calls; EXPECT_EQ(s, 0); EXPECT_EQ(e, 1000); });
    ParallelRender::UseParallel = was;
    EXPECT_EQ(calls, 2);
}

TEST(ParallelRenderTest, BodyExceptionReachesCaller) {
    bool was = ParallelRender::UseParallel.exchange(true);
    // The throw happens on whichever thread runs the chunk starting at 0, and it must surface from
    // RowRanges in the calling thread.
    EXPECT_THROW(ParallelRender::RowRanges(500, [](int s, int) { if (s == 0) throw std::runtime_error("x"); }),
                 std::runtime_error);
    ParallelRender::UseParallel = was;
}

// Two threads (the load task and the main thread) render at once, each nesting row loops
// inside pool tasks, on a pool limited to two workers: everything completes, every row once.
TEST(ParallelRenderTest, ConcurrentNestedLoopsOnTwoWorkersComplete) {
    // Caps the pool at two workers for as long as limit lives, so both threads' nested loops must
    // share them and still finish.
    tbb::global_control limit(tbb::global_control::max_allowed_parallelism, 2);
    bool was = ParallelRender::UseParallel.exchange(true);
    constexpr int kOuter = 96, kInner = 200, kRounds = 20;
    auto work = [&](std::vector<std::atomic<int>>& hits) {
        for (int round = 0; round < kRounds; ++round) {
            ParallelRender::RowRanges(kOuter, [&](int s, int e) {
                for (int i = s; i < e; ++i)
                    ParallelRender::Bands(kInner, [&](int bs, int be) {
                        // Each (row, column) cell has its own counter, so a skipped or repeated
                        // chunk shows up as a count other than kRounds.
                        for (int j = bs; j < be; ++j) hits[static_cast<size_t>(i) * kInner + j].fetch_add(1);
                    });
            });
        }
    };
    std::vector<std::atomic<int>> a(kOuter * kInner), b(kOuter * kInner);
    std::thread t([&] { work(a); });
    work(b);
    t.join();
    ParallelRender::UseParallel = was;
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].load(), kRounds);
        ASSERT_EQ(b[i].load(), kRounds);
    }
}

} // namespace ParallelRenderTestFile
