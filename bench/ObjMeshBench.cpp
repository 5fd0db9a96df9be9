// OBJ model at 1280×720: ms per frame with the default record (no model: the placeholder
// grid) and the heaviest documented settings (a torus of 8192 triangles, turning about three
// axes, baked image, environment term, wire edges over the solid, a full pool of 64
// butterflies), on one worker thread and on all; beside it the rasteriser's solid pass and
// the wire edges alone, to read off the rasteriser's share and triangles per second. The
// frame copy is the reference. Arguments: threads (1, or 0 = all), heavy record (0/1).
#include <benchmark/benchmark.h>

#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#define TOVREL_BENCH_COUNT_ALLOCATIONS // this program counts heap allocations per frame
#include "BenchSupport.h"
#include "MeshBenchSupport.h"
#include "effects/sources/objmesh/ObjMeshSourceEffect.h"
#include "geometry/ObjLoader.h"
#include "rendering/FrameBuffer.h"
#include "rendering/ParallelRender.h"

using namespace Orvanti::Rendering;
using namespace Orvanti::Effects::Sources;
using namespace Orvanti::Core::Effects::Params;
using Orvanti::Core::Geometry::Mesh;

namespace {
constexpr int kW = Orvanti::Bench::kMeshW, kH = Orvanti::Bench::kMeshH;


Mesh Torus() {
    const int rings = 128, sides = 32;
    std::string obj;
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < sides; ++j) {
            const float a = 6.2831853f * i / rings, b = 6.2831853f * j / sides;
            const float r = 1.0f + 0.4f * std::cos(b);
            obj += "v " + std::to_string(r * std::cos(a)) + " " + std::to_string(0.4f * std::sin(b)) + " " +
                   std::to_string(r * std::sin(a)) + "\n";
        }
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < sides; ++j) {
            const int a = i * sides + j + 1, b = ((i + 1) % rings) * sides + j + 1;
            const int c = ((i + 1) % rings) * sides + (j + 1) % sides + 1, d = i * sides + (j + 1) % sides + 1;
            obj += "f " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
                   std::to_string(d) + "\n";
        }
    return Orvanti::Core::Geometry::ObjLoader::Parse(obj);
}

std::optional<DecodedImage> Image(const std::string&) {
    DecodedImage img;
    img.Width = img.Height = 256;
    img.Pixels.resize(256 * 256);
    for (int i = 0; i < 256 * 256; ++i) img.Pixels[i] = 0xFF000000u | (i & 0xFF) << 16 | (i >> 8) << 8 | 0x60u;
    return img;
}

ObjMeshParams Heavy() {
    ObjMeshParams p;
    p.ObjPath = "torus";
    p.TexturePath = "image";
    p.Scale = 1.4f;
    p.RotSpeedX = 0.3f;
    p.RotSpeedZ = 0.2f;
    p.TextureMode = SurfaceTextureMode::Baked;
    p.EnvBlend = 0.3f;
    p.TwoSided = true;
    p.WireframeOverlay = true;
    p.ButterflySpawnRate = 1000.0f;
    p.ButterflyLifetime = 1000.0f;
    p.ButterflySize = 3.0f;
    return p;
}


void BM_FrameCopy(benchmark::State& state) { Orvanti::Bench::RunFrameCopy(state, FrameBuffer(kW, kH)); }

void BM_ObjMesh(benchmark::State& state) {
    const Mesh torus = Torus();
    ObjMeshSourceEffect effect(
        kW, kH, [&](const std::string&) { return std::optional<Mesh>(torus); }, Image);
    FrameBuffer target(kW, kH);
    const ParamsPtr params = state.range(1) ? MakeParams(Heavy()) : nullptr;
    Orvanti::Bench::RunMeshFrames(state, [&](float t) { effect.Render(Orvanti::Bench::MeshContext(t, params), target); });
    state.counters["triangles"] = state.range(1) ? torus.VertexCount / 3 : 0;
}

// The solid pass (1) or the wire edges (0) of the heavy frame alone.
void BM_ObjMeshRasterizer(benchmark::State& state) {
    const Mesh torus = Torus();
    const ObjMeshParams p = Heavy();
    TriangleRasterizer rasterizer(kW, kH);
    std::optional<DecodedImage> image = Image("");
    rasterizer.Texture = image->Pixels;
    rasterizer.TextureWidth = rasterizer.TextureHeight = 256;
    std::vector<float> x(torus.X), y(torus.Y), z(torus.Z);
    for (int i = 0; i < torus.VertexCount; ++i) x[i] *= p.Scale, y[i] *= p.Scale, z[i] *= p.Scale;
    const SurfaceMaterial m{.ColorR = p.ColorR, .ColorG = p.ColorG, .ColorB = p.ColorB, .Ambient = p.Ambient,
                            .Diffuse = p.Diffuse, .Specular = p.Specular, .SpecularPower = p.SpecularPower,
                            .TextureMode = p.TextureMode, .EnvBlend = p.EnvBlend, .TextureFreqU = p.TextureFreqU,
                            .TextureFreqV = p.TextureFreqV, .TwoSided = p.TwoSided};
    FrameBuffer target(kW, kH);
    const bool solid = state.range(1) != 0;
    Orvanti::Bench::RunMeshFrames(state, [&](float) {
        constexpr float kNoFog = std::numeric_limits<float>::max();
        rasterizer.BeginFrame(p.CameraZ, p.FovDegrees, kNoFog, kNoFog, 0, 0, 0);
        if (solid)
            rasterizer.RasterizeTriangles(target, x, y, z, torus.NX, torus.NY, torus.NZ, torus.U, torus.V,
                                          torus.VertexCount, m, p.LightX, p.LightY, p.LightZ, 0.0f);
        else
            rasterizer.DrawWireframeEdges(target, x, y, z, torus.VertexCount, p.ColorR, p.ColorG, p.ColorB, 1);
    });
    state.counters["triangles_per_s"] = benchmark::Counter(static_cast<double>(torus.VertexCount / 3),
                                                           benchmark::Counter::kIsIterationInvariantRate);
}

void ThreadsSolid(benchmark::internal::Benchmark* b) {
    b->ArgNames({"threads", "solid"});
    for (int threads : {1, 0})
        for (int solid : {1, 0}) b->Args({threads, solid});
}
} // namespace

BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjMesh)->Apply(Orvanti::Bench::MeshThreadsHeavy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ObjMeshRasterizer)->Apply(ThreadsSolid)->Unit(benchmark::kMillisecond)->UseRealTime();
