// Metaball family at 1280×720: the metaball effect's stages (field, field + march,
// rasterisation) at grid resolutions 30 and 64, scalar and 4-lane, and whole frames of
// the metaball effect and the blob tunnel with defaults and heavy records, on one worker
// thread and on all; the frame copy is the reference every figure is read against.
// The counter allocs_per_frame counts operator new calls in the timed frames (after warm-up).
#include <benchmark/benchmark.h>

#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>

#define TOVREL_BENCH_COUNT_ALLOCATIONS // this program counts heap allocations per frame
#include "BenchSupport.h"
#include "effects/sources/metaballs/BlobTunnelSourceEffect.h"
#include "effects/sources/metaballs/MetaballMCSourceEffect.h"
#include "rendering/FrameBuffer.h"
#include "rendering/MetaballMesher.h"
#include "rendering/ParallelRender.h"
#include "rendering/TriangleRasterizer.h"
#include "textures/TextureProgram.h"

using namespace Orvanti::Rendering;
using namespace Orvanti::Effects::Sources;
using namespace Orvanti::Core::Effects::Params;

namespace {
constexpr int kW = 1280, kH = 720;

EffectContext Context(float t, ParamsPtr params) {
    Orvanti::Sequencing::SequencerState state;
    return EffectContext(t, 1.0f / 60.0f, nullptr, state, std::move(params), Orvanti::Core::GlobalFrameParams{}, true,
                         t, nullptr, nullptr, std::nullopt, 1.0f, 1.0f);
}

// Metaball heavy record: finest grid, texture program (built once, during warm-up), field
// ripple, three-axis rotation and an environment term.
ParamsPtr HeavyMetaballs() {
    MetaballParams p;
    p.GridResolution = 64;
    p.TextureProgram = Orvanti::Core::Textures::TextureStudio::TextureProgram::Default();
    p.RippleAmplitude = 0.3f;
    p.RotSpeedX = 0.4f, p.RotSpeedY = 0.7f, p.RotSpeedZ = 0.2f;
    p.EnvBlend = 0.4f;
    p.CameraZ = -1.9f;
    return MakeParams(p);
}
// Blob tunnel heavy record: the embedded show's peak, speed 20 with grid 100 (64 cells).
ParamsPtr HeavyTunnel() {
    BlobTunnelParams p;
    p.Speed = 20.0f;
    p.GridResolution = 100;
    return MakeParams(p);
}

struct ArenaScope {
    explicit ArenaScope(int threads) : arena(threads > 0 ? threads : tbb::task_arena::automatic) {}
    tbb::task_arena arena;
};

void RunFrames(benchmark::State& state, int threads, const std::function<void(float)>& frame) {
    ArenaScope scope(threads);
    float t = 1.0f;
    scope.arena.execute([&] { frame(t); }); // warm-up: texture, band buffers, rasteriser scratch
    const long before = Orvanti::Bench::AllocationCount.load();
    for (auto _ : state) {
        t += 1.0f / 60.0f;
        scope.arena.execute([&] { frame(t); });
        benchmark::ClobberMemory();
    }
    state.counters["allocs_per_frame"] = static_cast<double>(Orvanti::Bench::AllocationCount.load() - before) /
                                         static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["threads"] = threads > 0 ? threads : ParallelRender::ProcessorCount();
}

struct SimdScope {
    explicit SimdScope(bool on) : saved(MetaballMesher::UseSimd.load()) { MetaballMesher::UseSimd = on; }
    ~SimdScope() { MetaballMesher::UseSimd = saved; }
    bool saved;
};

// The metaball effect's mesh build for one grid: balls at time t, its box and threshold.
int BuildMetaballMesh(MetaballMesher& mesher, int resolution, float t, float iso) {
    MetaballParams p;
    p.GridResolution = resolution;
    std::array<float, 5> x{}, y{}, z{};
    MetaballMCSourceEffect::BallCentres(p, t, x, y, z);
    const auto g = MetaballMCSourceEffect::GridFor(p);
    return mesher.Build(
        {.X = x, .Y = y, .Z = z, .Count = 5, .Radius = MetaballMCSourceEffect::kBallRadius},
        {.Min = {-2.0f, -1.35f, -3.0f}, .Max = {2.0f, 1.35f, 3.0f}, .Cells = {g.Nx, g.Ny, g.Nz}, .Iso = iso});
}

void BM_FrameCopy(benchmark::State& state) { Orvanti::Bench::RunFrameCopy(state, FrameBuffer(kW, kH)); }

// Field alone: an iso level above every field value leaves no cell straddling, so besides
// the field only the cell scan (eight reads per cell) remains.
void BM_MetaballField(benchmark::State& state) {
    SimdScope simd(state.range(2) != 0);
    MetaballMesher mesher(64, 120000);
    const int resolution = static_cast<int>(state.range(1));
    RunFrames(state, static_cast<int>(state.range(0)),
              [&](float t) { benchmark::DoNotOptimize(BuildMetaballMesh(mesher, resolution, t, 1e9f)); });
}

// Field and march: the difference to BM_MetaballField is the marching.
void BM_MetaballFieldAndMarch(benchmark::State& state) {
    SimdScope simd(state.range(2) != 0);
    MetaballMesher mesher(64, 120000);
    const int resolution = static_cast<int>(state.range(1));
    int vertices = 0;
    RunFrames(state, static_cast<int>(state.range(0)),
              [&](float t) { vertices = BuildMetaballMesh(mesher, resolution, t, 0.2f); });
    state.counters["vertices"] = vertices;
}

// Rasterisation of one prepared mesh with the default material and light.
void BM_MetaballRaster(benchmark::State& state) {
    MetaballMesher mesher(64, 120000);
    const int count = BuildMetaballMesh(mesher, static_cast<int>(state.range(1)), 1.0f, 0.2f);
    TriangleRasterizer rasterizer(kW, kH);
    FrameBuffer target(kW, kH);
    const SurfaceMaterial material{.ColorR = 0.4f, .ColorG = 0.7f, .ColorB = 1.0f, .Ambient = 0.12f, .Diffuse = 0.75f,
                                   .Specular = 0.7f, .SpecularPower = 24.0f};
    RunFrames(state, static_cast<int>(state.range(0)), [&](float) {
        rasterizer.BeginFrame(-3.0f, 90.0f, 3.4e38f, 3.4e38f, 0, 0, 0);
        rasterizer.RasterizeTriangles(target, mesher.X, mesher.Y, mesher.Z, mesher.NX, mesher.NY, mesher.NZ, count,
                                      material, 1.0f, 1.5f, -2.0f, 0.0f);
    });
    state.counters["vertices"] = count;
}

void BM_MetaballsMC(benchmark::State& state) {
    MetaballMCSourceEffect effect(kW, kH);
    FrameBuffer target(kW, kH);
    const ParamsPtr params = state.range(1) ? HeavyMetaballs() : nullptr;
    RunFrames(state, static_cast<int>(state.range(0)), [&](float t) { effect.Render(Context(t, params), target); });
    state.counters["vertices"] = effect.VertexCount();
}

void BM_BlobTunnel(benchmark::State& state) {
    BlobTunnelSourceEffect effect(kW, kH);
    FrameBuffer target(kW, kH);
    const ParamsPtr params = state.range(1) ? HeavyTunnel() : nullptr;
    RunFrames(state, static_cast<int>(state.range(0)), [&](float t) { effect.Render(Context(t, params), target); });
    state.counters["vertices"] = effect.VertexCount();
    state.counters["balls"] = effect.LastBallCount();
}

// threads × grid resolution × 4-lane
void ThreadsGridSimd(benchmark::internal::Benchmark* b) {
    b->ArgNames({"threads", "grid", "simd"});
    for (int threads : {1, 0})
        for (int grid : {30, 64})
            for (int simd : {0, 1}) b->Args({threads, grid, simd});
}
void ThreadsGrid(benchmark::internal::Benchmark* b) {
    b->ArgNames({"threads", "grid"});
    for (int threads : {1, 0})
        for (int grid : {30, 64}) b->Args({threads, grid});
}
void ThreadsHeavy(benchmark::internal::Benchmark* b) {
    b->ArgNames({"threads", "heavy"});
    for (int threads : {1, 0})
        for (int heavy : {0, 1}) b->Args({threads, heavy});
}
} // namespace

BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MetaballField)->Apply(ThreadsGridSimd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MetaballFieldAndMarch)->Apply(ThreadsGridSimd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MetaballRaster)->Apply(ThreadsGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MetaballsMC)->Apply(ThreadsHeavy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlobTunnel)->Apply(ThreadsHeavy)->Unit(benchmark::kMillisecond);
