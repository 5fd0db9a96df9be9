// Motion modifiers and the loading screen at 1280×720: feedback (three boundary modes),
// distortion map (wave, noise, ripple, shockwave), warp, and one whole loading-screen
// frame, each with one thread or all, beside the frame-copy reference.
#include <benchmark/benchmark.h>

#include <limits>
#include <random>

#include "BenchSupport.h"
#include "ShowModifierSettings.h"
#include "effects/modifiers/DistortionMapModifier.h"
#include "effects/modifiers/DistortionMapParams.h"
#include "effects/modifiers/FeedbackModifier.h"
#include "effects/modifiers/FeedbackParams.h"
#include "app/LoadingScreen.h"
#include "effects/modifiers/WarpModifier.h"
#include "effects/modifiers/WarpParams.h"
#include "rendering/EffectContext.h"
#include "rendering/ParallelRender.h"
#include "rendering/SimdSwitch.h"

#include <oneapi/tbb/global_control.h>

using namespace Orvanti;
using namespace Orvanti::Core::Effects::Params;
using Rendering::FrameBuffer;

namespace {
constexpr int kW = 1280, kH = 720;

FrameBuffer Noise(uint32_t seed) {
    FrameBuffer f(kW, kH);
    std::mt19937 rng(seed);
    for (auto& p : f.Pixels) p = rng() | 0xFF000000u;
    return f;
}

Rendering::EffectContext Context(float t, const FrameBuffer* previous, ParamsPtr params, float flash = 0.0f) {
    Sequencing::SequencerState s;
    s.FlashIntensity = flash;
    return Rendering::EffectContext{.Time = t, .DeltaTime = 1.0f / 60.0f, .PreviousFrame = previous, .State = s,
                                    .Params = std::move(params), .IsLayered = true};
}

// Arg 0: one thread; arg 1: the whole pool.
std::unique_ptr<tbb::global_control> Threads(const benchmark::State& state) {
    const bool one = state.range(0) == 0;
    Rendering::ParallelRender::UseParallel = !one && Rendering::ParallelRender::ProcessorCount() > 1;
    return one ? std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism, 1) : nullptr;
}

