// Tunnel and pixel effects at 1280×720: ms per frame for each effect with its default
// record and one heavy record, on one worker thread and on all, scalar and 4-lane where an
// effect has both; the frame copy is the reference every figure is read against.
// Arguments: threads (1, or 0 = all), heavy record (0/1), 4-lane kernel (0/1). The
// counter allocs_per_frame counts operator new calls in the timed frames (after warm-up).
#include <benchmark/benchmark.h>

#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>

#define TOVREL_BENCH_COUNT_ALLOCATIONS // this program counts heap allocations per frame
#include "BenchSupport.h"
#include "ShowSourceSettings.h"
#include "effects/sources/generators/LineFieldSourceEffect.h"
#include "effects/sources/generators/PsychedelicTextureSourceEffect.h"
#include "effects/sources/generators/RadialGradientSourceEffect.h"
#include "effects/sources/generators/TestPatternSourceEffect.h"
#include "effects/sources/polarwarp/PolarWarpSourceEffect.h"
#include "effects/sources/rotozoom/RotoZoomSourceEffect.h"
#include "effects/sources/tunnel/TunnelSourceEffect.h"
#include "effects/sources/tunnel/VortexTunnelSourceEffect.h"
#include "rendering/FrameBuffer.h"
#include "rendering/ParallelRender.h"

using namespace Orvanti::Rendering;
using namespace Orvanti::Effects::Sources;
using namespace Orvanti::Core::Effects::Params;

namespace {
constexpr int kW = 1280, kH = 720;

EffectContext Context(float t, ParamsPtr params, const FrameBuffer* previous = nullptr,
                      const FrameBuffer* input = nullptr) {
    Orvanti::Sequencing::SequencerState state;
    return EffectContext{.Time = t, .DeltaTime = 1.0f / 60.0f, .PreviousFrame = previous, .State = state,
                         .Params = std::move(params), .FrameParams = Orvanti::Core::GlobalFrameParams{},
                         .IsLayered = true, .ClipLocalSeconds = t, .InputTexture = input};
}

// Heavy records, one per effect that takes a record:
// tunnel: four spread tunnels, depth of field (three samples), plasma/checker cross-fade,
//         breakup noise, swirl and a six-fold kaleidoscope;
// vortex: six vortices, four octaves, the full (arctangent, sine, cosine) path through a
//         spinning vortex, hue turn and contrast on top of feedback and motion blur;
// rotozoom: plasma with the chromatic split (three pattern evaluations), mirror tiling
//         and the trail pass;
// polar warp: plasma with spiral, twist and six angular tiles.
ParamsPtr HeavyTunnel() {
    TunnelParams p;
    p.TunnelCount = 4;
    p.TunnelSpread = 1.0f;
    p.BlurAmount = 2.0f;
    p.TextureMorph = 3.5f;
    p.BreakupAmount = 0.5f;
    p.SwirlAmount = 0.5f;
    p.Kaleidoscope = 6;
    return MakeParams(p);
}
ParamsPtr HeavyVortex() {
    VortexTunnelParams p;
    p.VortexCount = 6;
    p.Octaves = 4;
    p.VortexSpin0 = 0.3f;
    p.HueShift = 0.25f;
    p.Contrast = 1.2f;
    return MakeParams(p);
}
ParamsPtr HeavyRotoZoom() {
    RotoZoomParams p;
    p.ChromaShift = 0.02f;
    p.MirrorTiling = true;
    p.TrailBlend = 0.5f;
    return MakeParams(p);
}
ParamsPtr HeavyPolarWarp() {
    PolarWarpParams p;
    p.SpiralAmount = 1.0f;
    p.Twist = 0.5f;
    p.AngularTiles = 6;
    return MakeParams(p);
}

// The shared arena loop, plus pixels per second.
void RunFrames(benchmark::State& state, const std::function<void(float)>& frame) {
    Orvanti::Bench::RunArenaFrames(state, frame);
    state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}

void BM_FrameCopy(benchmark::State& state) { Orvanti::Bench::RunFrameCopy(state, FrameBuffer(kW, kH)); }

void BM_Tunnel(benchmark::State& state) {
    TunnelSourceEffect effect;
    FrameBuffer target(kW, kH);
    const ParamsPtr params = state.range(1) ? HeavyTunnel() : nullptr;
    RunFrames(state, [&](float t) { effect.Render(Context(t, params), target); });
}

void BM_VortexTunnel(benchmark::State& state) {
    VortexTunnelSourceEffect effect;
    FrameBuffer target(kW, kH);
    const ParamsPtr params = state.range(1) ? HeavyVortex() : nullptr;
    const bool saved = VortexTunnelSourceEffect::UseSimd.load();
    VortexTunnelSourceEffect::UseSimd = state.range(2) != 0;
    RunFrames(state, [&](float t) { effect.Render(Context(t, params), target); });
    VortexTunnelSourceEffect::UseSimd = saved;
}

void BM_RotoZoom(benchmark::State& state) {
    RotoZoomSourceEffect effect;
    FrameBuffer target(kW, kH), previous(kW, kH);
    const ParamsPtr params = state.range(1) ? HeavyRotoZoom() : nullptr;
    RunFrames(state, [&](float t) { effect.Render(Context(t, params, &previous), target); });
}

void BM_RotoZoomLayerTexture(benchmark::State& state) {
    RotoZoomSourceEffect effect;
    FrameBuffer target(kW, kH), input(kW, kH);
    RotoZoomParams p;
    p.UseLayerAsTexture = true;
    const ParamsPtr params = MakeParams(p);
    RunFrames(state, [&](float t) { effect.Render(Context(t, params, nullptr, &input), target); });
}

// The show's rotozoom (build2): the layer below as texture, mirror tiled, with a trail.
void BM_RotoZoomShowLayer(benchmark::State& state) {
    RotoZoomSourceEffect effect;
    FrameBuffer target(kW, kH), input(kW, kH), previous(kW, kH);
    for (size_t i = 0; i < input.Pixels.size(); ++i) input.Pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u);
    RotoZoomParams p;
    p.UseLayerAsTexture = true;
    p.MirrorTiling = true;
    p.TrailBlend = 0.3f;
    p.RotationSpeed = 0.6f;
    p.ZoomMin = 0.5f;
    p.ZoomMax = 1.3f;
    p.ZoomSpeed = 0.6f;
    const ParamsPtr params = MakeParams(p);
    RunFrames(state, [&](float t) { effect.Render(Context(t, params, &previous, &input), target); });
}

