// Image layer and texture-studio layer: ms per 1280x720 frame next to the frame copy, with
// heap allocations per frame after the first (loading) frame. Both effects blend or sample
// on the calling thread by design, so the thread argument (0 = parallel loops off, 1 = on)
// shows that the figure does not depend on it.
//   image layer: the film grain as the show plays it (images/grain.png tiled, still), the
//     moving grain (jitter 96 at 24 steps per second), a half-transparent image fitted and
//     filled over the whole layer, and one shown at its own size;
//   texture studio: the default program, and a scrolling, magnified, clamped one.
#include <benchmark/benchmark.h>

#include <limits>

#define TOVREL_BENCH_COUNT_ALLOCATIONS // this program counts heap allocations per frame
#include "BenchSupport.h"
#include "effects/sources/bitmap/BitmapSourceEffect.h"
#include "effects/sources/texturestudio/TextureStudioSourceEffect.h"
#include "rendering/FrameBuffer.h"
#include "rendering/ParallelRender.h"

using namespace Orvanti::Rendering;
using namespace Orvanti::Effects::Sources;
using namespace Orvanti::Core::Effects::Params;

namespace {
constexpr int kW = 1280, kH = 720;

void BM_FrameCopy(benchmark::State& state) { Orvanti::Bench::RunFrameCopy(state, FrameBuffer(kW, kH)); }
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

template <class Effect>
void RunLayer(benchmark::State& state, Effect& effect, const ParamsPtr& params) {
    const bool was = ParallelRender::UseParallel.exchange(state.range(0) != 0 && ParallelRender::ProcessorCount() > 1);
    FrameBuffer fb(kW, kH);
    Orvanti::Sequencing::SequencerState seq;
    const auto context = [&](float t) {
        return EffectContext{.Time = t, .DeltaTime = 1.0f / 60, .PreviousFrame = nullptr, .State = seq, .Params = params, .FrameParams = std::nullopt, .IsLayered = true, .ClipLocalSeconds = t, .InputTexture = nullptr, .RenderedTargets = nullptr, .ModifierId = std::nullopt, .RaymarchQuality = 1, .ResolutionScale = 1};
    };
    effect.Render(context(0.0f), fb); // decodes, resamples or runs the program
    float t = 1.0f / 60;
    const long before = Orvanti::Bench::AllocationCount.load();
    for (auto _ : state) {
        effect.Render(context(t), fb);
        benchmark::ClobberMemory();
        t += 1.0f / 60;
    }
    state.counters["allocs/frame"] =
        static_cast<double>(Orvanti::Bench::AllocationCount.load() - before) / static_cast<double>(state.iterations());
    ParallelRender::UseParallel = was;
    state.counters["threads"] = state.range(0) != 0 ? ParallelRender::ProcessorCount() : 1;
}

void BM_BitmapDefaults(benchmark::State& state) { // no image: the clear only
    BitmapSourceEffect fx;
    RunLayer(state, fx, nullptr);
}
void BM_BitmapGrainTile(benchmark::State& state) {
    BitmapSourceEffect fx;
    RunLayer(state, fx, MakeParams(BitmapParams{.FilePath = "images/grain.png", .ScaleMode = BitmapScaleMode::Tile}));
}
void BM_BitmapGrainTileJitter(benchmark::State& state) {
    BitmapSourceEffect fx;
    RunLayer(state, fx, MakeParams(BitmapParams{.FilePath = "images/grain.png", .ScaleMode = BitmapScaleMode::Tile,
                                                .Opacity = 0.75f, .GrainJitter = 96, .GrainJitterRate = 24}));
}
void BM_BitmapFillHalfOpaque(benchmark::State& state) {
    BitmapSourceEffect fx;
    RunLayer(state, fx, MakeParams(BitmapParams{.FilePath = "images/grain.png", .ScaleMode = BitmapScaleMode::Fill,
                                                .Opacity = 0.5f}));
}
void BM_BitmapNative(benchmark::State& state) {
    BitmapSourceEffect fx;
    RunLayer(state, fx, MakeParams(BitmapParams{.FilePath = "images/grain.png", .ScaleMode = BitmapScaleMode::Native,
                                                .Anchor = BitmapAnchor::BottomRight}));
}
void BM_TextureStudioDefaults(benchmark::State& state) {
    TextureStudioSourceEffect fx;
    RunLayer(state, fx, nullptr);
}
void BM_TextureStudioScrollClamped(benchmark::State& state) {
    TextureStudioSourceEffect fx;
    RunLayer(state, fx, MakeParams(TextureStudioParams{.Scale = 0.37f, .ScrollX = 10, .ScrollY = 3, .Tile = false}));
}

#define THREADS(fn) BENCHMARK(fn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()
THREADS(BM_BitmapDefaults);
THREADS(BM_BitmapGrainTile);
THREADS(BM_BitmapGrainTileJitter);
THREADS(BM_BitmapFillHalfOpaque);
THREADS(BM_BitmapNative);
THREADS(BM_TextureStudioDefaults);
THREADS(BM_TextureStudioScrollClamped);
} // namespace
