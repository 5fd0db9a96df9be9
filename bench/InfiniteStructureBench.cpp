// Infinite structure at 1280×720: ms per frame for preset 1 (the effect's default) at
// raymarch quality 1 and 0.5, resolution scale 1, 0.5 and 0.25, scalar and four-ray rows
// (through the refined trace), one thread and all; every preset at full settings, one thread
// and all (OrganicMesh traces the most pixels: its lattice's struts graze nearly every ray;
// PsychedelicVeils has the most terms: warp, rotation, twist, bend, flow and noise); and the interleaved lane
// march alone, 1, 2 and 4 groups of four rays, for scene evaluations per second.
// Counters: rays_per_s, evals_per_s (scene evaluations by the scalar rules: march steps,
// normal samples and occlusion probes, counted once per case in a separate pass),
// steps_per_ray (march steps only), allocs_per_frame (operator new calls in timed frames) and
// traced_percent (the share of the frame's pixels the refined trace traced; the rest it blended).
// The counters count the scalar rules over every pixel, whatever the refined trace leaves out.
#include <benchmark/benchmark.h>

#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>

#define TOVREL_BENCH_COUNT_ALLOCATIONS // this program counts heap allocations per frame
#include "BenchSupport.h"
#include "effects/sources/raymarch/InfiniteStructureEffect.h"
#include "effects/sources/raymarch/InfiniteStructureScene.h"
#include "effects/sources/raymarch/LaneMarch.h"
#include "rendering/FrameBuffer.h"
#include "rendering/ParallelRender.h"
#include "rendering/SimdSwitch.h"

using namespace Orvanti::Rendering;
using namespace Orvanti::Effects::Sources;
using namespace Orvanti::Core::Effects::Params;

namespace {
constexpr int kW = 1280, kH = 720;
constexpr float kT = 7.3f;

EffectContext Context(float t, ParamsPtr params, float quality, float scale) {
    return EffectContext{.Time = t, .DeltaTime = 1.0f / 60.0f, .PreviousFrame = nullptr, .State = Orvanti::Sequencing::SequencerState{}, .Params = std::move(params), .FrameParams = std::nullopt, .IsLayered = false, .ClipLocalSeconds = t, .InputTexture = nullptr, .RenderedTargets = nullptr, .ModifierId = std::nullopt, .RaymarchQuality = quality, .ResolutionScale = scale};
}

struct Counts {
    double Rays = 0, Steps = 0, Evaluations = 0;
};

// The frame's scene evaluations by the scalar march and shading rules, for the counters.
Counts CountFrame(const InfiniteStructureParams& given, float t, float quality, float scale) {
    InfiniteStructureParams p = given;
    p.MaxSteps = InfiniteStructureEffect::StepsForQuality(given.MaxSteps, quality);
    InfiniteStructureEffect probe;
    const auto cam = probe.UpdateCamera(p, t);
    const InfiniteStructureEffect::FrameConstants frame(t, p);
    float step = std::min(p.StepScale, p.WarpStrength * p.WarpFrequency > 0.1f
                                          ? 1.0f / (1.0f + p.WarpStrength * p.WarpFrequency) : p.StepScale);
    int w = kW, h = kH;
    InfiniteStructureEffect::TraceSize(kW, kH, scale, w, h);
    const float tanHalf = std::tan(p.FovDegrees * 3.14159274f / 360.0f);
    Counts c;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = (x - w * 0.5f) / h * tanHalf, v = -(y - h * 0.5f) / h * tanHalf;
            SdfVec3 d = cam.Forward + cam.Right * u + cam.Up * v;
            d = d * (1.0f / d.Length());
            float dist = InfiniteStructureEffect::kStartDistance;
            bool hit = false;
            int steps = 0;
            for (; steps < p.MaxSteps;) {
                const float s = InfiniteStructureScene::Eval(cam.Position + d * dist, t, p, frame);
                ++steps;
                if (s < p.HitEpsilon) { hit = true; break; }
                dist += s * step;
                if (dist > p.MaxDistance) break;
            }
            c.Rays += 1;
            c.Steps += steps;
            c.Evaluations += steps;
            if (hit) c.Evaluations += dist > 0.6f * p.MaxDistance ? 4 : 6 + (p.AoStrength > 0.001f ? 3 : 0);
        }
    return c;
}