void PerFrame(benchmark::State& state) {
    state.counters["Mpix/s"] = benchmark::Counter(double(kW) * kH * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void BM_FrameCopy(benchmark::State& state) {
    Orvanti::Bench::RunFrameCopy(state, Noise(1));
    PerFrame(state);
}
BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond);

void BM_Feedback(benchmark::State& state) {
    const auto threads = Threads(state);
    FeedbackParams p;
    p.BoundaryMode = static_cast<FeedbackBoundaryMode>(state.range(1));
    p.Rotation = 20.0f;
    const ParamsPtr params = MakeParams(p);
    const FrameBuffer src = Noise(2), prev = Noise(3);
    FrameBuffer dst(kW, kH);
    Effects::Modifiers::FeedbackModifier m;
    float t = 0;
    for (auto _ : state) {
        m.Apply(Context(t += 1.0f / 60.0f, &prev, params), src, dst);
        benchmark::ClobberMemory();
    }
    PerFrame(state);
}
BENCHMARK(BM_Feedback)->ArgsProduct({{0, 1}, {0, 1, 2}})->ArgNames({"all", "mode"})->Unit(benchmark::kMillisecond);

void BM_DistortionMap(benchmark::State& state) {
    const auto threads = Threads(state);
    DistortionMapParams p;
    p.Mode = static_cast<int>(state.range(1));
    p.ChromaShift = state.range(1) == 0 ? 0.2f : 0.0f; // the wave with the red/blue split
    const ParamsPtr params = MakeParams(p);
    const FrameBuffer src = Noise(4);
    FrameBuffer dst(kW, kH);
    Effects::Modifiers::DistortionMapModifier m;
    float t = 0;
    for (auto _ : state) {
        // Mode 4 keeps a shockwave running by flashing whenever it has ended.
        const float flash = p.Mode == 4 && m.ShockwavePhase < 0 ? 1.0f : 0.0f;
        m.Apply(Context(t += 1.0f / 60.0f, nullptr, params, flash), src, dst);
        benchmark::ClobberMemory();
    }
    PerFrame(state);
}
BENCHMARK(BM_DistortionMap)->ArgsProduct({{0, 1}, {0, 1, 2, 4}})->ArgNames({"all", "mode"})->Unit(benchmark::kMillisecond);

void RunWarp(benchmark::State& state, float flash) {
    const auto threads = Threads(state);
    const ParamsPtr params = MakeParams(WarpParams{1.5f});
    const FrameBuffer src = Noise(5);
    FrameBuffer dst(kW, kH);
    Effects::Modifiers::WarpModifier m;
    float t = 0;
    for (auto _ : state) {
        m.Apply(Context(t += 1.0f / 60.0f, nullptr, params, flash), src, dst);
        benchmark::ClobberMemory();
    }
    PerFrame(state);
}
void BM_Warp(benchmark::State& state) { RunWarp(state, 0.3f); }
BENCHMARK(BM_Warp)->Arg(0)->Arg(1)->ArgName("all")->Unit(benchmark::kMillisecond);

// The show's distortion (30° wave with a red/blue split) and feedback settings on a picture
// of thin lines, closer to what the show feeds them than noise is.
FrameBuffer Lines() {
    FrameBuffer f(kW, kH);
    for (auto& p : f.Pixels) p = 0xFF000000u;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if ((x + 2 * y) % 23 < 2 || (3 * x - y + 4000) % 41 < 2) f.Pixels[size_t(y) * kW + x] = 0xFF30C0FFu;
    return f;
}

void BM_ShowSetting(benchmark::State& state) {
    const auto threads = Threads(state);
    const Core::LayerModifier setting = Bench::ShowModifier(static_cast<int>(state.range(1)));
    const FrameBuffer src = Lines(), prev = Lines();
    FrameBuffer dst(kW, kH);
    Effects::Modifiers::DistortionMapModifier distortion;
    Effects::Modifiers::FeedbackModifier feedback;
    Effects::Modifiers::IModifierEffect& m = setting.Kind == Core::LayerModifierKind::Feedback
                                                 ? static_cast<Effects::Modifiers::IModifierEffect&>(feedback)
                                                 : distortion;
    state.SetLabel(Core::Records::EnumName(setting.Kind));
    float t = 0;
    for (auto _ : state) {
        Sequencing::SequencerState s;
        m.Apply(Rendering::EffectContext{.Time = t += 1.0f / 60.0f, .DeltaTime = 1.0f / 60.0f, .PreviousFrame = &prev,
                                         .State = s, .Params = setting.Params, .IsLayered = true,
                                         .ModifierId = setting.Id},
                src, dst);
        benchmark::ClobberMemory();
    }
    PerFrame(state);
}
BENCHMARK(BM_ShowSetting)->ArgsProduct({{0, 1}, {3, 6}})->ArgNames({"all", "setting"})->Unit(benchmark::kMillisecond);

// Whole Render calls: the filling ring with its status line, then the outro.
void BM_LoadingScreen(benchmark::State& state) {
    const auto threads = Threads(state);
    const bool outro = state.range(1) == 1;
    Effects::Modifiers::LoadingScreen screen(kW, kH);
    FrameBuffer target(kW, kH);
    float t = 0;
    for (auto _ : state) {
        t += 1.0f / 60.0f;
        if (outro && t > 0.5f) t = 0.0f; // the outro restarts on the first loaded call after an unloaded one
        const bool done = screen.Render(0.6f, outro && t > 0.0f, t, 1.0f / 60.0f, "marching the cubes", target);
        benchmark::DoNotOptimize(done);
    }
    PerFrame(state);
}
BENCHMARK(BM_LoadingScreen)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"all", "outro"})->Unit(benchmark::kMillisecond);

// The warp through its exact scalar-switch path, beside BM_Warp's 4-lane one.
void BM_WarpExact(benchmark::State& state) {
    const bool saved = Rendering::UseSimdKernels.exchange(false);
    BM_Warp(state);
    Rendering::UseSimdKernels = saved;
}
BENCHMARK(BM_WarpExact)->Arg(0)->Arg(1)->ArgName("all")->Unit(benchmark::kMillisecond);

// A full flash zooms the warp out by 1/0.92: strips along every edge read across the border.
void BM_WarpFullFlash(benchmark::State& state) { RunWarp(state, 1.0f); }
BENCHMARK(BM_WarpFullFlash)->Arg(0)->Arg(1)->ArgName("all")->Unit(benchmark::kMillisecond);

} // namespace
