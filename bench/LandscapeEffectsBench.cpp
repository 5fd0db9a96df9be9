// Twister, mountain and voxel landscapes, bump map and cannabis leaf: ms per 1280×720
// frame with the record defaults and with one heavy record, on one thread (parallel loops
// off) and on all, next to the frame copy; the voxel landscape also at 2560×1440.
#include <benchmark/benchmark.h>

#include <limits>
#include <utility>
#include <memory>

#include "BenchSupport.h"
#include "ShowSourceSettings.h"
#include "effects/sources/bumpmap/BumpMapSourceEffect.h"
#include "effects/sources/cannabis/CannabisLeafSourceEffect.h"
#include "effects/sources/landscape/MountainLandscapeSourceEffect.h"
#include "effects/sources/landscape/VoxelLandscapeSourceEffect.h"
#include "effects/sources/twister/TwisterSourceEffect.h"
#include "rendering/FrameBuffer.h"
#include "rendering/ParallelRender.h"

using namespace Orvanti::Effects::Sources;
using namespace Orvanti::Core::Effects::Params;
using Orvanti::Rendering::EffectContext;
using Orvanti::Rendering::FrameBuffer;
using Orvanti::Rendering::ParallelRender;

namespace {
constexpr int kW = 1280, kH = 720;

void BM_FrameCopy(benchmark::State& state) { Orvanti::Bench::RunFrameCopy(state, FrameBuffer(kW, kH)); }
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

// range(0): 1 = all threads, 0 = one thread.
template <class Effect>
void RunEffect(benchmark::State& state, Effect& effect, const ParamsPtr& params, int w = kW, int h = kH) {
    const bool was = ParallelRender::UseParallel.exchange(state.range(0) != 0 && ParallelRender::ProcessorCount() > 1);
    FrameBuffer fb(w, h);
    Orvanti::Sequencing::SequencerState seq;
    seq.FlashIntensity = 0.2f;
    float t = 1.0f;
    for (auto _ : state) {
        const EffectContext ctx{.Time = t, .DeltaTime = 1.0f / 60, .State = seq, .Params = params,
                                .RaymarchQuality = 1, .ResolutionScale = 1};
        effect.Render(ctx, fb);
        benchmark::ClobberMemory();
        t += 1.0f / 60;
    }
    ParallelRender::UseParallel = was;
    state.counters["threads"] = state.range(0) != 0 ? ParallelRender::ProcessorCount() : 1;
}

void BM_Twister(benchmark::State& state) {
    TwisterSourceEffect fx;
    RunEffect(state, fx, nullptr);
}
void BM_TwisterHeavy(benchmark::State& state) {
    TwisterSourceEffect fx;
    TwisterParams p;
    p.TwisterCount = 8;
    p.BaseWidth = 0.3f;
    p.TextureType = TwisterTexture::Plasma;
    p.PsychedelicMode = true;
    RunEffect(state, fx, MakeParams(p));
}
void BM_Mountain(benchmark::State& state) {
    MountainLandscapeSourceEffect fx;
    RunEffect(state, fx, nullptr);
}
void BM_MountainHeavy(benchmark::State& state) {
    MountainLandscapeSourceEffect fx;
    MountainLandscapeParams p;
    p.Octaves = 5;
    p.ViewDistance = 1000;
    p.Horizon = 0.1f;
    p.FlyHeight = 60;
    RunEffect(state, fx, MakeParams(p));
}
void BM_Voxel(benchmark::State& state) {
    VoxelLandscapeSourceEffect fx;
    RunEffect(state, fx, nullptr);
}
void BM_VoxelHeavy(benchmark::State& state) {
    VoxelLandscapeSourceEffect fx;
    VoxelLandscapeParams p;
    p.TwistAmount = 2;
    p.NaturalColors = false;
    p.CameraHeight = 12;   // looking down: far samples stay visible, few columns end early
    p.CameraPitch = -1;
    RunEffect(state, fx, MakeParams(p));
}
void BM_Voxel2560x1440(benchmark::State& state) {
    VoxelLandscapeSourceEffect fx;
    RunEffect(state, fx, nullptr, 2 * kW, 2 * kH);
}
void BM_BumpMap(benchmark::State& state) {
    BumpMapSourceEffect fx;
    RunEffect(state, fx, nullptr);
}
void BM_BumpMapScalar(benchmark::State& state) {
    const bool was = BumpMapSourceEffect::UseSimd.exchange(false);
    BumpMapSourceEffect fx;
    RunEffect(state, fx, nullptr);
    BumpMapSourceEffect::UseSimd = was;
}
void BM_BumpMapHeavy(benchmark::State& state) {
    BumpMapSourceEffect fx;
    BumpMapParams p;
    p.HeightPattern = 1; // the most sines per sample
    p.SpecularPower = 77.7f;
    RunEffect(state, fx, MakeParams(p));
}
void BM_CannabisLeaf(benchmark::State& state) {
    CannabisLeafSourceEffect fx;
    CannabisLeafParams p;
    p.ManualParts = 7;
    RunEffect(state, fx, MakeParams(p));
}
void BM_CannabisLeafHeavy(benchmark::State& state) {
    CannabisLeafSourceEffect fx;
    CannabisLeafParams p;
    p.ManualParts = 7;
    p.Scale = 6; // leaflets much larger than the frame, clipped
    p.Y = 0.9f;
    RunEffect(state, fx, MakeParams(p));
}
// The show's first mountain record (assets/scenes/mountain-landscape.json): above the hills,
// where the defaults fly inside them for much of the time.
void BM_MountainShow(benchmark::State& state) {
    MountainLandscapeSourceEffect fx;
    RunEffect(state, fx, MakeParams(Orvanti::Bench::ShowMountainLandscape(0)));
}

#define THREADS(fn) BENCHMARK(fn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()
THREADS(BM_Twister);
THREADS(BM_TwisterHeavy);
THREADS(BM_Mountain);
THREADS(BM_MountainHeavy);
THREADS(BM_Voxel);
THREADS(BM_VoxelHeavy);
THREADS(BM_Voxel2560x1440);
THREADS(BM_BumpMap);
THREADS(BM_BumpMapScalar);
THREADS(BM_BumpMapHeavy);
THREADS(BM_CannabisLeaf);
THREADS(BM_CannabisLeafHeavy);
THREADS(BM_MountainShow);

// The records the show draws the voxel landscape (breakdown) and the bump map (drop 2) with.
void BM_VoxelShow(benchmark::State& state) {
    VoxelLandscapeSourceEffect fx;
    RunEffect(state, fx, MakeParams(Orvanti::Bench::ShowVoxelLandscape()));
}
void BM_BumpMapShow(benchmark::State& state) {
    BumpMapSourceEffect fx;
    RunEffect(state, fx, MakeParams(Orvanti::Bench::ShowBumpMap()));
}
THREADS(BM_VoxelShow);
THREADS(BM_BumpMapShow);
} // namespace

namespace {
// Sixty frames of the defaults (0) and of the show's record (1) on one thread, a fixed count
// so that instruction counts (valgrind --tool=callgrind) of two builds compare frame for frame.
void BM_VoxelSixtyFrames(benchmark::State& state) {
    VoxelLandscapeSourceEffect fx;
    const ParamsPtr params = state.range(1) != 0 ? MakeParams(Orvanti::Bench::ShowVoxelLandscape()) : nullptr;
    RunEffect(state, fx, params);
}
BENCHMARK(BM_VoxelSixtyFrames)->Args({0, 0})->Args({0, 1})->Iterations(60)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
