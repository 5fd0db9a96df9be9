/*
 * Checks the blob-text source effect on 320×180 frames. Most tests render through a fresh effect
 * and compare whole frames, while a few reuse one effect and target so that built balls,
 * `BallCount`, `StepUsed` and `Raster` can be inspected. The cases cover ball-key rebuilds, the
 * ball limit and step, time determinism, settings at their floors and ceilings, and serial against
 * parallel rows. `ReferenceGlow` is a brute-force box glow; the effect's `ApplyGlow` must match it
 * within one step per channel.
 */
#include "effects/sources/blobs/BlobTextSourceEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <limits>
#include <vector>

#include "support/SourceEffectTestContext.h"
#include "support/BlobEffectTestSupport.h"
#include "rendering/ParallelRender.h"
#include "support/TestNumbers.h"

namespace BlobTextSourceEffectTestFile {

using namespace Orvanti::Effects::Sources;
using Orvanti::Core::Effects::Params::BlobTextParams;
using Orvanti::Rendering::FrameBuffer;
using Orvanti::Rendering::ParallelRender;
using Orvanti::Tests::SourceContext;
using Orvanti::Tests::UnsetFrameParams;

namespace {

// Frame size for every test here except the glow test, which uses its own 96×80 frame.
constexpr int kW = 320, kH = 180;
using TestNumbers::kNaN;

// Renders into a caller-owned effect and target, so cached balls and counters carry over between
// calls; `SameTimeGivesTheSameFrameAlsoRightAfterARebuild` shows that a given clip-local time
// overrides `Time`.
void RenderInto(BlobTextSourceEffect& effect, FrameBuffer& target, const BlobTextParams& p, float time = 1.0f,
                bool layered = false, float clipLocal = kNaN) {
    effect.Render(
        SourceContext(
            {.Time = time, .Params = Orvanti::Tests::ParamsOrNull(&p), .Layered = layered, .ClipLocal = clipLocal},
            UnsetFrameParams::None),
        target);
}

auto MakeEffect() { return std::make_unique<BlobTextSourceEffect>(kW, kH); }

// Builds a new effect for every call, with flash 0, so no ball cache from an earlier render can
// affect the result.
std::vector<uint32_t> Render(const BlobTextParams& p, float time = 1.0f, bool layered = false) {
    return Orvanti::Tests::RenderFresh(MakeEffect, kW, kH, p, time, 0.0f, layered);
}

// A slow glow: the bright pass, then for every pixel the mean of the (2r+1)² box with
// clamped indices (the two 1-D box passes multiply out to exactly this), added by
// strength and truncated.
std::vector<uint32_t> ReferenceGlow(const std::vector<uint32_t>& in, int W, int H, float strength, int radius,
                                    float threshold) {
    // The threshold is clamped to [0, 1] and truncated to a luma byte: 0.35 gives 89.25, so 89;
    // 1.5 gives 255.
    const int thr = static_cast<int>(std::clamp(threshold, 0.0f, 1.0f) * 255.0f);
    // The radius is capped at the larger frame side, so radius 500 on 96×80 becomes 96.
    const int r = std::min(radius, std::max(W, H));
    // Out-of-frame coordinates repeat the edge pixel; a sample counts only if its luma reaches the
    // threshold, otherwise it adds 0.
    auto bright = [&](int x, int y, int shift) {
        const uint32_t p = in[static_cast<size_t>(std::clamp(y, 0, H - 1)) * W + std::clamp(x, 0, W - 1)];
        return BlobTextRaster::Lum(p) >= thr ? static_cast<double>(p >> shift & 255u) : 0.0;
    };
    std::vector<uint32_t> out(in.size());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Alpha is forced opaque, and each colour channel is blurred and added on its own.
            uint32_t pixel = 0xFF000000u;
            for (int shift : {16, 8, 0}) {
                double sum = 0.0;
                for (int j = -r; j <= r; ++j)
                    for (int i = -r; i <= r; ++i) sum += bright(x + i, y + j, shift);
                // Divides by the full box area, including the clamped repeats: r = 6 gives 169
                // samples.
                const double mean = sum / ((2.0 * r + 1) * (2.0 * r + 1));
                const int c = static_cast<int>(in[static_cast<size_t>(y) * W + x] >> shift & 255u);
                // The glow is truncated before adding and capped at 255: c = 5, strength 0.8 and
                // mean 100 give 5 + 80 = 85.
                pixel |= static_cast<uint32_t>(std::min(255, c + static_cast<int>(strength * mean))) << shift;
            }
            out[static_cast<size_t>(y) * W + x] = pixel;
        }
    return out;
}

} // namespace

