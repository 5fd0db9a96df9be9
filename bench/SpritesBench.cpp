// Particle field, vector balls, sperm swimmers, tentacle sphere and picture-in-picture at
// 1280×720: ms per frame with the default record and one heavy record, on one worker thread
// and on all (all five stay on the calling thread, so the two should match), beside the frame
// copy. Arguments: threads (1, or 0 = all), heavy record (0/1). allocs_per_frame counts
// operator new calls in the timed frames (after warm-up).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <limits>

#define TOVREL_BENCH_COUNT_ALLOCATIONS // this program counts heap allocations per frame
#include "BenchSupport.h"
#include "effects/sources/particles/ParticleSourceEffect.h"
#include "effects/sources/pip/PictureInPictureSourceEffect.h"
#include "effects/sources/sprites/SpermSourceEffect.h"
#include "effects/sources/sprites/TentacleSphereSourceEffect.h"
#include "effects/sources/sprites/VectorBallsSourceEffect.h"
#include "rendering/FrameBuffer.h"
#include "rendering/ParallelRender.h"

using namespace Orvanti::Rendering;
using namespace Orvanti::Effects::Sources;
using namespace Orvanti::Core::Effects::Params;

namespace {
constexpr int kW = 1280, kH = 720;

EffectContext Context(float t, ParamsPtr params, float clipLocal, const FrameBuffer* input = nullptr,
                      float pipProgress = 0.0f) {
    Orvanti::Sequencing::SequencerState state;
    state.FlashIntensity = 0.25f;
    state.PipProgress = pipProgress;
    return EffectContext{.Time = t, .DeltaTime = 1.0f / 60.0f, .PreviousFrame = nullptr, .State = state, .Params = std::move(params), .FrameParams = Orvanti::Core::GlobalFrameParams{}, .IsLayered = true, .ClipLocalSeconds = clipLocal, .InputTexture = input, .RenderedTargets = nullptr, .ModifierId = std::nullopt, .RaymarchQuality = 1.0f, .ResolutionScale = 1.0f};
}

// Heavy records:
// particles: four times the default count as flat-topped circles of up to twice the size,
//            on the spiral with turbulence and attraction (every displacement step runs);
// vector balls: the 64-ball maximum with glow and highlight;
// tentacle sphere: 24 tentacles of 20 points, twice the sphere detail, wide dots;
// picture-in-picture: a full-frame window mid-roll (turned, wobbling, every pixel tested).
ParamsPtr HeavyParticles() {
    ParticleParams p;
    p.MaxParticles = 12800;
    p.Distribution = ParticleDistribution::Spiral;
    p.Turbulence = 0.5f;
    p.Attraction = 0.2f;
    p.Shape = ParticleShape::Circle;
    p.Size = 2.0f;
    p.SizeVariation = 1.0f;
    p.ColorMode = ParticleColorMode::Rainbow;
    return MakeParams(p);
}
ParamsPtr HeavyVectorBalls() {
    VectorBallsParams p;
    p.BallCount = 64;
    return MakeParams(p);
}
ParamsPtr HeavyTentacles() {
    TentacleSphereParams p;
    p.SphereDetail = 2.0f;
    p.ParticleSize = 2.0f;
    p.TentacleCount = 24;
    p.SegmentCount = 20;
    p.TentacleWidth = 2.0f;
    return MakeParams(p);
}
ParamsPtr HeavyPip() {
    PictureInPictureParams p;
    p.X = 0.0f;
    p.Y = 0.0f;
    p.Width = 1.0f;
    p.Height = 1.0f;
    return MakeParams(p);
}

void RunFrames(benchmark::State& state, const std::function<void(float)>& frame) {
    Orvanti::Bench::RunArenaFrames(state, frame);
}

// The layer buffer is cleared each frame as the pipeline does for effects that never clear.
void Clear(FrameBuffer& fb) { std::fill(fb.Pixels.begin(), fb.Pixels.end(), 0u); }

void BM_FrameCopy(benchmark::State& state) { Orvanti::Bench::RunFrameCopy(state, FrameBuffer(kW, kH)); }

// One effect over a layer buffer cleared each frame, at defaults or with its heavy record.
template <class Effect>
void RunClearedLayer(benchmark::State& state, ParamsPtr (*heavy)()) {
    Effect effect;
    FrameBuffer target(kW, kH);
    const ParamsPtr params = heavy && state.range(1) ? heavy() : nullptr;
    RunFrames(state, [&](float t) {
        Clear(target);
        effect.Render(Context(t, params, t), target);
    });
}

void BM_Particles(benchmark::State& state) { RunClearedLayer<ParticleSourceEffect>(state, HeavyParticles); }
void BM_VectorBalls(benchmark::State& state) { RunClearedLayer<VectorBallsSourceEffect>(state, HeavyVectorBalls); }
void BM_TentacleSphere(benchmark::State& state) { RunClearedLayer<TentacleSphereSourceEffect>(state, HeavyTentacles); }

void BM_Sperm(benchmark::State& state) {
    SpermSourceEffect effect;
    FrameBuffer target(kW, kH);
    RunFrames(state, [&](float t) { effect.Render(Context(t, nullptr, t), target); });
}

void BM_PictureInPicture(benchmark::State& state) {
    PictureInPictureSourceEffect effect;
    FrameBuffer target(kW, kH), input(kW, kH);
    for (size_t i = 0; i < input.Pixels.size(); ++i) input.Pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    const bool heavy = state.range(1) != 0;
    const ParamsPtr params = heavy ? HeavyPip() : nullptr;
    // Default: the settled window (clip-local time past the roll-in). Heavy: manual progress 0.5.
    RunFrames(state, [&](float t) {
        effect.Render(Context(t, params, heavy ? std::numeric_limits<float>::quiet_NaN() : 5.0f, &input, 0.5f), target);
    });
}

void ThreadsHeavy(benchmark::internal::Benchmark* b) {
    b->ArgNames({"threads", "heavy"});
    for (int threads : {1, 0})
        for (int heavy : {0, 1}) b->Args({threads, heavy});
}
void Threads(benchmark::internal::Benchmark* b) {
    b->ArgNames({"threads", "heavy"});
    for (int threads : {1, 0}) b->Args({threads, 0});
}
} // namespace

BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Particles)->Apply(ThreadsHeavy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorBalls)->Apply(ThreadsHeavy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sperm)->Apply(Threads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TentacleSphere)->Apply(ThreadsHeavy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureInPicture)->Apply(ThreadsHeavy)->Unit(benchmark::kMillisecond);
