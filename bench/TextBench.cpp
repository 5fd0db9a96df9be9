// Text layer at 1280×720: a glowing title (defaults, then the heaviest letter work: glow
// radius 5 = 81 copies, drop shadow, a flash with its shock outline, Jelly scaling) and a
// long credits scroller (60 rows rising through the edge fades; heavy: perspective rows
// with shadow), and texts no scene would hold: 1 MB with the default record, 200 000
// characters with Jelly letters (each a scale of its own) and with SineWave letters, and
// the worst the letter cap leaves: 4096 Jelly letters stacked on one spot (one-letter
// lines at line spacing 0), every one of them on screen; and Jelly letters at a wobble
// amount of 1000, 7 and 100 of them, each scaled up to 2001 times on either axis.
// One worker thread and all; the frame copy is the reference.
// Counters: allocs_per_frame (operator new in the timed frames), glyph_copies and
// cache_hits / cache_misses per frame (the glyph mask cache of the text renderer).
#include <benchmark/benchmark.h>

#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <sstream>
#include <string>

#define TOVREL_BENCH_COUNT_ALLOCATIONS // this program counts heap allocations per frame
#include "BenchSupport.h"
#include "effects/sources/text/TextSourceEffect.h"
#include "rendering/FrameBuffer.h"
#include "rendering/ParallelRender.h"

using namespace Orvanti::Rendering;
using namespace Orvanti::Effects::Sources;
using namespace Orvanti::Core::Effects::Params;