TEST(BlobTextSourceEffectTest, EveryPixelIsOpaqueWhateverTheLayerFlag) {
    const BlobTextParams p;
    for (bool layered : {false, true}) {
        const auto px = Render(p, 1.0f, layered);
        EXPECT_TRUE(std::all_of(px.begin(), px.end(), [](uint32_t c) { return c >> 24 == 0xFFu; })) << layered;
        // Background (0.02, 0.02, 0.06) rounded; the corner is far from the text and its glow.
        EXPECT_EQ(px[0], 0xFF05050Fu);
        // The text is drawn: bright pixels in the middle of the frame.
        EXPECT_GT(std::count_if(px.begin(), px.end(), [](uint32_t c) { return BlobTextRaster::Lum(c) > 100; }), 500);
    }
    // The layer flag changes nothing: the background is drawn opaque in both cases.
    EXPECT_EQ(Render(p, 1.0f, false), Render(p, 1.0f, true));
}

// Each entry edits the base and states whether the balls must be rebuilt. The font size is keyed
// to three decimals, so 0.621 rebuilds while 0.6204 rounds to the same 0.620. Step −4 acts as step
// 1, which equals the base. The base already sits at the 2343 limit, so 100000 is no change.
TEST(BlobTextSourceEffectTest, OnlyTheBallKeyRebuildsTheBalls) {
    BlobTextParams base;
    base.SampleStep = 1;
    base.MaxBalls = 2343;
    Orvanti::Tests::ExpectRebuildsOnlyOnKeyChanges<decltype(&MakeEffect), BlobTextParams>(MakeEffect, kW, kH, base, {
        {"text", [](BlobTextParams& p) { p.Text = "ZAP"; }, true},
        {"font", [](BlobTextParams& p) { p.FontName = "DejaVu Serif"; }, true},
        {"bold", [](BlobTextParams& p) { p.Bold = false; }, true},
        {"size third decimal", [](BlobTextParams& p) { p.FontSize = 0.621f; }, true},
        {"size fourth decimal", [](BlobTextParams& p) { p.FontSize = 0.6204f; }, false},
        {"step", [](BlobTextParams& p) { p.SampleStep = 5; }, true},
        {"step 0 is step 1", [](BlobTextParams& p) { p.SampleStep = -4; }, false},
        {"ball limit", [](BlobTextParams& p) { p.MaxBalls = 300; }, true},
        {"ball limit above the cap", [](BlobTextParams& p) { p.MaxBalls = 100000; }, false},
        {"look", [](BlobTextParams& p) { p.ColorR = 0.1f; p.BgB = 0.5f; p.LightX = -1.0f; }, false},
        {"motion", [](BlobTextParams& p) { p.VibrateAmount = 1.0f; p.FlowSpeed = 3.0f; p.RotateAmpX = 20.0f; }, false},
        {"mesh and glow", [](BlobTextParams& p) { p.GridResolution = 30; p.GlowStrength = 0.0f; p.Depth = 2.0f; }, false},
    });
}

// Empty, blank and absent text all render like the default params and build the same key of word,
// font, bold flag, three-decimal size, step and ball limit.
TEST(BlobTextSourceEffectTest, BlankTextDrawsTheDefaultWordAndKeysIt) {
    BlobTextParams word;
    const auto expected = Render(word);
    for (const std::optional<std::string>& text :
         {std::optional<std::string>(""), std::optional<std::string>("  "), std::optional<std::string>()}) {
        BlobTextParams p;
        p.Text = text;
        EXPECT_EQ(Render(p), expected) << text.value_or("(null)");
        std::string key;
        BlobTextSourceEffect::BallKey(p, key);
        EXPECT_EQ(key, "BLOB|Arial|B|0.620|4|512");
    }
}

