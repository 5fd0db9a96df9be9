// Render pipeline at 1280×720: compositing against the plain frame copy it is bounded by,
// the 4-lane blend against its scalar twin on one thread, the blob mask, a strip-masked
// modifier, the whole-frame overhead of three empty layers with post effects, and whole
// frames of an empty scene, of each 2-D source effect alone and of each modifier on a line
// field (stages off; defaults, and the show's settings), with heap allocations per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include <oneapi/tbb/global_control.h>

#define TOVREL_BENCH_COUNT_ALLOCATIONS
#include "BenchSupport.h"
#include "ShowModifierSettings.h"
#include "rendering/BlendModes.h"
#include "pipeline/RenderPipeline.h"
#include "rendering/ParallelRender.h"
#include "rendering/SimdSwitch.h"

using namespace Orvanti::Rendering;
using namespace Orvanti::Core;

namespace {
constexpr int kW = 1280, kH = 720;

FrameBuffer RandomFrame(uint32_t seed) {
    FrameBuffer b(kW, kH);
    std::mt19937 rng(seed);
    for (auto& p : b.Pixels) p = rng();
    return b;
}

// A pixel-local stand-in for colour grading: inverts the colour channels.
class InvertModifier final : public Orvanti::Effects::Modifiers::IModifierEffect {
public:
    void Apply(const EffectContext&, const FrameBuffer& s, FrameBuffer& d) override {
        for (size_t i = 0; i < s.PixelCount(); ++i) d.Pixels[i] = s.Pixels[i] ^ 0x00FFFFFFu;
    }
};

void BM_FrameCopy(benchmark::State& state) { Orvanti::Bench::RunFrameCopy(state, RandomFrame(1)); }
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CompositeOverPartial(benchmark::State& state) {
    FrameBuffer d = RandomFrame(2);
    const FrameBuffer s = RandomFrame(3);
    RenderPipeline::UseSimd = state.range(0) != 0;
    for (auto _ : state) {
        RenderPipeline::Composite(d, s, 0.6f, LayerBlendMode::Over);
        benchmark::ClobberMemory();
    }
    RenderPipeline::UseSimd = true;
    state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}
BENCHMARK(BM_CompositeOverPartial)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->UseRealTime();

template <void (*Kernel)(uint32_t*, const uint32_t*, size_t, int)>
void OneThreadBlend(benchmark::State& state) {
    FrameBuffer d = RandomFrame(4);
    const FrameBuffer s = RandomFrame(5);
    for (auto _ : state) {
        Kernel(d.Data(), s.Data(), d.PixelCount(), 153);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}
void BM_OverOneThread_4Lane(benchmark::State& s) { OneThreadBlend<BlendSpans::OverSimd>(s); }
void BM_OverOneThread_Scalar(benchmark::State& s) { OneThreadBlend<BlendSpans::OverScalar>(s); }
BENCHMARK(BM_OverOneThread_4Lane)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OverOneThread_Scalar)->Unit(benchmark::kMicrosecond);

void BM_PostFxCombined(benchmark::State& state) {
    RenderPipeline pipeline(kW, kH);
    FrameBuffer frame = RandomFrame(8);
    RenderPipeline::UseSimd = state.range(0) != 0;
    for (auto _ : state) {
        pipeline.ApplyPostFx(frame, 0.2f, 0.3f, 0.4f);
        benchmark::ClobberMemory();
    }
    RenderPipeline::UseSimd = true;
}
BENCHMARK(BM_PostFxCombined)->Arg(1)->Arg(0)->ArgName("simd")->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_BlobMask16(benchmark::State& state) {
    RenderPipeline pipeline(kW, kH);
    FrameBuffer layer = RandomFrame(6);
    EffectLayer record;
    Effects::Params::BlobMaskParams mask;
    mask.BlobCount = 16.0f;
    mask.OutlineWidth = static_cast<float>(state.range(0));
    float t = 0.0f;
    for (auto _ : state) {
        pipeline.CompositeBlobMasked(pipeline.CompositeBuffer, layer, record, mask, t);
        t += 1.0f / 60.0f;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BlobMask16)->Arg(0)->Arg(2)->ArgName("outline")->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_StripMaskedModifier(benchmark::State& state) {
    RenderPipeline pipeline(kW, kH);
    pipeline.Instances().SetModifier(LayerModifierKind::ColorGrading, std::make_unique<InvertModifier>());
    FrameBuffer buffer = RandomFrame(7);
    LayerModifier modifier;
    modifier.Kind = LayerModifierKind::ColorGrading;
    Effects::Params::StripMaskParams mask; // 12 slots, 3 strips per step living 2 steps, fade
    const bool saved = RenderPipeline::MaskCropEnabled;
    RenderPipeline::MaskCropEnabled = state.range(0) != 0;
    const EffectContext context = EffectContext::Simple(0.0f);
    float t = 1.0f;
    for (auto _ : state) {
        pipeline.ApplyMasked(modifier, mask, context, buffer, t, t);
        t += 1.0f / 60.0f;
        benchmark::ClobberMemory();
    }
    RenderPipeline::MaskCropEnabled = saved;
}
BENCHMARK(BM_StripMaskedModifier)->Arg(1)->Arg(0)->ArgName("crop")->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ThreeEmptyLayersWithPostFx(benchmark::State& state) {
    RenderPipeline pipeline(kW, kH);
    std::vector<EffectLayer> layers(3);
    layers[0].Kind = SourceEffectKind::Tunnel;
    layers[1].Kind = SourceEffectKind::Twister;
    layers[1].BlendMode = LayerBlendMode::Over;
    layers[1].Opacity = 0.6f;
    layers[2].Kind = SourceEffectKind::RotoZoom;
    layers[2].BlendMode = LayerBlendMode::Screen;
    FrameState frame;
    frame.Layers = std::make_shared<const std::vector<EffectLayer>>(layers);
    frame.FrameParams = {0.2f, 0.3f, 0.4f, 0.0f};
    const Orvanti::Sequencing::SequencerState sequencer;
    for (auto _ : state) {
        pipeline.ClearRenderTargetAssignments();
        pipeline.RenderFrame(frame, 1.0f / 60.0f, sequencer);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ThreeEmptyLayersWithPostFx)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One whole frame through the sequencer's entry point: no layer at all (the fixed cost), or
// a single layer with defaults; argument "pool" 0 keeps every row loop on the calling thread
// (the pool's own loops too: one worker in all).
void RunWholeFrame(benchmark::State& state, std::shared_ptr<const std::vector<EffectLayer>> layers, bool pool) {
    const bool saved = ParallelRender::UseParallel.exchange(pool);
    std::optional<tbb::global_control> oneWorker;
    if (!pool) oneWorker.emplace(tbb::global_control::max_allowed_parallelism, 1);
    RenderPipeline pipeline(kW, kH);
    FrameState frame;
    frame.Layers = std::move(layers);
    const Orvanti::Sequencing::SequencerState sequencer;
    float t = 0.0f;
    pipeline.RenderFrame(frame, 1.0f / 60.0f, sequencer); // warm-up: scratch planes and caches
    const long allocations = Orvanti::Bench::AllocationCount.load();
    for (auto _ : state) {
        frame.Time = t;
        pipeline.ClearRenderTargetAssignments();
        pipeline.RenderFrame(frame, 1.0f / 60.0f, sequencer);
        t += 1.0f / 60.0f;
        benchmark::ClobberMemory();
    }
    state.counters["allocs_per_frame"] = static_cast<double>(Orvanti::Bench::AllocationCount.load() - allocations) /
                                         static_cast<double>(std::max<int64_t>(1, state.iterations()));
    ParallelRender::UseParallel = saved;
}

void BM_EmptySceneFrame(benchmark::State& state) { RunWholeFrame(state, nullptr, state.range(0) != 0); }
BENCHMARK(BM_EmptySceneFrame)->Arg(1)->Arg(0)->ArgName("pool")->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RadialGradientFrame(benchmark::State& state) {
    std::vector<EffectLayer> layers(1);
    layers[0].Kind = SourceEffectKind::RadialGradient;
    RunWholeFrame(state, std::make_shared<const std::vector<EffectLayer>>(std::move(layers)), state.range(0) != 0);
}
BENCHMARK(BM_RadialGradientFrame)->Arg(1)->Arg(0)->ArgName("pool")->Unit(benchmark::kMicrosecond)->UseRealTime();

// Each 2-D per-pixel source effect alone with its defaults, and each modifier with its
// defaults on a line-field layer, as whole frames on the pool; read beside BM_FrameCopy and
// beside llvmpipe's tunnel of the same run (bench/run-kernel-figures.sh runs both).
constexpr SourceEffectKind kFlatSources[] = {
    SourceEffectKind::Tunnel,         SourceEffectKind::VortexTunnel,      SourceEffectKind::RotoZoom,
    SourceEffectKind::PolarWarp,      SourceEffectKind::RadialGradient,    SourceEffectKind::VoxelLandscape,
    SourceEffectKind::BumpMap,        SourceEffectKind::Twister,           SourceEffectKind::MountainLandscape,
    SourceEffectKind::CannabisLeaf,   SourceEffectKind::LineField,         SourceEffectKind::TestPattern,
    SourceEffectKind::PsychedelicTexture, SourceEffectKind::FloorCeiling,  SourceEffectKind::TwisterBar,
};

void RunFlatSource(benchmark::State& state, bool pool) {
    const SourceEffectKind kind = kFlatSources[state.range(0)];
    state.SetLabel(Orvanti::Core::Records::EnumName(kind));
    std::vector<EffectLayer> layers(1);
    layers[0].Kind = kind;
    RunWholeFrame(state, std::make_shared<const std::vector<EffectLayer>>(std::move(layers)), pool);
}

void BM_FlatSourceFrame(benchmark::State& state) { RunFlatSource(state, true); }
BENCHMARK(BM_FlatSourceFrame)->DenseRange(0, int(std::size(kFlatSources)) - 1)->ArgName("effect")
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// Arguments: modifier kind (-1: the bare line field) and pool (0: every row loop on the
// calling thread, for steady single-thread figures on a busy machine).
void RunModifierOnLineField(benchmark::State& state, std::optional<LayerModifier> modifier) {
    std::vector<EffectLayer> layers(1);
    layers[0].Kind = SourceEffectKind::LineField;
    if (modifier) {
        state.SetLabel(Orvanti::Core::Records::EnumName(modifier->Kind));
        layers[0].Modifiers = std::make_shared<const std::vector<LayerModifier>>(1, *modifier);
    } else {
        state.SetLabel("none");
    }
    RunWholeFrame(state, std::make_shared<const std::vector<EffectLayer>>(std::move(layers)), state.range(1) != 0);
}

void BM_ModifierOnLineFieldFrame(benchmark::State& state) {
    std::optional<LayerModifier> modifier;
    if (state.range(0) >= 0) {
        modifier.emplace();
        modifier->Kind = static_cast<LayerModifierKind>(state.range(0));
    }
    RunModifierOnLineField(state, modifier);
}
BENCHMARK(BM_ModifierOnLineFieldFrame)
    ->ArgsProduct({benchmark::CreateDenseRange(-1, int(kLayerModifierKindCount) - 1, 1), {1, 0}})
    ->ArgNames({"modifier", "pool"})->Unit(benchmark::kMillisecond)->UseRealTime();


void BM_ShowModifierOnLineFieldFrame(benchmark::State& state) {
    RunModifierOnLineField(state, Orvanti::Bench::ShowModifier(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ShowModifierOnLineFieldFrame)
    ->ArgsProduct({benchmark::CreateDenseRange(0, Orvanti::Bench::kShowModifiers - 1, 1), {1, 0}})
    ->ArgNames({"setting", "pool"})->Unit(benchmark::kMillisecond)->UseRealTime();

// The same through the exact scalar kernels, on the calling thread: what the 4-lane ones save.
void BM_ShowModifierExactOnLineFieldFrame(benchmark::State& state) {
    const bool saved = UseSimdKernels.exchange(false);
    RunModifierOnLineField(state, Orvanti::Bench::ShowModifier(static_cast<int>(state.range(0))));
    UseSimdKernels = saved;
}
BENCHMARK(BM_ShowModifierExactOnLineFieldFrame)
    ->ArgsProduct({benchmark::CreateDenseRange(0, Orvanti::Bench::kShowModifiers - 1, 1), {0}})
    ->ArgNames({"setting", "pool"})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

namespace {
// Each flat source alone with every row loop on the calling thread: steadier figures for the
// pipeline's own per-layer passes (clears, composite, final copies) on a busy machine.
void BM_FlatSourceFrameOneThread(benchmark::State& state) { RunFlatSource(state, false); }
BENCHMARK(BM_FlatSourceFrameOneThread)->DenseRange(0, int(std::size(kFlatSources)) - 1)->ArgName("effect")
    ->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