void RunFrames(benchmark::State& state, int threads, const std::function<void(float)>& frame, const Counts& counts) {
    tbb::task_arena arena(threads > 0 ? threads : tbb::task_arena::automatic);
    arena.execute([&] { frame(kT); });  // warm-up: scratch buffers
    const long before = Orvanti::Bench::AllocationCount.load();
    for (auto _ : state) {
        arena.execute([&] { frame(kT); });  // one fixed time, so the counters describe every frame
        benchmark::ClobberMemory();
    }
    const double frames = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["allocs_per_frame"] = static_cast<double>(Orvanti::Bench::AllocationCount.load() - before) / frames;
    state.counters["threads"] = threads > 0 ? threads : ParallelRender::ProcessorCount();
    state.counters["rays_per_s"] = benchmark::Counter(counts.Rays * frames, benchmark::Counter::kIsRate);
    state.counters["evals_per_s"] = benchmark::Counter(counts.Evaluations * frames, benchmark::Counter::kIsRate);
    state.counters["steps_per_ray"] = counts.Steps / std::max(1.0, counts.Rays);
}

void BM_FrameCopy(benchmark::State& state) { Orvanti::Bench::RunFrameCopy(state, FrameBuffer(kW, kH)); }

// Arguments: threads (1 or 0 = all), quality × 100, resolution scale × 100, four-ray rows (0/1).
void BM_InfiniteStructurePreset1(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    const float quality = state.range(1) / 100.0f, scale = state.range(2) / 100.0f;
    const bool saved = UseSimdKernels.load();
    UseSimdKernels = state.range(3) != 0;
    InfiniteStructureEffect effect;
    FrameBuffer target(kW, kH);
    const Counts counts = CountFrame(InfiniteStructureParams::Default(), kT, quality, scale);
    RunFrames(state, threads, [&](float t) { effect.Render(Context(t, nullptr, quality, scale), target); }, counts);
    state.counters["traced_percent"] = 100.0 * static_cast<double>(effect.TracedLastFrame()) / (double(kW) * kH);
    UseSimdKernels = saved;
}

// Arguments: preset (1..7), four-ray rows (0/1), threads (1 or 0 = all); full quality and size.
void BM_InfiniteStructurePresets(benchmark::State& state) {
    const InfiniteStructureParams p = InfiniteStructureParams::FromPreset(static_cast<StructurePreset>(state.range(0)));
    const bool saved = UseSimdKernels.load();
    UseSimdKernels = state.range(1) != 0;
    InfiniteStructureEffect effect;
    FrameBuffer target(kW, kH);
    const ParamsPtr params = MakeParams(p);
    const Counts counts = CountFrame(p, kT, 1.0f, 1.0f);
    RunFrames(state, static_cast<int>(state.range(2)), [&](float t) { effect.Render(Context(t, params, 1.0f, 1.0f), target); },
              counts);
    state.counters["traced_percent"] = 100.0 * static_cast<double>(effect.TracedLastFrame()) / (double(kW) * kH);
    UseSimdKernels = saved;
}

// The lane march alone over every pixel of preset 1's frame (no shading): groups of four
// rays marched together (1, 2 or 4) and threads (1 or 0 = all). lane_evals_per_s counts every
// lane of every scene evaluation made, useful_evals_per_s only the steps rays needed.
// A scene of the anchor's kind: a sphere smooth-blended with a box in mirrored cells, no
// sine anywhere (preset 1 spends about 15 polynomial sines per evaluation on its warp,
// gyroid and noise), 56 steps.
InfiniteStructureParams PlainScene() {
    InfiniteStructureParams p;
    p.TertiaryScale = 0.0f;
    p.WarpStrength = 0.0f;
    p.NoiseLikeOffsetAmount = 0.0f;
    return p;
}