// The show's closing rotozoom (outro): the rings plane, exact (simd 0) and 4-lane.
void BM_RotoZoomShowRings(benchmark::State& state) {
    RotoZoomSourceEffect effect;
    FrameBuffer target(kW, kH);
    RotoZoomParams p;
    p.TextureType = 2, p.TextureFrequency = 2.5f, p.RotationSpeed = 0.3f, p.ZoomMin = 0.8f, p.ZoomMax = 1.4f;
    p.ZoomSpeed = 0.2f, p.ColorCycleSpeed = 0.2f, p.FlashZoomBurst = 0.4f;
    const ParamsPtr params = MakeParams(p);
    const bool saved = RotoZoomSourceEffect::UseSimd.load();
    RotoZoomSourceEffect::UseSimd = state.range(2) != 0;
    RunFrames(state, [&](float t) { effect.Render(Context(t, params), target); });
    RotoZoomSourceEffect::UseSimd = saved;
}

void BM_PolarWarp(benchmark::State& state) {
    PolarWarpSourceEffect effect;
    FrameBuffer target(kW, kH);
    const ParamsPtr params = state.range(1) ? HeavyPolarWarp() : nullptr;
    RunFrames(state, [&](float t) { effect.Render(Context(t, params), target); });
}

void BM_RadialGradient(benchmark::State& state) {
    RadialGradientSourceEffect effect;
    FrameBuffer target(kW, kH);
    const bool saved = RadialGradientSourceEffect::UseSimd.load();
    RadialGradientSourceEffect::UseSimd = state.range(2) != 0;
    RunFrames(state, [&](float t) { effect.Render(Context(t, nullptr), target); });
    RadialGradientSourceEffect::UseSimd = saved;
}

void BM_LineField(benchmark::State& state) {
    LineFieldSourceEffect effect;
    FrameBuffer target(kW, kH);
    RunFrames(state, [&](float t) { effect.Render(Context(t, nullptr), target); });
}

