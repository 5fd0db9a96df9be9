// Cube explosion at 1280×720: the simulation step alone, the drawing of one state alone,
// the mesh building inside the drawing, and whole frames, for the default record and the
// heaviest documented one (8 × 8 × 8 chunks with all-pairs contacts, 7 pieces per chunk,
// i.e. the full pool of 2,048 pieces), on one worker thread and on all. The frame copy is
// the reference every figure is read against. Rasteriser time ≈ draw − meshes − clear
// (the clear is one 3.7 MB fill, about half a frame copy). Counters: triangles per frame
// drawn, allocs_per_frame (operator new calls in the timed frames, after warm-up).
#include <benchmark/benchmark.h>

#define TOVREL_BENCH_COUNT_ALLOCATIONS // this program counts heap allocations per frame
#include "BenchSupport.h"
#include "effects/sources/cubeexplosion/CubeExplosionEffect.h"
#include "rendering/FrameBuffer.h"

using namespace Orvanti::Rendering;
using namespace Orvanti::Effects::Sources;
using namespace Orvanti::Core::Effects::Params;

namespace {
constexpr int kW = 1280, kH = 720;

CubeExplosionParams Record(bool heavy) {
    CubeExplosionParams p;
    if (heavy) p.FractureGrid = 8, p.DebrisPerChunk = 7;
    return p;
}

EffectContext Context(float t, ParamsPtr params) {
    return EffectContext{.Time = t, .DeltaTime = 1.0f / 60.0f, .Params = std::move(params), .ClipLocalSeconds = t};
}

// An instance advanced at 60 frames per second to `until` (0.6 s after the default explosion:
// the flash is over, every piece is in the air).
void AdvanceTo(CubeExplosionEffect& e, const CubeExplosionParams& p, float until) {
    for (float t = 0.0f; t <= until; t += 1.0f / 60.0f) e.Advance(p, t);
}

using Orvanti::Bench::RunFramesInArena;

void BM_FrameCopy(benchmark::State& state) { Orvanti::Bench::RunFrameCopy(state, FrameBuffer(kW, kH)); }

// One simulation step of 1/60 s per iteration, starting in the air after the explosion;
// the cycle runs on (and restarts) as the iterations go by.
void BM_CubeExplosionPhysics(benchmark::State& state) {
    const CubeExplosionParams p = Record(state.range(1) != 0);
    CubeExplosionEffect e;
    AdvanceTo(e, p, 2.0f);
    float t = 2.0f;
    RunFramesInArena(state, [&] { e.Advance(p, t += 1.0f / 60.0f); });
    state.counters["chunks"] = e.ChunkCount();
}

// Drawing one fixed state (clear, three rasteriser passes, no flash).
void BM_CubeExplosionDraw(benchmark::State& state) {
    const CubeExplosionParams p = Record(state.range(1) != 0);
    CubeExplosionEffect e;
    FrameBuffer target(kW, kH);
    AdvanceTo(e, p, 2.0f);
    RunFramesInArena(state, [&] { e.Draw(p, 2.0f, 0.0f, target); });
    const int triangles = (6 + e.BuildChunkMesh(0, 0) + e.BuildDebrisMesh(p, 0, 0)) / 3;
    state.counters["triangles"] = triangles;
    state.SetItemsProcessed(state.iterations() * triangles);
}

// The mesh building of the drawing alone (floor, chunks, debris), on the calling thread.
void BM_CubeExplosionMeshes(benchmark::State& state) {
    const CubeExplosionParams p = Record(state.range(1) != 0);
    CubeExplosionEffect e;
    AdvanceTo(e, p, 2.0f);
    int vertices = 0;
    RunFramesInArena(state, [&] { vertices = e.BuildFloor(p, 0, 0) + e.BuildChunkMesh(0, 0) + e.BuildDebrisMesh(p, 0, 0); });
    state.counters["triangles"] = vertices / 3;
}

// Whole frames through Render at 60 frames per second of effect time.
void BM_CubeExplosion(benchmark::State& state) {
    const ParamsPtr params = MakeParams(Record(state.range(1) != 0));
    CubeExplosionEffect e;
    FrameBuffer target(kW, kH);
    float t = 0.0f;
    RunFramesInArena(state, [&] { e.Render(Context(t += 1.0f / 60.0f, params), target); });
}

void ThreadsHeavy(benchmark::internal::Benchmark* b) {
    b->ArgNames({"threads", "heavy"});
    for (int threads : {1, 0})
        for (int heavy : {0, 1}) b->Args({threads, heavy});
}
} // namespace

BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CubeExplosionPhysics)->Apply(ThreadsHeavy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CubeExplosionDraw)->Apply(ThreadsHeavy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CubeExplosionMeshes)->Apply(ThreadsHeavy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CubeExplosion)->Apply(ThreadsHeavy)->Unit(benchmark::kMillisecond)->UseRealTime();
