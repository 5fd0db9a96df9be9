// Alien lifeform at 1280×720: ms per frame with the defaults by raymarch quality (1, 0.5)
// and resolution scale (1, 0.5), with the heaviest documented settings (8 creatures of 16
// blobs, tumbling, full quality and size) and with the show's settings (two creatures of six
// blobs in the breakdown, mid-clip) and with the hybrid walkers of assets/scenes/alien-lifeform.json
// (its third clip, where the scene bench finds that scene heaviest), one thread and all,
// beside the frame copy.
// Counters: allocs_per_frame (operator new calls per timed frame after the warm-up),
// evals_per_s (terrain-and-blob evaluations: march steps plus the four normal samples of
// blob hits), steps_per_ray, traced_share (the share of the frame's pixels the refined trace
// traced, the rest blended).
#include <benchmark/benchmark.h>

#include <algorithm>

#define TOVREL_BENCH_COUNT_ALLOCATIONS // this program counts heap allocations per frame
#include "BenchSupport.h"
#include "effects/sources/raymarch/AlienLifeformEffect.h"
#include "effects/sources/raymarch/TraceSize.h"
#include "rendering/FrameBuffer.h"

using namespace Orvanti::Rendering;
using namespace Orvanti::Effects::Sources;
using namespace Orvanti::Core::Effects::Params;

namespace {
constexpr int kW = 1280, kH = 720;
constexpr float kT = 6.0f;
constexpr float kShowT = 1.7f;  // the middle of the breakdown's alien clip

AlienLifeformParams Heaviest() {
    AlienLifeformParams p;
    p.ClusterCount = 8;
    p.BlobCount = 16;
    p.WalkMode = AlienWalkMode::Tumble;
    p.ClusterZSpacing = 2.2f;
    return p;
}

// The breakdown's clip (assets/scenes/demo-breakdown.json).
AlienLifeformParams Show() {
    AlienLifeformParams p;
    p.ClusterCount = 2;
    p.BlobCount = 6;
    p.AtmosphereStrength = 0.5f;
    return p;
}

// The third clip of assets/scenes/alien-lifeform.json: two hybrid walkers of 12 blobs on
// steep ground under the following camera, darker shadows, a sharper highlight.
AlienLifeformParams Hybrid() {
    AlienLifeformParams p;
    p.WalkMode = AlienWalkMode::Hybrid;
    p.ClusterCount = 2;
    p.BlobCount = 12;
    p.TerrainAmplitude = 0.9f;
    p.TerrainFrequency = 0.9f;
    p.BounceAmplitude = 0.8f;
    p.CameraAnimSpeed = 0.0f;
    p.ShadowStrength = 0.8f;
    p.ShadowSoftness = 0.8f;
    p.EnvMapStrength = 0.6f;
    p.Shininess = 64.0f;
    return p;
}
constexpr float kHybridT = 8.3f;  // clip-local: the first of the scene bench's windows in that clip

enum Settings { kDefaults = 0, kHeaviest = 1, kShow = 2, kHybrid = 3 };

AlienLifeformParams Record(int settings) {
    return settings == kHeaviest ? Heaviest()
           : settings == kShow   ? Show()
           : settings == kHybrid ? Hybrid()
                                 : AlienLifeformParams{};
}

float TimeOf(int settings) { return settings == kShow ? kShowT : settings == kHybrid ? kHybridT : kT; }

EffectContext Context(const ParamsPtr& params, float quality, float scale, float t) {
    return EffectContext{.Time = t, .Params = params, .ClipLocalSeconds = t, .RaymarchQuality = quality,
                         .ResolutionScale = scale};
}

struct Counts {
    double Rays = 0, Steps = 0, Evaluations = 0;
};

// The march of every traced pixel of one frame, by the effect's own camera.
Counts CountFrame(const AlienLifeformParams& p, float quality, float scale, float t) {
    AlienLifeformEffect e;
    FrameBuffer probe(kW, kH);
    e.Render(Context(MakeParams(p), quality, 0.25f, t), probe);  // places the creatures and the camera
    const auto pose = e.ComputeCamera(t, p);
    SdfVec3 F = pose.Target - pose.Eye;
    F = F * (1.0f / F.Length());
    const float flat = std::sqrt(F.z * F.z + F.x * F.x);
    const SdfVec3 R{F.z / flat, 0.0f, -F.x / flat};
    const SdfVec3 U{F.y * R.z, F.z * R.x - F.x * R.z, -F.y * R.x};
    int w = kW, h = kH;
    ReducedTraceSize(kW, kH, scale, w, h);
    const int steps = AlienLifeformEffect::StepsForQuality(quality);
    const float tanHalf = 0.46630767f, aspect = static_cast<float>(w) / static_cast<float>(h);
    Counts c;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float v = (0.5f - (y + 0.5f) / h) * tanHalf, u = ((x + 0.5f) / w - 0.5f) * aspect * tanHalf;
            SdfVec3 d = F + R * u + U * v;
            d = d * (1.0f / d.Length());
            const auto m = e.MarchRay(pose.Eye, d, p, steps);
            c.Rays += 1;
            c.Steps += m.Steps;
            c.Evaluations += m.Steps + (m.Hit == AlienLifeformEffect::Blob ? 4 : 0);
        }
    return c;
}

void BM_FrameCopy(benchmark::State& state) { Orvanti::Bench::RunFrameCopy(state, FrameBuffer(kW, kH)); }

// Arguments: threads (1 or 0 = all), quality and scale in percent, settings (0 = defaults, 1 = heaviest,
// 2 = the show's, 3 = the scene's hybrid walkers).
void BM_AlienLifeform(benchmark::State& state) {
    const float quality = static_cast<float>(state.range(1)) / 100.0f;
    const float scale = static_cast<float>(state.range(2)) / 100.0f;
    const int settings = static_cast<int>(state.range(3));
    const AlienLifeformParams record = Record(settings);
    const float t = TimeOf(settings);
    const ParamsPtr params = MakeParams(record);
    AlienLifeformEffect effect;
    FrameBuffer target(kW, kH);
    const Counts counts = CountFrame(record, quality, scale, t);
    Orvanti::Bench::RunFramesInArena(state, [&] { effect.Render(Context(params, quality, scale, t), target); });
    const double frames = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["evals_per_s"] = benchmark::Counter(counts.Evaluations * frames, benchmark::Counter::kIsRate);
    state.counters["steps_per_ray"] = counts.Steps / std::max(1.0, counts.Rays);
    int w = kW, h = kH;
    ReducedTraceSize(kW, kH, scale, w, h);
    state.counters["traced_share"] = static_cast<double>(effect.TracedLastFrame()) / (double(w) * h);
}
} // namespace

BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlienLifeform)
    ->ArgNames({"threads", "quality", "scale", "settings"})
    ->Args({1, 100, 100, 0})
    ->Args({0, 100, 100, 0})
    ->Args({0, 50, 100, 0})
    ->Args({0, 100, 50, 0})
    ->Args({0, 50, 50, 0})
    ->Args({1, 100, 100, 1})
    ->Args({0, 100, 100, 1})
    ->Args({1, 100, 100, 2})
    ->Args({0, 100, 100, 2})
    ->Args({1, 100, 100, 3})
    ->Args({0, 100, 100, 3})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