void BM_TestPattern(benchmark::State& state) {
    TestPatternSourceEffect effect;
    FrameBuffer target(kW, kH);
    RunFrames(state, [&](float t) { effect.Render(Context(t, nullptr), target); });
}

void BM_PsychedelicTexture(benchmark::State& state) {
    PsychedelicTextureSourceEffect effect;
    effect.TexturePixels.assign(size_t(kW) * kH, 0xFF102030u);
    effect.TextureWidth = kW;
    effect.TextureHeight = kH;
    FrameBuffer target(kW, kH);
    RunFrames(state, [&](float t) { effect.Render(Context(t, nullptr), target); });
}

// threads × heavy
void ThreadsHeavy(benchmark::internal::Benchmark* b) {
    b->ArgNames({"threads", "heavy"});
    for (int threads : {1, 0})
        for (int heavy : {0, 1}) b->Args({threads, heavy});
}
// threads × heavy × 4-lane
void ThreadsHeavySimd(benchmark::internal::Benchmark* b) {
    b->ArgNames({"threads", "heavy", "simd"});
    for (int threads : {1, 0})
        for (int heavy : {0, 1})
            for (int simd : {0, 1}) b->Args({threads, heavy, simd});
}
void ThreadsSimd(benchmark::internal::Benchmark* b) {
    b->ArgNames({"threads", "heavy", "simd"});
    for (int threads : {1, 0})
        for (int simd : {0, 1}) b->Args({threads, 0, simd});
}
void Threads(benchmark::internal::Benchmark* b) {
    b->ArgNames({"threads"});
    for (int threads : {1, 0}) b->Args({threads});
}
} // namespace

BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tunnel)->Apply(ThreadsHeavy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VortexTunnel)->Apply(ThreadsHeavySimd)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RotoZoom)->Apply(ThreadsHeavy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RotoZoomLayerTexture)->Apply(Threads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RotoZoomShowLayer)->Apply(Threads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RotoZoomShowRings)->Apply(ThreadsSimd)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PolarWarp)->Apply(ThreadsHeavy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RadialGradient)->Apply(ThreadsSimd)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LineField)->Apply(Threads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TestPattern)->Apply(Threads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PsychedelicTexture)->Apply(Threads)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {
// The vortex tunnel's default record with one stage left out at a time, to see what each
// costs: 0 all, 1 no feedback, 2 no motion blur, 3 no hue turn, 4 none of the three.
// Arguments: threads, stage set.
ParamsPtr VortexStages(int set) {
    VortexTunnelParams p;
    if (set == 1 || set == 4) p.FeedbackAmount = 0.0f;
    if (set == 2 || set == 4) p.MotionBlurAmount = 0.0f;
    if (set == 3 || set == 4) p.HueSpeed = 0.0f;
    return MakeParams(p);
}
void BM_VortexTunnelStages(benchmark::State& state) {
    VortexTunnelSourceEffect effect;
    FrameBuffer target(kW, kH);
    const ParamsPtr params = VortexStages(static_cast<int>(state.range(1)));
    RunFrames(state, [&](float t) { effect.Render(Context(t, params), target); });
}
} // namespace
BENCHMARK(BM_VortexTunnelStages)->ArgsProduct({{1, 0}, {0, 1, 2, 3, 4}})->ArgNames({"threads", "stages"})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {
// The show's vortex records (ShowVortexTunnel: 0 its drop, 1 its crash) on the 4-lane path (1)
// or the exact one (0). Arguments: threads, record, 4-lane.
void BM_VortexTunnelShowRecord(benchmark::State& state) {
    VortexTunnelSourceEffect effect;
    FrameBuffer target(kW, kH);
    const ParamsPtr params = MakeParams(Orvanti::Bench::ShowVortexTunnel(static_cast<int>(state.range(1))));
    const bool saved = VortexTunnelSourceEffect::UseSimd.load();
    VortexTunnelSourceEffect::UseSimd = state.range(2) != 0;
    RunFrames(state, [&](float t) { effect.Render(Context(t, params), target); });
    VortexTunnelSourceEffect::UseSimd = saved;
}
} // namespace
BENCHMARK(BM_VortexTunnelShowRecord)->ArgsProduct({{1, 0}, {0, 1}, {1, 0}})->ArgNames({"threads", "record", "simd"})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