// The limit is clamped to [8, 2343] before use, so the case with limit 1 is checked against 8.
TEST(BlobTextSourceEffectTest, BallLimitRaisesTheStepAndCapsTheBalls) {
    struct Case { int Limit; int Step; };
    for (const Case c : {Case{512, 4}, Case{100, 1}, Case{1, 4}, Case{100000, 1}}) {
        BlobTextParams p;
        p.MaxBalls = c.Limit;
        p.SampleStep = c.Step;
        BlobTextSourceEffect effect(kW, kH);
        FrameBuffer target(kW, kH);
        RenderInto(effect, target, p);
        const int limit = std::clamp(c.Limit, 8, 2343);
        ASSERT_GT(effect.BallCount, 0) << c.Limit;
        // At step 32 the grid itself bounds the balls, so the limit may be exceeded there and only
        // the grid count is checked.
        if (effect.StepUsed < 32) {
            EXPECT_LE(effect.BallCount, limit) << c.Limit;
        } else {
            EXPECT_LE(effect.BallCount, 96) << c.Limit; // 16 × 6 grid points at step 32
        }
        // When the effect raised the step, the next smaller step must have had more lit samples
        // than the limit, so the chosen step is the smallest one that fits.
        if (effect.StepUsed > c.Step) {
            EXPECT_GT(effect.Raster.CountSamples(effect.StepUsed - 1, BlobTextRaster::kLitLuma), limit) << c.Limit;
        }
    }
}

// Rebuilding for other text and then back must give the same frame at the same time, so a frame
// depends only on params and time, not on render history.
TEST(BlobTextSourceEffectTest, SameTimeGivesTheSameFrameAlsoRightAfterARebuild) {
    BlobTextParams a, b;
    b.Text = "OTHER";
    BlobTextSourceEffect effect(kW, kH);
    FrameBuffer target(kW, kH);
    RenderInto(effect, target, a, 2.0f);
    const auto first = target.Pixels;
    RenderInto(effect, target, b, 2.0f);
    RenderInto(effect, target, a, 2.0f);
    EXPECT_EQ(target.Pixels, first);
    RenderInto(effect, target, a, 70.0f, false, 2.0f); // clip-local seconds win
    EXPECT_EQ(target.Pixels, first);
    RenderInto(effect, target, a, 2.3f);
    EXPECT_NE(target.Pixels, first);
}

// Each asked value must render exactly like its limit. A near-zero glow strength and a negative
// radius both act as glow off, and grid 500 acts as 96.
TEST(BlobTextSourceEffectTest, SettingsBelowTheirFloorsActAsTheFloor) {
    struct Case {
        const char* Name;
        std::function<void(BlobTextParams&)> Asked, Floor;
    };
    const Case cases[] = {
        {"camera distance", [](BlobTextParams& p) { p.CamDistance = 0.2f; }, [](BlobTextParams& p) { p.CamDistance = 0.5f; }},
        {"vibrate", [](BlobTextParams& p) { p.VibrateAmount = -2.0f; }, [](BlobTextParams& p) { p.VibrateAmount = 0.0f; }},
        {"glossiness", [](BlobTextParams& p) { p.Glossiness = -5.0f; }, [](BlobTextParams& p) { p.Glossiness = 1.0f; }},
        {"glow threshold high", [](BlobTextParams& p) { p.GlowThreshold = 1.5f; }, [](BlobTextParams& p) { p.GlowThreshold = 1.0f; }},
        {"glow threshold low", [](BlobTextParams& p) { p.GlowThreshold = -1.0f; }, [](BlobTextParams& p) { p.GlowThreshold = 0.0f; }},
        {"glow off by strength", [](BlobTextParams& p) { p.GlowStrength = 0.001f; }, [](BlobTextParams& p) { p.GlowStrength = 0.0f; }},
        {"glow off by radius", [](BlobTextParams& p) { p.GlowRadius = -3; }, [](BlobTextParams& p) { p.GlowStrength = 0.0f; }},
        {"grid", [](BlobTextParams& p) { p.GridResolution = 500; }, [](BlobTextParams& p) { p.GridResolution = 96; }},
    };
    for (const Case& c : cases) {
        BlobTextParams asked, floor;
        c.Asked(asked);
        c.Floor(floor);
        EXPECT_EQ(Render(asked), Render(floor)) << c.Name;
    }
}