namespace {
constexpr int kW = 1280, kH = 720;

EffectContext Context(float t, const ParamsPtr& params, float flash) {
    Orvanti::Sequencing::SequencerState state;
    state.FlashIntensity = flash;
    return EffectContext{.Time = t, .DeltaTime = 1.0f / 60.0f, .PreviousFrame = nullptr, .State = state, .Params = params, .FrameParams = Orvanti::Core::GlobalFrameParams{}, .IsLayered = true, .ClipLocalSeconds = t, .InputTexture = nullptr, .RenderedTargets = nullptr, .ModifierId = std::nullopt, .RaymarchQuality = 1.0f, .ResolutionScale = 1.0f};
}

ParamsPtr Title(bool heavy) {
    TextParams p;
    p.Text = "TOVREL";
    p.FontName = "Anton";
    p.FontSize = 0.32f;
    if (heavy) {
        p.GlowRadius = 5.0f;
        p.ShadowEnabled = true;
        p.LetterEffect = TextLetterEffect::Jelly;
        p.ColorMode = TextColorMode::Rainbow;
    }
    return MakeParams(p);
}

ParamsPtr Credits(bool heavy) {
    std::string text;
    for (int i = 0; i < 60; ++i) text += (i ? ", " : "") + std::string("CREDIT LINE NUMBER ") + std::to_string(i);
    TextParams p;
    p.Text = text;
    p.FontSize = 0.08f;
    p.AnimationMode = heavy ? TextAnimationMode::PerspectiveScroll : TextAnimationMode::VerticalScroll;
    p.VerticalScrollSpeed = 40.0f;
    p.ShadowEnabled = heavy;
    return MakeParams(p);
}

void Run(benchmark::State& state, const ParamsPtr& params, float flash) {
    const int threads = static_cast<int>(state.range(0));
    tbb::task_arena arena(threads > 0 ? threads : tbb::task_arena::automatic);
    std::ostringstream warnings;
    TextSourceEffect effect(warnings);
    FrameBuffer target(kW, kH);
    float t = 2.0f;
    // Warm-up: fonts, width cache and glyph masks of a full scroll cycle's worth of frames.
    arena.execute([&] {
        for (int i = 0; i < 120; ++i) effect.Render(Context(t + i / 60.0f, params, flash), target);
    });
    const long allocs = Orvanti::Bench::AllocationCount.load();
    const auto before = effect.Graphics()->Counts();
    for (auto _ : state) {
        t += 1.0f / 60.0f;
        arena.execute([&] { effect.Render(Context(t, params, flash), target); });
        benchmark::ClobberMemory();
    }
    const auto after = effect.Graphics()->Counts();
    const double frames = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["allocs_per_frame"] = static_cast<double>(Orvanti::Bench::AllocationCount.load() - allocs) / frames;
    state.counters["glyph_copies"] = static_cast<double>(after.GlyphCopies - before.GlyphCopies) / frames;
    state.counters["cache_hits"] = static_cast<double>(after.CacheHits - before.CacheHits) / frames;
    state.counters["cache_misses"] = static_cast<double>(after.CacheMisses - before.CacheMisses) / frames;
    state.counters["threads"] = threads > 0 ? threads : ParallelRender::ProcessorCount();
}

// A greetings line repeated to `length` characters, centred in the frame.
ParamsPtr LongText(size_t length, TextLetterEffect effect) {
    const std::string line = "GREETINGS TO EVERY CODER, ARTIST AND MUSICIAN OF THE SCENE ";
    std::string text;
    while (text.size() < length) text += line;
    text.resize(length);
    TextParams p;
    p.Text = text;
    p.LetterEffect = effect;
    return MakeParams(p);
}

ParamsPtr StackedText() {
    TextParams p;
    std::string text;
    for (size_t i = 0; i < TextSourceEffect::kMaxLetters / 2; ++i) text += "A\\n";
    p.Text = text;
    p.LineSpacing = 0.0f;
    p.LetterEffect = TextLetterEffect::Jelly;
    return MakeParams(p);
}

// Jelly letters scaled up to 2001x on either axis: an outline spans tens of thousands of
// pixels, of which the surface shows a window. Seven letters are the fallback text.
ParamsPtr HugeJelly(size_t length) {
    const std::string line = "GREETINGS TO EVERY CODER, ARTIST AND MUSICIAN OF THE SCENE ";
    TextParams p;
    if (length > 7) {
        std::string text;
        while (text.size() < length) text += line;
        p.Text = text.substr(0, length);
    }
    p.LetterEffect = TextLetterEffect::Jelly;
    p.LetterWobbleAmount = 1000.0f;
    return MakeParams(p);
}

// One frame at t = 0 (the clip warm-up: conversion, measuring, first glyphs; reported as
// first_frame_ms), then frames that move on by 1/60 s.
void BM_TextLong(benchmark::State& state) {
    const ParamsPtr params = state.range(1) == 0   ? LongText(1u << 20, TextLetterEffect::None)
                             : state.range(1) == 1 ? LongText(200000, TextLetterEffect::Jelly)
                             : state.range(1) == 2 ? LongText(200000, TextLetterEffect::SineWave)
                             : state.range(1) == 3 ? StackedText()
                             : state.range(1) == 4 ? HugeJelly(7)
                                                   : HugeJelly(100);
    std::ostringstream warnings;
    TextSourceEffect effect(warnings);
    FrameBuffer target(kW, kH);
    // The huge Jelly letters start at 0.75 s instead, where their swing once cost most.
    float t = state.range(1) >= 4 ? 0.75f : 0.0f;
    const auto start = std::chrono::steady_clock::now();
    bool first = true;
    Orvanti::Bench::RunFramesInArena(state, [&] {
        effect.Render(Context(t, params, 0.0f), target);
        if (first) {
            state.counters["first_frame_ms"] =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            first = false;
        }
        t += 1.0f / 60.0f;
    });
}

void BM_FrameCopy(benchmark::State& state) { Orvanti::Bench::RunFrameCopy(state, FrameBuffer(kW, kH)); }
void BM_TextTitle(benchmark::State& state) { Run(state, Title(state.range(1) != 0), state.range(1) ? 1.0f : 0.0f); }
void BM_TextCredits(benchmark::State& state) { Run(state, Credits(state.range(1) != 0), 0.0f); }

} // namespace

BENCHMARK(BM_FrameCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextTitle)->ArgsProduct({{1, 0}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextCredits)->ArgsProduct({{1, 0}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextLong)
    // text: 0 = 1 MB plain, 1 = 200 000 Jelly, 2 = 200 000 SineWave, 3 = stacked,
    // 4 = 7 Jelly letters at wobble amount 1000, 5 = 100 of them
    ->ArgNames({"threads", "text"})
    ->ArgsProduct({{1, 0}, {0, 1, 2, 3, 4, 5}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