// Arguments: threads (1 or 0 = all), scene (0 = preset 1, 1 = the plain scene above).
template <int Groups>
void BM_LaneMarchOnly(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    const InfiniteStructureParams p = state.range(1) ? PlainScene() : InfiniteStructureParams::Default();
    InfiniteStructureEffect probe;
    const auto cam = probe.UpdateCamera(p, kT);
    const InfiniteStructureEffect::FrameConstants frame(kT, p);
    const float tanHalf = std::tan(p.FovDegrees * 3.14159274f / 360.0f);
    const float step = 1.0f / (1.0f + p.WarpStrength * p.WarpFrequency) < p.StepScale
                           ? 1.0f / (1.0f + p.WarpStrength * p.WarpFrequency) : p.StepScale;
    const LaneMarchLimits limits{InfiniteStructureEffect::kStartDistance, p.HitEpsilon, p.MaxDistance, step, p.MaxSteps};
    std::atomic<long long> laneEvaluations{0};
    std::vector<float> sink(kH, 0.0f);
    auto frameBody = [&] {
        ParallelRender::For(kH, [&](int start, int end) {
            long long local = 0;
            using V = LaneBlock<Groups>;
            for (int y = start; y < end; ++y) {
                const Float4 w(-(y - kH * 0.5f) / kH * tanHalf);
                V acc(0.0f);
                for (int x = 0; x + 4 * Groups <= kW; x += 4 * Groups) {
                    V dx, dy, dz;
                    for (int g = 0; g < Groups; ++g) {
                        const Float4 u = (Float4(float(x + 4 * g)) + Float4(0, 1, 2, 3) - Float4(kW * 0.5f)) *
                                         Float4(1.0f / kH) * Float4(tanHalf);
                        Float4 a = Float4(cam.Forward.x) + Float4(cam.Right.x) * u + Float4(cam.Up.x) * w;
                        Float4 b = Float4(cam.Forward.y) + Float4(cam.Right.y) * u + Float4(cam.Up.y) * w;
                        Float4 c = Float4(cam.Forward.z) + Float4(cam.Right.z) * u + Float4(cam.Up.z) * w;
                        const Float4 inv = Float4(1.0f) / Float4::Sqrt(a * a + b * b + c * c);
                        dx.g[g] = a * inv, dy.g[g] = b * inv, dz.g[g] = c * inv;
                    }
                    V t, hit;
                    const int steps = MarchLanes(
                        [&](V& px, V& py, V& pz) { return InfiniteStructureScene::EvalLanes(px, py, pz, kT, p, frame); },
                        cam.Position, dx, dy, dz, limits, t, hit);
                    local += static_cast<long long>(steps) * 4 * Groups;
                    acc = acc + t;
                }
                sink[y] = acc.g[0].Lane(0);
            }
            laneEvaluations += local;
        });
    };
    tbb::task_arena arena(threads > 0 ? threads : tbb::task_arena::automatic);
    arena.execute(frameBody);
    const Counts counts = CountFrame(p, kT, 1.0f, 1.0f);
    laneEvaluations = 0;
    for (auto _ : state) {
        arena.execute(frameBody);
        benchmark::DoNotOptimize(sink.data());
    }
    const double frames = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["lane_evals_per_s"] = benchmark::Counter(double(laneEvaluations.load()), benchmark::Counter::kIsRate);
    state.counters["useful_evals_per_s"] = benchmark::Counter(counts.Steps * frames, benchmark::Counter::kIsRate);
    state.counters["steps_per_ray"] = counts.Steps / counts.Rays;
    state.counters["threads"] = threads > 0 ? threads : ParallelRender::ProcessorCount();
}

void Preset1Matrix(benchmark::internal::Benchmark* b) {
    b->ArgNames({"threads", "quality", "scale", "simd"});
    for (int threads : {1, 0})
        for (int simd : {0, 1}) {
            b->Args({threads, 100, 100, simd});
            b->Args({threads, 50, 100, simd});
            b->Args({threads, 100, 50, simd});
            b->Args({threads, 100, 25, simd});
        }
}
void PresetList(benchmark::internal::Benchmark* b) {
    b->ArgNames({"preset", "simd", "threads"});
    for (int threads : {1, 0})
        for (int preset = 1; preset <= 7; ++preset) b->Args({preset, 1, threads});
    b->Args({7, 0, 0});
}
void ThreadsScenes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"threads", "plain"});
    for (int plain : {0, 1})
        for (int threads : {1, 0}) b->Args({threads, plain});
}
} // namespace

BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InfiniteStructurePreset1)->Apply(Preset1Matrix)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InfiniteStructurePresets)->Apply(PresetList)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LaneMarchOnly<1>)->Apply(ThreadsScenes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LaneMarchOnly<2>)->Apply(ThreadsScenes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LaneMarchOnly<4>)->Apply(ThreadsScenes)->Unit(benchmark::kMillisecond)->UseRealTime();