TEST(BlobTextSourceEffectTest, GlowAddsTheBoxBlurredBrightPass) {
    // A small frame with a few bright and dim spots, blurred by the effect and by the slow
    // reference; running sums round differently from direct sums, by at most one step.
    constexpr int W = 96, H = 80;
    // Dense: bright spots all over. Sparse: one bright patch, so most rows and columns lie
    // out of the glow's reach.
    struct Case { float Strength; int Radius; float Threshold; bool Sparse; };
    // The cases cover a radius larger than the frame, threshold 0 (every pixel bright), threshold
    // 1.5 (clamped to 1), and sparse frames where most rows and columns get no glow.
    for (const Case c : {Case{0.8f, 6, 0.35f, false}, Case{2.0f, 1, 0.0f, false}, Case{1.0f, 500, 0.5f, false},
                         Case{0.5f, 3, 1.5f, false}, Case{0.8f, 6, 0.35f, true}, Case{3.0f, 2, 0.3f, true},
                         Case{1.0f, 90, 0.3f, true}}) {
        FrameBuffer frame(W, H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const bool spot = c.Sparse ? (x >= 30 && x < 41 && y >= 50 && y < 58 && (x + y) % 3 != 0)
                                           : (x / 9 + y / 7) % 3 == 0;
                frame.Pixels[static_cast<size_t>(y) * W + x] =
                    spot ? 0xFFF0C080u : ((x * 7 + y * 3) % 11 == 0 ? 0xFF303030u : 0xFF050510u);
            }
        // The reference must be taken before `ApplyGlow`, because `ApplyGlow` overwrites `frame`
        // in place.
        const auto expected = ReferenceGlow(frame.Pixels, W, H, c.Strength, c.Radius, c.Threshold);
        BlobTextSourceEffect effect(W, H);
        effect.ApplyGlow(frame, c.Strength, c.Radius, c.Threshold);
        int worst = 0;
        for (size_t i = 0; i < expected.size(); ++i)
            for (int shift : {16, 8, 0})
                worst = std::max(worst, std::abs(static_cast<int>(frame.Pixels[i] >> shift & 255u) -
                                                 static_cast<int>(expected[i] >> shift & 255u)));
        EXPECT_LE(worst, 1) << c.Strength << " " << c.Radius << " " << c.Threshold << " " << c.Sparse;
    }
}

// `UseParallel` is a global, so it is saved and restored to keep it from leaking into other tests.
TEST(BlobTextSourceEffectTest, PoolRowsGiveTheSerialFrame) {
    const BlobTextParams p;
    const bool saved = ParallelRender::UseParallel.load();
    ParallelRender::UseParallel = false;
    const auto serial = Render(p, 1.5f);
    ParallelRender::UseParallel = true;
    const auto parallel = Render(p, 1.5f);
    ParallelRender::UseParallel = saved;
    EXPECT_EQ(serial, parallel);
}

// With zero depth, motion and rotation, every ball must lie at z = 5 and the mesh must still
// produce vertices.
TEST(BlobTextSourceEffectTest, FlatSlabAndHostileNumbersStayInsideTheFrame) {
    BlobTextParams flat;
    flat.Depth = 0.0f;
    flat.VibrateAmount = flat.FlowAmount = 0.0f;
    flat.RotateAmpY = flat.RotateAmpZ = 0.0f;
    BlobTextSourceEffect effect(kW, kH);
    FrameBuffer target(kW, kH);
    RenderInto(effect, target, flat);
    for (int i = 0; i < effect.BallCount; ++i) EXPECT_FLOAT_EQ(effect.BallZ[static_cast<size_t>(i)], 5.0f);
    EXPECT_GT(effect.LastVertexCount, 0);

    // Only a full-size frame is required. NaN fails `v > 0` like 0 and −1e30, so those cases get
    // the most negative `int` for `GlowRadius` and `GridResolution`.
    for (float v : {kNaN, std::numeric_limits<float>::infinity(), -1e30f, 1e30f, 0.0f}) {
        BlobTextParams p;
        p.FontSize = v;
        p.BallRadius = p.BlobThreshold = p.Depth = p.VibrateAmount = p.FlowAmount = p.BobAmount = v;
        p.SwaySpeed = p.RotateAmpX = p.BgR = p.GlowStrength = p.GlowThreshold = p.AmbientStrength = v;
        p.Glossiness = p.EnvMapStrength = p.LightX = p.FigureScale = p.CamDistance = p.FovDegrees = v;
        p.GlowRadius = v > 0 ? 2147483647 : -2147483647 - 1;
        p.GridResolution = p.GlowRadius;
        const auto px = Render(p, v);
        EXPECT_EQ(px.size(), static_cast<size_t>(kW) * kH);
    }
}

} // namespace BlobTextSourceEffectTestFile
