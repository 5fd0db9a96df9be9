// Layer modifiers at 1280×720 with their default records (bloom also at radius 1, 6 and 64,
// the glitcher in each mode, grading with hue and vignette), on one thread and on the whole
// pool, scalar and 4-lane where a modifier has both; the frame copy is the yardstick.
#include <benchmark/benchmark.h>

#include <oneapi/tbb/global_control.h>

#include <memory>
#include <optional>
#include <random>

#include "BenchSupport.h"
#include "effects/modifiers/BloomModifier.h"
#include "effects/modifiers/ColorGradingModifier.h"
#include "effects/modifiers/ContourModifier.h"
#include "effects/modifiers/FeedbackModifier.h"
#include "effects/modifiers/FeedbackParams.h"
#include "effects/modifiers/GlitcherModifier.h"
#include "effects/modifiers/KaleidoscopeModifier.h"
#include "effects/modifiers/PosterizeModifier.h"
#include "rendering/ParallelRender.h"
#include "rendering/SimdSwitch.h"

using namespace Orvanti::Effects::Modifiers;
using namespace Orvanti::Core::Effects::Params;
using Orvanti::Rendering::EffectContext;
using Orvanti::Rendering::FrameBuffer;
using Orvanti::Rendering::ParallelRender;

namespace {
constexpr int kW = 1280, kH = 720;

// A picture with smooth gradients, flat areas and noise, so thresholds and edges both occur.
const FrameBuffer& Picture() {
    static const FrameBuffer fb = [] {
        FrameBuffer f(kW, kH);
        std::mt19937 rng(1);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint32_t r = uint32_t(x * 255 / kW), g = uint32_t(y * 255 / kH);
                const uint32_t b = ((x / 64 + y / 64) & 1) ? 220u : uint32_t(rng() & 0x3F);
                f.Pixels[size_t(y) * kW + x] = 0xFF000000u | r << 16 | g << 8 | b;
            }
        return f;
    }();
    return fb;
}

// Arg 0: threads (1, or 0 for the whole pool); arg 1: 4-lane switch.
struct Threads {
    std::optional<tbb::global_control> limit;
    explicit Threads(const benchmark::State& state) {
        if (state.range(0) == 1) limit.emplace(tbb::global_control::max_allowed_parallelism, 1);
    }
};

template <class Modifier>
void RunModifier(benchmark::State& state, ParamsPtr params, float flash = 0.0f) {
    Threads threads(state);
    ColorGradingModifier::UseSimd = state.range(1) != 0;
    BloomModifier::UseSimd = state.range(1) != 0;
    Modifier modifier;
    Orvanti::Sequencing::SequencerState seq;
    seq.FlashIntensity = flash;
    const FrameBuffer previous = Picture();
    const EffectContext ctx{.Time = 1.7f, .DeltaTime = 1.0f / 60.0f, .PreviousFrame = &previous, .State = seq,
                            .Params = std::move(params), .IsLayered = true, .ClipLocalSeconds = 0.0f};
    FrameBuffer out(kW, kH);
    for (auto _ : state) {
        modifier.Apply(ctx, Picture(), out);
        benchmark::ClobberMemory();
    }
    state.counters["cores"] = ParallelRender::ProcessorCount();
    ColorGradingModifier::UseSimd = true;
    BloomModifier::UseSimd = true;
}

void BM_FrameCopy(benchmark::State& state) { Orvanti::Bench::RunFrameCopy(state, Picture()); }

