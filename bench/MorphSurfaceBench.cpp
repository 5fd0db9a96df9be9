// Morph surface at 1280×720: ms per frame with the default record (torus, 40 × 40) and the
// heaviest documented settings (64 × 64 grid between the two shapes with numeric normals,
// half morphed, twisted and pulsed, a texture program baked on, the environment term),
// on one worker thread and on all; beside it the same heavy grid as 3-pixel wire edges
// (drawn on the calling thread) and the mesh building alone, to read off the rasteriser's
// share. The frame copy is the reference. Arguments: threads (1, or 0 = all), heavy (0/1).
#include <benchmark/benchmark.h>

#define TOVREL_BENCH_COUNT_ALLOCATIONS // this program counts heap allocations per frame
#include "BenchSupport.h"
#include "MeshBenchSupport.h"
#include "effects/sources/surfaces/MorphSurfaceSourceEffect.h"
#include "rendering/FrameBuffer.h"
#include "textures/TextureProgram.h"

using namespace Orvanti::Rendering;
using namespace Orvanti::Effects::Sources;
using namespace Orvanti::Core::Effects::Params;

namespace {
constexpr int kW = Orvanti::Bench::kMeshW, kH = Orvanti::Bench::kMeshH;

MorphSurfaceParams Record(bool heavy) {
    MorphSurfaceParams p;
    if (heavy) {
        p.ShapeA = SurfaceShape::TwistedTorus;
        p.ShapeB = SurfaceShape::RoundedBox;
        p.MorphT = 0.5f;
        p.SubdivU = p.SubdivV = 64;
        p.TwistAmount = 1.5f;
        p.PulseAmount = 0.2f;
        p.Scale = 1.4f;
        p.EnvBlend = 0.4f;
        p.EnvBlendMode = SurfaceEnvBlendMode::Overlay;
        p.TextureProgram = Orvanti::Core::Textures::TextureStudio::TextureProgram::Default();
    }
    return p;
}

void BM_FrameCopy(benchmark::State& state) { Orvanti::Bench::RunFrameCopy(state, FrameBuffer(kW, kH)); }

void BM_MorphSurface(benchmark::State& state) {
    const ParamsPtr params = MakeParams(Record(state.range(1) != 0));
    MorphSurfaceSourceEffect e(kW, kH);
    FrameBuffer target(kW, kH);
    Orvanti::Bench::RunMeshFrames(state, [&](float t) { e.Render(Orvanti::Bench::MeshContext(t, params), target); });
    state.counters["triangles"] = e.VertexCount() / 3;
}

void BM_MorphSurfaceWire(benchmark::State& state) {
    MorphSurfaceParams p = Record(state.range(1) != 0);
    p.WireframeEnabled = true;
    p.WireframeThickness = 3;
    const ParamsPtr params = MakeParams(p);
    MorphSurfaceSourceEffect e(kW, kH);
    FrameBuffer target(kW, kH);
    Orvanti::Bench::RunMeshFrames(state, [&](float t) { e.Render(Orvanti::Bench::MeshContext(t, params), target); });
    state.counters["triangles"] = e.VertexCount() / 3;
}

void BM_MorphSurfaceMesh(benchmark::State& state) {
    const MorphSurfaceParams p = Record(state.range(1) != 0);
    MorphSurfaceSourceEffect e(kW, kH);
    Orvanti::Bench::RunMeshFrames(state, [&](float t) { e.BuildMesh(p, t); });
    state.counters["triangles"] = e.VertexCount() / 3;
}

void SerialHeavy(benchmark::internal::Benchmark* b) {
    b->ArgNames({"threads", "heavy"});
    for (int heavy : {0, 1}) b->Args({1, heavy});
}
} // namespace

BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MorphSurface)->Apply(Orvanti::Bench::MeshThreadsHeavy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MorphSurfaceWire)->Apply(Orvanti::Bench::MeshThreadsHeavy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MorphSurfaceMesh)->Apply(SerialHeavy)->Unit(benchmark::kMillisecond)->UseRealTime();
