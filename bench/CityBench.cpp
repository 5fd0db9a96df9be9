// City fly-through at 1280×720: generating the city, building the whole effect, and the
// per-frame cost over a scripted 100 s of frame times (30 frames per second, through the
// billboard approaches and full-screen showings), on one thread and on all, next to the
// frame copy. Counters split city-view frames from full-screen frames and count heap
// allocations per frame after the first second.
#define TOVREL_BENCH_COUNT_ALLOCATIONS
#include "BenchSupport.h"

#include <chrono>
#include <limits>
#include <memory>

#include "city/CityGenerator.h"
#include "effects/sources/city/CityFlythroughSourceEffect.h"
#include "rendering/FrameBuffer.h"
#include "rendering/ParallelRender.h"

using Orvanti::City::CityGenerator;
using Orvanti::City::DirectorState;
using Orvanti::Effects::Sources::CityFlythroughSourceEffect;
using Orvanti::Rendering::EffectContext;
using Orvanti::Rendering::FrameBuffer;
using Orvanti::Rendering::ParallelRender;

namespace {
constexpr int kW = 1280, kH = 720;
constexpr int kFps = 30;
constexpr int kScriptFrames = 100 * kFps;

void BM_FrameCopy(benchmark::State& state) { Orvanti::Bench::RunFrameCopy(state, FrameBuffer(kW, kH)); }
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CityGenerate(benchmark::State& state) {
    const auto spec = CityFlythroughSourceEffect::FlythroughSpec();
    for (auto _ : state) benchmark::DoNotOptimize(CityGenerator::Generate(spec));
}
BENCHMARK(BM_CityGenerate)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CityConstruct(benchmark::State& state) {
    for (auto _ : state) {
        CityFlythroughSourceEffect fx(kW, kH);
        benchmark::DoNotOptimize(fx.Width);
    }
}
BENCHMARK(BM_CityConstruct)->Unit(benchmark::kMillisecond)->UseRealTime();

// range(0): 1 = all threads, 0 = one thread. One iteration = the whole 100 s script on a
// fresh effect (built outside the timing).
void BM_CityScript100s(benchmark::State& state) {
    const bool was = ParallelRender::UseParallel.exchange(state.range(0) != 0 && ParallelRender::ProcessorCount() > 1);
    FrameBuffer fb(kW, kH);
    Orvanti::Sequencing::SequencerState seq;
    using Clock = std::chrono::steady_clock;
    double cityMs = 0, fullMs = 0, worstMs = 0;
    long cityFrames = 0, fullFrames = 0, allocations = 0, countedFrames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto fx = std::make_unique<CityFlythroughSourceEffect>(kW, kH);
        state.ResumeTiming();
        for (int i = 0; i < kScriptFrames; ++i) {
            const float t = static_cast<float>(i) / kFps;
            const EffectContext ctx{.Time = t, .DeltaTime = 1.0f / kFps, .State = seq};
            const long before = Orvanti::Bench::AllocationCount.load();
            const auto start = Clock::now();
            fx->Render(ctx, fb);
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            if (i >= kFps) {
                allocations += Orvanti::Bench::AllocationCount.load() - before;
                ++countedFrames;
            }
            worstMs = std::max(worstMs, ms);
            if (fx->Director.State == DirectorState::Fullscreen) {
                fullMs += ms;
                ++fullFrames;
            } else {
                cityMs += ms;
                ++cityFrames;
            }
            benchmark::ClobberMemory();
        }
        state.PauseTiming();
        fx.reset();
        state.ResumeTiming();
    }
    ParallelRender::UseParallel = was;
    state.counters["threads"] = state.range(0) != 0 ? ParallelRender::ProcessorCount() : 1;
    state.counters["ms_per_frame"] = (cityMs + fullMs) / static_cast<double>(cityFrames + fullFrames);
    state.counters["city_ms"] = cityFrames ? cityMs / static_cast<double>(cityFrames) : 0.0;
    state.counters["fullscreen_ms"] = fullFrames ? fullMs / static_cast<double>(fullFrames) : 0.0;
    state.counters["fullscreen_share"] = static_cast<double>(fullFrames) / static_cast<double>(cityFrames + fullFrames);
    state.counters["worst_ms"] = worstMs;
    state.counters["allocs_per_frame"] = countedFrames ? static_cast<double>(allocations) / countedFrames : 0.0;
}
BENCHMARK(BM_CityScript100s)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
