// The refined trace's own cost, with a tracer that does nothing but write a colour: what the
// two passes, the batching and the blend add to an effect's frame. "smooth" blends every
// pixel it can (a ramp), "noise" traces every pixel (no neighbours agree), "all" traces
// every pixel without the second pass (tolerance below zero).
#define TOVREL_BENCH_COUNT_ALLOCATIONS
#include "BenchSupport.h"

#include <vector>

#include "effects/sources/raymarch/RefinedTrace.h"

namespace {

using namespace Orvanti::Effects::Sources;

constexpr int kWidth = 1280, kHeight = 720;

void RunRefined(benchmark::State& state, bool noise, int tolerance) {
    RefinedTrace refined;
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    const auto tracer = [noise](TraceBatch& b) {
        for (int i = 0; i < b.Count; ++i) {
            const uint32_t v = noise ? static_cast<uint32_t>(b.Xs[i] * 7919 + b.Ys[i] * 104729)
                                     : static_cast<uint32_t>((b.Xs[i] + b.Ys[i]) / 8) * 0x010101u;
            b.Colours[i] = 0xFF000000u | (v & 0xFFFFFFu);
            b.Tags[i] = 1;
        }
    };
    Orvanti::Bench::RunFramesInArena(state, [&] { refined.Render(kWidth, kHeight, pixels.data(), tolerance, tracer); });
    state.counters["traced"] = static_cast<double>(refined.TracedLastFrame());
}

void BM_RefinedTraceSmooth(benchmark::State& state) { RunRefined(state, false, 8); }
void BM_RefinedTraceNoise(benchmark::State& state) { RunRefined(state, true, 8); }
void BM_RefinedTraceAll(benchmark::State& state) { RunRefined(state, false, -1); }

void BM_FrameCopy(benchmark::State& state) {
    Orvanti::Rendering::FrameBuffer source(kWidth, kHeight);
    Orvanti::Bench::RunFrameCopy(state, source);
}

} // namespace

BENCHMARK(BM_RefinedTraceSmooth)->ArgName("pool")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RefinedTraceNoise)->ArgName("pool")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RefinedTraceAll)->ArgName("pool")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
