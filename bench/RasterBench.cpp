// 3-D drawing toolkit at 1280×720: the triangle rasteriser (meshes of 10k, 50k and 150k
// vertices, one thread or all, exact scalar or fast 4-lane spans, Solid or Baked), the
// wire renderer at two glow widths and the metaball mesher, beside the frame-copy
// reference and, before and after the rasteriser, llvmpipe's lit 50,000-triangle torus
// from the shared anchors (the 150k-vertex mesh here is 50,000 triangles). The
// "allocs/frame" counter counts heap allocations inside the timed loop after warm-up; the
// rasteriser cases carry a hash of their frame as label.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#define TOVREL_BENCH_COUNT_ALLOCATIONS // this program counts heap allocations per frame
#include "AnchorSupport.h"
#include "BenchSupport.h"
#include "geometry/Mesh.h"
#include "rendering/FrameBuffer.h"
#include "rendering/MetaballMesher.h"
#include "rendering/ParallelRender.h"
#include "rendering/TriangleRasterizer.h"
#include "rendering/WireRenderer.h"

using namespace Orvanti::Rendering;
using Orvanti::Core::Effects::Params::SurfaceTextureMode;
using Orvanti::Core::Geometry::Mesh;

namespace {
constexpr int kW = 1280, kH = 720;

void BM_FrameCopy(benchmark::State& state) { Orvanti::Bench::RunFrameCopy(state, FrameBuffer(kW, kH)); }
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond);

void BM_LlvmpipeMesh50kBefore(benchmark::State& state) { Orvanti::Bench::RunGlbenchAnchor(state, "mesh50k"); }
BENCHMARK(BM_LlvmpipeMesh50kBefore)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A lumpy torus of about `vertices` corners in front of the camera, filling the middle of
// the frame with front and back layers so the depth test rejects about half the fragments.
Mesh Torus(int vertices) {
    const int triangles = vertices / 3;
    const int rings = std::max(3, static_cast<int>(std::sqrt(triangles / 2.0 / 3.0)));
    const int sides = std::max(3, triangles / (2 * rings));
    Mesh m;
    m.Resize(2 * rings * sides * 3);
    int k = 0;
    auto corner = [&](int i, int j) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(rings);
        const float b = 6.2831853f * static_cast<float>(j) / static_cast<float>(sides);
        const float r = 0.45f + 0.03f * std::sin(7.0f * a + 5.0f * b);
        const float cx = std::cos(a), cy = std::sin(a);
        m.NX[k] = std::cos(b) * cx, m.NY[k] = std::cos(b) * cy, m.NZ[k] = std::sin(b);
        m.X[k] = 1.1f * cx + r * m.NX[k], m.Y[k] = 1.1f * cy + r * m.NY[k], m.Z[k] = 0.6f * m.X[k] + r * m.NZ[k];
        m.U[k] = static_cast<float>(i) / rings, m.V[k] = static_cast<float>(j) / sides;
        ++k;
    };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < sides; ++j) {
            corner(i, j), corner(i + 1, j), corner(i + 1, j + 1);
            corner(i, j), corner(i + 1, j + 1), corner(i, j + 1);
        }
    return m;
}