void BM_ColorGrading(benchmark::State& s) { RunModifier<ColorGradingModifier>(s, nullptr, 0.5f); }
void BM_ColorGradingVignette(benchmark::State& s) {
    RunModifier<ColorGradingModifier>(
        s, MakeParams(ColorGradingParams{.Contrast = 1.2f, .ShadowB = 0.1f, .VignetteStrength = 0.8f}), 0.5f);
}
void BM_ColorGradingHue(benchmark::State& s) {
    RunModifier<ColorGradingModifier>(s, MakeParams(ColorGradingParams{.HueRotation = 40.0f}), 0.5f);
}
void BM_Bloom(benchmark::State& s) {
    RunModifier<BloomModifier>(s, MakeParams(BloomParams{.Radius = static_cast<int32_t>(s.range(2))}));
}
void BM_Contour(benchmark::State& s) { RunModifier<ContourModifier>(s, nullptr); }
void BM_Posterize(benchmark::State& s) { RunModifier<PosterizeModifier>(s, nullptr); }
void BM_Kaleidoscope(benchmark::State& s) { RunModifier<KaleidoscopeModifier>(s, nullptr, 0.3f); }
void BM_Glitcher(benchmark::State& s) {
    RunModifier<GlitcherModifier>(s, MakeParams(GlitcherParams{.Mode = static_cast<int32_t>(s.range(2))}));
}

void Common(benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->UseRealTime(); }

} // namespace

BENCHMARK(BM_FrameCopy)->Apply(Common);
BENCHMARK(BM_ColorGrading)->ArgsProduct({{1, 0}, {0, 1}})->ArgNames({"threads", "simd"})->Apply(Common);
BENCHMARK(BM_ColorGradingVignette)->ArgsProduct({{1, 0}, {0, 1}})->ArgNames({"threads", "simd"})->Apply(Common);
BENCHMARK(BM_ColorGradingHue)->ArgsProduct({{1, 0}, {0}})->ArgNames({"threads", "simd"})->Apply(Common);
BENCHMARK(BM_Bloom)->ArgsProduct({{1, 0}, {0, 1}, {1, 6, 64}})->ArgNames({"threads", "simd", "radius"})->Apply(Common);
BENCHMARK(BM_Contour)->ArgsProduct({{1, 0}, {0}})->ArgNames({"threads", "simd"})->Apply(Common);
BENCHMARK(BM_Posterize)->ArgsProduct({{1, 0}, {0}})->ArgNames({"threads", "simd"})->Apply(Common);
BENCHMARK(BM_Kaleidoscope)->ArgsProduct({{1, 0}, {0, 1}})->ArgNames({"threads", "simd"})->Apply(Common);
BENCHMARK(BM_Glitcher)->ArgsProduct({{1, 0}, {0}, {0, 1, 2, 3, 4, 5}})->ArgNames({"threads", "simd", "mode"})->Apply(Common);
// Contour's 4-lane path (16-bit luma and Sobel sums) beside the exact one above.
BENCHMARK(BM_Contour)->ArgsProduct({{1, 0}, {1}})->ArgNames({"threads", "simd"})->Apply(Common);

// Feedback through its exact float positions (simd 0) and its fixed-point 4-lane path
// (simd 1): arg 2 picks the defaults or the show's isolated setting (zoom 1.01, turning 3°/s,
// history kept per id), which also writes the kept frame beside the output.
namespace {
void BM_FeedbackPaths(benchmark::State& state) {
    Threads threads(state);
    const bool saved = Orvanti::Rendering::UseSimdKernels.exchange(state.range(1) != 0);
    const bool show = state.range(2) != 0;
    FeedbackParams p;
    if (show) p = FeedbackParams{.Amount = 0.55f, .Scale = 1.01f, .IsolateFeedback = true, .Rotation = 3.0f};
    const FrameBuffer previous = Picture();
    const EffectContext ctx{.Time = 1.7f, .DeltaTime = 1.0f / 60.0f, .PreviousFrame = &previous,
                            .Params = MakeParams(p), .IsLayered = true, .ClipLocalSeconds = 0.0f,
                            .ModifierId = show ? std::optional<std::string>("bench") : std::nullopt};
    FeedbackModifier modifier;
    FrameBuffer out(kW, kH);
    for (auto _ : state) {
        modifier.Apply(ctx, Picture(), out);
        benchmark::ClobberMemory();
    }
    state.counters["cores"] = ParallelRender::ProcessorCount();
    Orvanti::Rendering::UseSimdKernels = saved;
}
} // namespace

BENCHMARK(BM_FeedbackPaths)
    ->ArgsProduct({{1, 0}, {0, 1}, {0, 1}})
    ->ArgNames({"threads", "simd", "show"})
    ->Apply(Common);
