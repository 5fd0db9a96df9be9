// What the pipeline relies on from every modifier, over normal, foreign and hostile
// records and odd sizes: each destination pixel is written (the result does not depend on
// what the destination held), the source is left alone, and a repeat call gives the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "effects/modifiers/BloomModifier.h"
#include "effects/modifiers/ColorGradingModifier.h"
#include "effects/modifiers/ContourModifier.h"
#include "effects/modifiers/DistortionMapModifier.h"
#include "effects/modifiers/DistortionMapParams.h"
#include "effects/modifiers/FeedbackModifier.h"
#include "effects/modifiers/FeedbackParams.h"
#include "effects/modifiers/GlitcherModifier.h"
#include "effects/modifiers/KaleidoscopeModifier.h"
#include "support/ModifierTestSupport.h"
#include "effects/modifiers/PosterizeModifier.h"
#include "effects/modifiers/WarpModifier.h"
#include "effects/modifiers/WarpParams.h"
#include "core/frame/StripMaskParams.h"
#include "support/TestNumbers.h"

namespace ModifierContractTestFile {

using namespace ModifierTestSupport;
using namespace Orvanti::Effects::Modifiers;
using namespace Orvanti::Core::Effects::Params;

namespace {

using TestNumbers::kNaN;
using TestNumbers::kInf;
// Finite but large enough that squaring or scaling it overflows float to infinity.
constexpr float kHuge = 1e30f;

// Make builds a fresh modifier for each size; Params may be null, a record of another kind, or
// hostile values.
struct Case {
    std::string Name;
    std::function<std::unique_ptr<IModifierEffect>()> Make;
    ParamsPtr Params;
    float Time = 1.25f;
    float Flash = 0.5f;
};

template <class M>
std::function<std::unique_ptr<IModifierEffect>()> Maker() {
    // A factory instead of an instance, so every use starts with clean scratch state.
    return [] { return std::make_unique<M>(); };
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    // Posterize's record is handed to the other modifiers as the foreign one.
    const ParamsPtr foreign = MakeParams(PosterizeParams{});
    auto add = [&](std::string name, auto maker, ParamsPtr params, float time = 1.25f, float flash = 0.5f) {
        cases.push_back({std::move(name), maker, std::move(params), time, flash});
    };

    add("grading/none", Maker<ColorGradingModifier>(), nullptr);
    add("grading/foreign", Maker<ColorGradingModifier>(), MakeParams(BloomParams{}));
    add("grading/everything", Maker<ColorGradingModifier>(),
        MakeParams(ColorGradingParams{0.4f, 1.3f, 1.6f, 45.0f, 0.1f, -0.1f, 0.2f, 0.05f, 0.0f, -0.2f, 0.5f, -0.4f,
                                      0.8f, 0.6f, 0.3f}));
    // Positional fields mix huge, NaN, both infinities and zeros across every grading parameter.
    add("grading/hostile", Maker<ColorGradingModifier>(),
        MakeParams(ColorGradingParams{kHuge, kNaN, kInf, kNaN, kNaN, kInf, -kInf, kHuge, 0.0f, 0.0f, kNaN, kInf, 5.0f,
                                      0.0f, kNaN}));
    add("grading/hostile-hue", Maker<ColorGradingModifier>(),
        MakeParams(ColorGradingParams{.Exposure = 200.0f, .HueRotation = kHuge, .VignetteStrength = kInf,
                                      .VignetteRadius = kNaN}));

    add("bloom/none", Maker<BloomModifier>(), nullptr);
    add("bloom/foreign", Maker<BloomModifier>(), foreign);
    add("bloom/radius1", Maker<BloomModifier>(), MakeParams(BloomParams{1.0f, 1, 0.0f}));
    // An int radius of INT_MAX together with a negative third field.
    add("bloom/huge", Maker<BloomModifier>(), MakeParams(BloomParams{kHuge, 2147483647, -5.0f}));
    add("bloom/nan", Maker<BloomModifier>(), MakeParams(BloomParams{kInf, 3, kNaN}));
    add("bloom/nan-strength", Maker<BloomModifier>(), MakeParams(BloomParams{kNaN, 3, 0.1f}));

    add("contour/none", Maker<ContourModifier>(), nullptr);
    add("contour/half", Maker<ContourModifier>(), MakeParams(ContourParams{0.5f, 3.0f, 1.0f, 0.2f, 0.7f}));
    add("contour/hostile", Maker<ContourModifier>(), MakeParams(ContourParams{kInf, kHuge, kNaN, -kHuge, kHuge}));
    add("contour/nan", Maker<ContourModifier>(), MakeParams(ContourParams{kNaN, kNaN, 1.0f, 1.0f, 1.0f}));

    add("posterize/none", Maker<PosterizeModifier>(), nullptr);
    add("posterize/mix", Maker<PosterizeModifier>(), MakeParams(PosterizeParams{3, 0.4f}));
    add("posterize/hostile", Maker<PosterizeModifier>(), MakeParams(PosterizeParams{2147483647, kInf}));
    add("posterize/nan", Maker<PosterizeModifier>(), MakeParams(PosterizeParams{5, kNaN}));

    add("kaleidoscope/none", Maker<KaleidoscopeModifier>(), nullptr);
    add("kaleidoscope/foreign", Maker<KaleidoscopeModifier>(), foreign);
    add("kaleidoscope/scale0", Maker<KaleidoscopeModifier>(), MakeParams(KaleidoscopeParams{.Scale = 0.0f}));
    add("kaleidoscope/scaleNaN", Maker<KaleidoscopeModifier>(), MakeParams(KaleidoscopeParams{.Scale = kNaN}));
    // INT_MIN sectors with huge, infinite, NaN and denormal-range fields.
    add("kaleidoscope/hostile", Maker<KaleidoscopeModifier>(),
        MakeParams(KaleidoscopeParams{-2147483647 - 1, kHuge, -kInf, kNaN, kHuge, 1e-30f, kInf}));
    // A time of 1e9 puts the pattern angle far from zero, where float keeps few fractional bits.
    add("kaleidoscope/far-time", Maker<KaleidoscopeModifier>(), MakeParams(KaleidoscopeParams{.Sectors = 7}), 1e9f);

    // The range covers both out-of-range ends (−1 and 6) beside the valid modes.
    for (int mode = -1; mode <= 6; ++mode) {
        add("glitcher/mode" + std::to_string(mode), Maker<GlitcherModifier>(),
            MakeParams(GlitcherParams{.Mode = mode, .Strength = 0.9f, .Frequency = 7.0f, .BlockSize = 3.0f}));
        add("glitcher/hostile" + std::to_string(mode), Maker<GlitcherModifier>(),
            MakeParams(GlitcherParams{mode, kHuge, kInf, kHuge, kHuge, kNaN, kNaN}), 3.5f);
        add("glitcher/huge-step" + std::to_string(mode), Maker<GlitcherModifier>(),
            MakeParams(GlitcherParams{mode, -kHuge, 1e38f, -kHuge, -kHuge, -kHuge, 2.1e9f}), 1e9f);
    }
    add("glitcher/none", Maker<GlitcherModifier>(), nullptr);

    add("warp/none", Maker<WarpModifier>(), nullptr);
    add("warp/foreign", Maker<WarpModifier>(), foreign);
    add("warp/strong", Maker<WarpModifier>(), MakeParams(WarpParams{3.0f}), 7.5f, 1.0f);
    add("warp/negative", Maker<WarpModifier>(), MakeParams(WarpParams{-2.0f}));
    add("warp/nan", Maker<WarpModifier>(), MakeParams(WarpParams{kNaN}), 1e9f);
    add("warp/inf", Maker<WarpModifier>(), MakeParams(WarpParams{kInf}), 1e9f);
    add("warp/huge", Maker<WarpModifier>(), MakeParams(WarpParams{kHuge}), 1e9f);

    // Not isolated: the history is the caller's previous frame, so repeat calls agree.
    add("feedback/none", Maker<FeedbackModifier>(), nullptr);
    add("feedback/foreign", Maker<FeedbackModifier>(), foreign);
    // The cast value 7 is outside the named boundary modes.
    for (const auto mode : {FeedbackBoundaryMode::Clamp, FeedbackBoundaryMode::Wrap, FeedbackBoundaryMode::Mirror,
                            static_cast<FeedbackBoundaryMode>(7)}) {
        const std::string m = std::to_string(static_cast<int>(mode));
        add("feedback/moving" + m, Maker<FeedbackModifier>(),
            MakeParams(FeedbackParams{0.6f, 0.8f, false, 0.3f, 0.7f, 2.0f, -1.5f, 40.0f, 1.3f, 0.7f, 2.0f, mode}), 2.5f);
        add("feedback/hostile" + m, Maker<FeedbackModifier>(),
            MakeParams(FeedbackParams{kHuge, kNaN, false, kInf, -kHuge, kHuge, kNaN, kInf, 0.0f, -kHuge, kNaN, mode}),
            1e9f, kInf);
    }

    // −1 and 5 sit outside this mode range.
    for (int mode = -1; mode <= 5; ++mode) {
        add("distortion/mode" + std::to_string(mode), Maker<DistortionMapModifier>(),
            MakeParams(DistortionMapParams{mode, 0.05f, 4.0f, 0.8f, 30.0f, 0.4f, 0.6f, 0.01f, 1.5f, 0.5f}), 2.0f);
        add("distortion/hostile" + std::to_string(mode), Maker<DistortionMapModifier>(),
            MakeParams(DistortionMapParams{mode, kHuge, kInf, kNaN, kHuge, -kHuge, kNaN, kInf, kHuge, kNaN}), 1e9f);
    }
    add("distortion/none", Maker<DistortionMapModifier>(), nullptr);
    return cases;
}

struct Size {
    int W, H;
};
// A single pixel, one-pixel-thin and short strips, and odd sizes just over 64.
const Size kSizes[] = {{1, 1}, {3, 2}, {5, 7}, {67, 65}, {130, 3}, {2, 90}};

} // namespace

TEST(ModifierContractTest, EveryPixelWrittenSourceUntouchedAndRepeatable) {
    for (const Case& c : Cases()) {
        for (const Size& size : kSizes) {
            SCOPED_TRACE(c.Name + " " + std::to_string(size.W) + "x" + std::to_string(size.H));
            // The seed changes with the size, so each size gets different content.
            const FrameBuffer source = RandomFrame(size.W, size.H, 7u + static_cast<uint32_t>(size.W * 31 + size.H));
            const FrameBuffer previous = RandomFrame(size.W, size.H, 99u);
            const FrameBuffer sourceCopy = source;
            auto modifier = c.Make();
            // The same previous frame is the history on every call, so history-using modifiers
            // have repeatable input.
            const EffectContext ctx = Context(c.Params, c.Time, c.Flash, &previous);

            FrameBuffer zeroed = FilledFrame(size.W, size.H, 0u);
            FrameBuffer marked = FilledFrame(size.W, size.H, 0xDEADBEEFu);
            // One instance, two destinations: equal results show every pixel is written and the
            // second call repeats the first.
            modifier->Apply(ctx, source, zeroed);
            modifier->Apply(ctx, source, marked);
            EXPECT_EQ(zeroed.Pixels, marked.Pixels);
            // Compared after both calls, so neither call may write into the source.
            EXPECT_EQ(source.Pixels, sourceCopy.Pixels);

            // A fresh instance after a bigger picture (scratch planes larger than needed).
            auto other = c.Make();
            const FrameBuffer big = RandomFrame(size.W + 9, size.H + 5, 3u);
            FrameBuffer bigOut(big.Width, big.Height);
            // Runs a larger frame first so the scratch buffers are bigger than the next call
            // needs.
            other->Apply(ctx, big, bigOut);
            FrameBuffer again(size.W, size.H);
            other->Apply(ctx, source, again);
            // Leftovers from the bigger frame must not change the result.
            EXPECT_EQ(again.Pixels, zeroed.Pixels);
        }
    }
}

TEST(ModifierContractTest, CroppedBandsMatchTheWholeLayerForPixelLocalModifiers) {
    // The masked path hands a band of rows (plus the kind's margin, clipped at the layer's
    // edges) to the modifier as a picture of its own; the band's rows must come out as they
    // would from the whole layer. Grading without vignette or flash has no size dependence.
    const FrameBuffer layer = RandomFrame(29, 40, 17);
    struct Kind {
        std::string Name;
        std::function<std::unique_ptr<IModifierEffect>()> Make;
        ParamsPtr Params;
        int Margin;
    };
    const Kind kinds[] = {
        {"posterize", Maker<PosterizeModifier>(), MakeParams(PosterizeParams{3, 0.7f}), 0},
        {"contour", Maker<ContourModifier>(), MakeParams(ContourParams{0.8f, 1.5f, 1.0f, 0.6f, 0.2f}), 1},
        {"grading", Maker<ColorGradingModifier>(), MakeParams(ColorGradingParams{.Contrast = 1.4f, .Tint = 0.3f}), 0},
    };
    // Runs touch the top edge, the middle and the bottom edge (40 is the height), so the margin is
    // clipped on both ends.
    const int runs[][2] = {{0, 3}, {10, 17}, {36, 40}};
    for (const Kind& k : kinds) {
        auto modifier = k.Make();
        const EffectContext ctx = Context(k.Params);
        FrameBuffer whole(layer.Width, layer.Height);
        modifier->Apply(ctx, layer, whole);
        for (const auto& run : runs) {
            // The band extends each run by the kind's margin, clipped to the layer.
            const int b0 = std::max(0, run[0] - k.Margin), b1 = std::min(layer.Height, run[1] + k.Margin);
            FrameBuffer band(layer.Width, b1 - b0), out(layer.Width, b1 - b0);
            // Rows are contiguous, so one copy from Row(b0) fills the whole band.
            std::copy(layer.Row(b0), layer.Row(b0) + band.PixelCount(), band.Pixels.begin());
            modifier->Apply(ctx, band, out);
            // Only the run rows must match; margin rows may differ because they lack their own
            // neighbours.
            for (int y = run[0]; y < run[1]; ++y)
                for (int x = 0; x < layer.Width; ++x)
                    ASSERT_EQ(out.Pixels[(y - b0) * layer.Width + x], whole.Pixels[y * layer.Width + x])
                        << k.Name << " row " << y << " col " << x;
        }
    }
}

TEST(ModifierContractTest, MissingOrForeignRecordMeansTheDefaults) {
    const FrameBuffer src = RandomFrame(33, 21, 5);
    const FrameBuffer previous = RandomFrame(33, 21, 6);
    // A strip-mask record is foreign to every modifier listed.
    const ParamsPtr foreign = MakeParams(StripMaskParams{});
    // The modifier is taken by value and applied three times to the same instance; time is picked
    // per kind to reach a non-trivial state.
    auto check = [&](auto modifier, ParamsPtr defaults, float time) {
        auto run = [&](ParamsPtr params) {
            FrameBuffer out(src.Width, src.Height);
            modifier.Apply(Context(std::move(params), time, 0.7f, &previous), src, out);
            return out.Pixels;
        };
        const auto expected = run(defaults);
        // Null and foreign records must both give exactly the pixels of an explicit default
        // record.
        EXPECT_EQ(run(nullptr), expected);
        EXPECT_EQ(run(foreign), expected);
    };
    check(ColorGradingModifier{}, MakeParams(ColorGradingParams{}), 0.0f);
    check(BloomModifier{}, MakeParams(BloomParams{}), 0.0f);
    check(ContourModifier{}, MakeParams(ContourParams{}), 0.0f);
    check(PosterizeModifier{}, MakeParams(PosterizeParams{}), 0.0f);
    check(KaleidoscopeModifier{}, MakeParams(KaleidoscopeParams{}), 3.0f);
    check(GlitcherModifier{}, MakeParams(GlitcherParams{}), 0.1f);  // blink, dark share of the period
    check(WarpModifier{}, MakeParams(WarpParams{}), 1.5f);
    check(FeedbackModifier{}, MakeParams(FeedbackParams{}), 1.5f);
    check(DistortionMapModifier{}, MakeParams(DistortionMapParams{}), 1.5f);
}

} // namespace ModifierContractTestFile