// Args: vertices, all threads (0/1), 4-lane (0/1), Baked (0/1).
void BM_Rasterize(benchmark::State& state) {
    const Mesh mesh = Torus(static_cast<int>(state.range(0)));
    ParallelRender::UseParallel = state.range(1) != 0;
    TriangleRasterizer::UseSimd = state.range(2) != 0;
    const bool baked = state.range(3) != 0;
    TriangleRasterizer r(kW, kH);
    std::vector<uint32_t> texture(256 * 256);
    for (size_t i = 0; i < texture.size(); ++i) texture[i] = static_cast<uint32_t>(i * 2654435761u);
    r.Texture = texture;
    r.TextureWidth = r.TextureHeight = 256;
    FrameBuffer fb(kW, kH);
    const SurfaceMaterial m{.ColorR = 0.8f, .ColorG = 0.5f, .ColorB = 0.3f, .Ambient = 0.15f, .Diffuse = 0.75f,
                            .Specular = 0.5f, .SpecularPower = 24,
                            .TextureMode = baked ? SurfaceTextureMode::Baked : SurfaceTextureMode::Solid};
    auto frame = [&] {
        r.BeginFrame(-3.2f, 60, 2.0f, 5.0f, 0.05f, 0.05f, 0.1f);
        if (baked) r.RasterizeTriangles(fb, mesh, m, 0.4f, 0.6f, -0.7f, 0);
        else r.RasterizeTriangles(fb, mesh.X, mesh.Y, mesh.Z, mesh.NX, mesh.NY, mesh.NZ, mesh.VertexCount, m, 0.4f, 0.6f, -0.7f, 0);
    };
    frame(); // warm-up: scratch grows here
    int64_t covered = 0;
    uint32_t hash = 2166136261u; // FNV-1a over the frame's pixels: a change of code that keeps the picture keeps it
    for (uint32_t p : fb.Pixels) {
        covered += p != 0;
        for (int i = 0; i < 4; ++i) hash = (hash ^ ((p >> (8 * i)) & 255u)) * 16777619u;
    }
    char label[24];
    std::snprintf(label, sizeof label, "frame %08X", hash);
    state.SetLabel(label);
    const long before = Orvanti::Bench::AllocationCount.load();
    for (auto _ : state) {
        frame();
        benchmark::ClobberMemory();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["allocs/frame"] = static_cast<double>(Orvanti::Bench::AllocationCount.load() - before) / frames;
    state.counters["tri/s"] = benchmark::Counter(frames * (mesh.VertexCount / 3), benchmark::Counter::kIsRate);
    state.counters["covered px/s"] = benchmark::Counter(frames * static_cast<double>(covered), benchmark::Counter::kIsRate);
    state.counters["threads"] = ParallelRender::UseParallel ? ParallelRender::ProcessorCount() : 1;
    ParallelRender::UseParallel = ParallelRender::ProcessorCount() > 1;
    TriangleRasterizer::UseSimd = true;
}
BENCHMARK(BM_Rasterize)
    ->ArgNames({"verts", "allThreads", "simd", "baked"})
    ->ArgsProduct({{10000, 50000, 150000}, {0, 1}, {0, 1}, {0}})
    ->ArgsProduct({{10000, 50000, 150000}, {0, 1}, {1}, {1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_LlvmpipeMesh50kAfter(benchmark::State& state) { Orvanti::Bench::RunGlbenchAnchor(state, "mesh50k"); }
BENCHMARK(BM_LlvmpipeMesh50kAfter)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Args: glow width in pixels.
void BM_WireSegments(benchmark::State& state) {
    constexpr int kSegments = 2000;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> p(-1.5f, 1.5f), z(0.5f, 4.0f);
    std::vector<float> x0, y0, z0, x1, y1, z1, in(kSegments, 1.0f);
    std::vector<uint32_t> col(kSegments, 0x40C0FF);
    for (int i = 0; i < kSegments; ++i) {
        const float cx = p(rng), cy = p(rng), cz = z(rng);
        x0.push_back(cx), y0.push_back(cy), z0.push_back(cz);
        x1.push_back(cx + 0.3f * p(rng)), y1.push_back(cy + 0.3f * p(rng)), z1.push_back(cz + 0.2f * p(rng));
    }
    WireRenderer w(kW, kH);
    FrameBuffer fb(kW, kH);
    const float glow = static_cast<float>(state.range(0));
    auto frame = [&] {
        w.BeginFrame(-3, 60);
        w.DrawSegments(fb, {x0, y0, z0, x1, y1, z1, col, in, kSegments},
                       {.Thickness = 1.0f, .Glow = glow, .Additive = false, .FadeNear = 2.0f, .FadeFar = 6.0f,
                        .FadeFloor = 0.2f});
    };
    frame();
    const long before = Orvanti::Bench::AllocationCount.load();
    for (auto _ : state) {
        frame();
        benchmark::ClobberMemory();
    }
    state.counters["allocs/frame"] = static_cast<double>(Orvanti::Bench::AllocationCount.load() - before) / state.iterations();
    state.counters["seg/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSegments,
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WireSegments)->ArgName("glow")->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Args: cells per axis, balls, 4-lane field (0/1).
void BM_MesherBuild(benchmark::State& state) {
    const int cells = static_cast<int>(state.range(0)), count = static_cast<int>(state.range(1));
    MetaballMesher::UseSimd = state.range(2) != 0;
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> p(-0.7f, 0.7f);
    std::vector<float> bx, by, bz;
    for (int i = 0; i < count; ++i) bx.push_back(p(rng)), by.push_back(p(rng)), bz.push_back(p(rng));
    const float radius = count <= 5 ? 0.6f : 0.22f;
    MetaballMesher mesher(96, 150000);
    auto build = [&] {
        return mesher.Build({.X = bx, .Y = by, .Z = bz, .Count = count, .Radius = radius},
                            {.Min = {-1, -1, -1}, .Max = {1, 1, 1}, .Cells = {cells, cells, cells}, .Iso = 0.5f});
    };
    build();
    const long before = Orvanti::Bench::AllocationCount.load();
    for (auto _ : state) benchmark::DoNotOptimize(build());
    state.counters["allocs/build"] = static_cast<double>(Orvanti::Bench::AllocationCount.load() - before) / state.iterations();
    state.counters["verts"] = mesher.VertexCount;
    MetaballMesher::UseSimd = true;
}
BENCHMARK(BM_MesherBuild)
    ->ArgNames({"cells", "balls", "simd"})
    ->ArgsProduct({{48, 96}, {5, 100}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
