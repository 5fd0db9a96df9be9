// Woven tube at 1280×720: ms per frame with the defaults, with the heaviest documented
// settings (every sector filled, closer rings, thin fog so the march runs to MaxDistance,
// more steps), with the show's settings (drop 2's background: 32 steps, no occlusion) and
// with the dense weave of assets/scenes/tube-weave.json (its second clip, where the scene
// bench finds that scene heaviest), one thread and all, beside the frame copy. The effect ignores quality and
// resolution scale, so there is one size only.
// Counters: allocs_per_frame (operator new calls per timed frame after the warm-up),
// evals_per_s (scene evaluations: march steps plus the normal and occlusion samples of hits, of
// every pixel traced: the 4-lane frames trace only traced_share of them),
// steps_per_ray, traced_share (the share of the last frame's pixels traced; the rest were blended).
#include <benchmark/benchmark.h>

#include <oneapi/tbb/task_arena.h>

#include <algorithm>

#define TOVREL_BENCH_COUNT_ALLOCATIONS // this program counts heap allocations per frame
#include "BenchSupport.h"
#include "effects/sources/raymarch/TubeWeaveEffect.h"
#include "rendering/FrameBuffer.h"
#include "rendering/ParallelRender.h"

using namespace Orvanti::Rendering;
using namespace Orvanti::Effects::Sources;
using namespace Orvanti::Core::Effects::Params;

namespace {
constexpr int kW = 1280, kH = 720;
constexpr float kT = 4.0f;

TubeWeaveParams Heaviest() {
    TubeWeaveParams p;
    p.TentacleDensity = 1.0f;
    p.TentaclesPerRing = 12;
    p.RingSpacingZ = 0.9f;
    p.FogDensity = 0.03f;
    p.MaxSteps = 96;
    return p;
}

// As assets/scenes/demo-drop2-weave.json sets it.
TubeWeaveParams Show() {
    TubeWeaveParams p;
    p.CamForwardSpeed = 4.0f;
    p.MaxSteps = 32;
    p.MaxDistance = 18.0f;
    p.FogDensity = 0.12f;
    p.AoStrength = 0.0f;
    p.EmissivePulseSpeed = 5.5f;
    return p;
}

// The second clip of assets/scenes/tube-weave.json: eleven sectors, nearly all filled,
// closer rings, more twist and sag, strong pulses.
TubeWeaveParams DenseWeave() {
    TubeWeaveParams p;
    p.TentaclesPerRing = 11;
    p.TentacleDensity = 0.85f;
    p.RingSpacingZ = 1.0f;
    p.InnerTwistRate = 0.55f;
    p.InnerTwistSpeed = 0.35f;
    p.TentacleSag = 0.3f;
    p.CamForwardSpeed = 1.8f;
    p.BaseColorAR = 0.95f, p.BaseColorAG = 0.55f, p.BaseColorAB = 0.3f;
    p.BaseColorBR = 0.5f, p.BaseColorBG = 0.15f, p.BaseColorBB = 0.3f;
    p.GlowColorR = 1.0f, p.GlowColorG = 0.45f, p.GlowColorB = 0.2f;
    p.FogColorR = 0.12f, p.FogColorG = 0.04f, p.FogColorB = 0.06f;
    p.EmissivePulseStrength = 1.6f;
    p.EmissivePulseDensity = 9.0f;
    return p;
}
constexpr float kDenseT = 7.4f;  // clip-local: the middle of the scene bench's three windows

enum Settings { kDefaults = 0, kHeaviest = 1, kShow = 2, kDense = 3, kSettingsCount };

TubeWeaveParams Settings(int64_t which) {
    return which == kHeaviest ? Heaviest() : which == kShow ? Show() : which == kDense ? DenseWeave() : TubeWeaveParams{};
}
float TimeOf(int64_t which) { return which == kDense ? kDenseT : kT; }

struct Counts {
    double Rays = 0, Steps = 0, Evaluations = 0;
};

Counts CountFrame(const TubeWeaveParams& p, float t) {
    TubeWeaveEffect probe;
    const SdfVec3 eye = TubeWeaveEffect::EyePosition(p, t);
    TubeWeaveEffect::Scene scene(p, t);
    scene.Table = probe.BuildTable(p, scene.Frame, eye.z);
    const float tanHalf = std::tan(0.6108653f);
    Counts c;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const float u = (x - kW * 0.5f) / kH * tanHalf, v = -(y - kH * 0.5f) / kH * tanHalf;
            SdfVec3 d{u, v, 1.0f};
            d = d * (1.0f / d.Length());
            const auto m = TubeWeaveEffect::March(eye, d, scene);
            c.Rays += 1;
            c.Steps += m.Steps;
            c.Evaluations += m.Steps;
            if (m.Hit)
                c.Evaluations += m.Distance > 0.6f * scene.Frame.MarchLimit ? 4 : 6 + (p.AoStrength > 0.001f ? 3 : 0);
        }
    return c;
}

void BM_FrameCopy(benchmark::State& state) { Orvanti::Bench::RunFrameCopy(state, FrameBuffer(kW, kH)); }

// Arguments: threads (1 or 0 = all), settings (0 = defaults, 1 = heaviest, 2 = the show's,
// 3 = the scene's dense weave).
void BM_TubeWeave(benchmark::State& state) {
    const TubeWeaveParams record = Settings(state.range(1));
    const ParamsPtr params = MakeParams(record);
    TubeWeaveEffect effect;
    FrameBuffer target(kW, kH);
    // The counts march every ray one by one: once per settings, not on every run of the
    // benchmark function, so that a profile of this program shows the frames.
    static Counts cached[kSettingsCount];
    static bool counted[kSettingsCount] = {};
    const auto which = static_cast<size_t>(std::clamp<int64_t>(state.range(1), 0, kSettingsCount - 1));
    const float t = TimeOf(state.range(1));
    if (!counted[which]) cached[which] = CountFrame(record, t), counted[which] = true;
    const Counts counts = cached[which];
    Orvanti::Bench::RunFramesInArena(state, [&] { effect.Render(EffectContext::Simple(t, 1.0f / 60.0f, params), target); });
    const double frames = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["evals_per_s"] = benchmark::Counter(counts.Evaluations * frames, benchmark::Counter::kIsRate);
    state.counters["steps_per_ray"] = counts.Steps / std::max(1.0, counts.Rays);
    state.counters["traced_share"] = static_cast<double>(effect.TracedLastFrame()) / (double(kW) * kH);
}
} // namespace

BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TubeWeave)
    ->ArgNames({"threads", "settings"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Args({1, 2})
    ->Args({0, 2})
    ->Args({1, 3})
    ->Args({0, 3})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
