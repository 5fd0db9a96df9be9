// Face relief at 1280×720: ms per frame with the default record (64 × 64 dome, glow, dither,
// contrast) and the heaviest documented settings (128 × 128 grid, two 512 × 512 depth
// images morphing, a face image, a turn, glow, dither, noise and contrast), on one worker
// thread and on all; beside it the frame's stages alone (geometry, rasteriser, finishing
// passes) so the rasteriser's share and triangles per second can be read off. The frame
// copy is the reference. Arguments: threads (1, or 0 = all), heavy record (0/1).
#include <benchmark/benchmark.h>

#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <functional>
#include <limits>

#define TOVREL_BENCH_COUNT_ALLOCATIONS // this program counts heap allocations per frame
#include "BenchSupport.h"
#include "MeshBenchSupport.h"
#include "effects/sources/facerelief/FaceReliefEffect.h"
#include "effects/sources/facerelief/FaceReliefGrid.h"
#include "effects/sources/facerelief/FaceReliefPostPasses.h"
#include "rendering/FrameBuffer.h"
#include "rendering/ParallelRender.h"
#include "rendering/TriangleRasterizer.h"

using namespace Orvanti::Rendering;
using namespace Orvanti::Effects::Sources;
using namespace Orvanti::Core::Effects::Params;

namespace {
constexpr int kW = Orvanti::Bench::kMeshW, kH = Orvanti::Bench::kMeshH;


// Synthetic images: a radial depth ramp, a second one offset, a colour face.
std::optional<DecodedImage> Images(const std::string& path) {
    DecodedImage img;
    img.Width = img.Height = 512;
    img.Pixels.resize(512 * 512);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            const int cx = path == "b" ? 300 : 256;
            const int d = std::max(0, 255 - ((x - cx) * (x - cx) + (y - 256) * (y - 256)) / 256);
            img.Pixels[y * 512 + x] = path == "face" ? 0xFF000000u | (x / 2) << 16 | (y / 2) << 8 | 0x80u
                                                     : 0xFF000000u | d * 0x010101u;
        }
    return img;
}

FaceReliefParams Heavy() {
    FaceReliefParams p;
    p.FaceTexturePath = "face";
    p.DepthMapPath = "a";
    p.DepthMapPath2 = "b";
    p.DepthMorph = 0.5f;
    p.GridResolutionX = p.GridResolutionY = 128;
    p.DepthScale = 1.49f;
    p.FaceScale = 2.7f;
    p.YawDegrees = 20.0f;
    p.GlowStrength = 0.3f;
    p.NoiseStrength = 0.1f;
    return p;
}


void BM_FrameCopy(benchmark::State& state) { Orvanti::Bench::RunFrameCopy(state, FrameBuffer(kW, kH)); }

void BM_FaceRelief(benchmark::State& state) {
    FaceReliefEffect effect(kW, kH, Images);
    FrameBuffer target(kW, kH);
    const ParamsPtr params = state.range(1) ? MakeParams(Heavy()) : nullptr;
    Orvanti::Bench::RunMeshFrames(state, [&](float t) { effect.Render(Orvanti::Bench::MeshContext(t, params), target); });
}

// The stages of one frame, as the effect runs them.
struct Stages {
    FaceReliefParams p;
    FaceReliefGrid grid;
    TriangleRasterizer rasterizer{kW, kH};
    int count = 0;
    void Geometry() {
        grid.BuildVertices(p.GridResolutionX, p.GridResolutionY, p.FaceScale, p.DepthScale,
                           [](float u, float v) { return FaceReliefGrid::ParabolicDepth(u, v); });
        grid.ComputeNormals();
        grid.Place(FaceReliefGrid::BuildRotationMatrix(0.35f, 0.0f, 0.0f), 0.0f, 0.0f, p.CameraZ + 3.0f);
        count = grid.ExpandToTriangles();
    }
    void Raster(FrameBuffer& target) {
        const SurfaceMaterial m{.ColorR = 0.88f, .ColorG = 0.72f, .ColorB = 0.6f, .Ambient = 0.25f, .Diffuse = 0.9f,
                                .Specular = 0.25f, .SpecularPower = 18.0f, .TextureFreqU = 1, .TextureFreqV = 1};
        constexpr float kNoFog = std::numeric_limits<float>::max();
        rasterizer.BeginFrame(p.CameraZ, p.FovDegrees, kNoFog, kNoFog, 0, 0, 0);
        rasterizer.RasterizeTriangles(target, grid.TX, grid.TY, grid.TZ, grid.TNX, grid.TNY, grid.TNZ, grid.TU,
                                      grid.TV, count, m, p.LightX, p.LightY, p.LightZ, 0.0f);
    }
};

Stages MakeStages(bool heavy) {
    Stages s;
    if (heavy) s.p = Heavy();
    s.Geometry();
    return s;
}

void BM_FaceReliefGeometry(benchmark::State& state) {
    Stages s = MakeStages(state.range(1) != 0);
    Orvanti::Bench::RunMeshFrames(state, [&](float) { s.Geometry(); });
    state.counters["triangles"] = s.count / 3;
}

void BM_FaceReliefRasterizer(benchmark::State& state) {
    Stages s = MakeStages(state.range(1) != 0);
    FrameBuffer target(kW, kH);
    Orvanti::Bench::RunMeshFrames(state, [&](float) { s.Raster(target); });
    state.counters["triangles"] = s.count / 3;
    state.counters["triangles_per_s"] =
        benchmark::Counter(static_cast<double>(s.count / 3), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_FaceReliefPasses(benchmark::State& state) {
    const FaceReliefParams p = state.range(1) ? Heavy() : FaceReliefParams{};
    FrameBuffer target(kW, kH);
    std::fill(target.Pixels.begin(), target.Pixels.end(), 0xFF806040u);
    std::vector<uint32_t> scratch(target.PixelCount());
    Orvanti::Bench::RunMeshFrames(state, [&](float t) {
        namespace P = FaceReliefPasses;
        P::ApplyGlow(target, scratch, p.GlowStrength);
        P::ApplyDither(target, p.DitherStrength);
        if (p.NoiseStrength > 0.001f) P::ApplyNoise(target, p.NoiseStrength, t);
        P::ApplyContrastBrightness(target, p.Contrast, p.Brightness);
    });
}

} // namespace

BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceRelief)->Apply(Orvanti::Bench::MeshThreadsHeavy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FaceReliefGeometry)->Apply(Orvanti::Bench::MeshThreadsHeavy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FaceReliefRasterizer)->Apply(Orvanti::Bench::MeshThreadsHeavy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FaceReliefPasses)->Apply(Orvanti::Bench::MeshThreadsHeavy)->Unit(benchmark::kMillisecond)->UseRealTime();
