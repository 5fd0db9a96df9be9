// Tube mesh at 1280×720: whole frames and the geometry building alone, for the default
// record and the heaviest documented settings (48 segments, relief on both tubes, every
// tentacle slot filled with 12 × 15 tentacles, which fills the outer mesh), on one worker
// thread and on all. The frame copy is the reference every figure is read against.
// Rasteriser time ≈ frame − geometry − clear (one 3.7 MB fill, about half a frame copy).
// Counters: triangles per frame, allocs_per_frame (operator new calls in the timed frames,
// after warm-up).
#include <benchmark/benchmark.h>

#include <functional>

#define TOVREL_BENCH_COUNT_ALLOCATIONS // this program counts heap allocations per frame
#include "BenchSupport.h"
#include "effects/sources/tubemesh/TubeMeshEffect.h"
#include "rendering/FrameBuffer.h"

using namespace Orvanti::Rendering;
using namespace Orvanti::Effects::Sources;
using namespace Orvanti::Core::Effects::Params;

namespace {
constexpr int kW = 1280, kH = 720;

TubeMeshParams Record(bool heavy) {
    TubeMeshParams p;
    if (heavy) {
        p.TubeSegments = 48;
        p.TentacleDensity = 1.0f;
        p.TentacleUSteps = 12;
        p.TentacleSides = 15;
        p.InnerReliefAmount = 0.12f;
        p.OuterReliefAmount = 0.35f;
        p.ProceduralTextureJson = R"({"style": 0, "seed": 7})";
    }
    return p;
}

EffectContext Context(float t, ParamsPtr params) {
    return EffectContext{.Time = t, .DeltaTime = 1.0f / 60.0f, .Params = std::move(params), .ClipLocalSeconds = t};
}

// Frames at 60 per second of effect time from t = 1 (the first one warms the caches).
void Run(benchmark::State& state, const std::function<void(float)>& frame) {
    float t = 1.0f;
    Orvanti::Bench::RunFramesInArena(state, [&] { frame(t); t += 1.0f / 60.0f; });
}

void BM_FrameCopy(benchmark::State& state) { Orvanti::Bench::RunFrameCopy(state, FrameBuffer(kW, kH)); }

void BM_TubeMesh(benchmark::State& state) {
    const ParamsPtr params = MakeParams(Record(state.range(1) != 0));
    TubeMeshEffect e;
    FrameBuffer target(kW, kH);
    Run(state, [&](float t) { e.Render(Context(t, params), target); });
    const int triangles = (e.OuterCount() + e.InnerCount()) / 3;
    state.counters["triangles"] = triangles;
    state.SetItemsProcessed(state.iterations() * triangles);
}

void BM_TubeMeshGeometry(benchmark::State& state) {
    const TubeMeshParams p = Record(state.range(1) != 0);
    TubeMeshEffect e;
    Run(state, [&](float t) { e.BuildGeometry(p, t); });
    state.counters["triangles"] = (e.OuterCount() + e.InnerCount()) / 3;
}

void ThreadsHeavy(benchmark::internal::Benchmark* b) {
    b->ArgNames({"threads", "heavy"});
    for (int threads : {1, 0})
        for (int heavy : {0, 1}) b->Args({threads, heavy});
}
} // namespace

BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TubeMesh)->Apply(ThreadsHeavy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TubeMeshGeometry)->Apply(ThreadsHeavy)->Unit(benchmark::kMillisecond)->UseRealTime();
