/*
 * Tests the 2-D blob text source, which turns a rendered word into a grid of sampled blobs and
 * draws them animated over time. Each Render checks a layout key built from the text, font and
 * sampling settings and rebuilds the raster and blob list only when that key changes, so other
 * settings apply on the next frame. Changes made between rebuilds wait for the next rebuild. The
 * tests read the instance's Builds, StepUsed, BlobCount and Raster to check when rebuilds happen
 * and how the sample step is searched. Fresh-instance renders serve as the reference pictures that
 * long-lived instances must match.
 */
#include "effects/sources/blobs/BlobText2DSourceEffect.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <limits>
#include <thread>
#include <vector>

#include "support/SourceEffectTestContext.h"
#include "support/BlobEffectTestSupport.h"
#include "support/TestNumbers.h"

namespace BlobText2DSourceEffectTestFile {

using namespace Orvanti::Effects::Sources;
using Orvanti::Core::Effects::Params::BlobText2DParams;
using Orvanti::Rendering::FrameBuffer;
using Orvanti::Tests::SourceContext;
using Orvanti::Tests::UnsetFrameParams;

namespace {

constexpr int kW = 320, kH = 180;
using TestNumbers::kNaN;

// Draws with one existing instance, so any cached layout carries over between calls. ClipLocal is
// NaN, as in the field tests where only Time should count.
void RenderInto(BlobText2DSourceEffect& effect, FrameBuffer& target, const BlobText2DParams& p, float time = 1.0f,
                bool layered = false, float flash = 0.0f) {
    effect.Render(SourceContext({.Time = time,
                                 .Params = Orvanti::Tests::ParamsOrNull(&p),
                                 .Flash = flash,
                                 .Layered = layered,
                                 .ClipLocal = kNaN},
                                UnsetFrameParams::None),
                  target);
}

auto MakeEffect() { return std::make_unique<BlobText2DSourceEffect>(); }

// Builds a new instance for each call, which gives a reference picture that no earlier layout can
// affect.
std::vector<uint32_t> Render(const BlobText2DParams& p, float time = 1.0f, bool layered = false) {
    return Orvanti::Tests::RenderFresh(MakeEffect, kW, kH, p, time, 0.0f, layered);
}

} // namespace

TEST(BlobText2DSourceEffectTest, BlankOrMissingTextShowsTheDefaultWord) {
    BlobText2DParams word;
    word.Text = "BLOB";
    const auto expected = Render(word);
    for (const std::optional<std::string>& text :
         {std::optional<std::string>(""), std::optional<std::string>("   "), std::optional<std::string>(" \t\n"),
          std::optional<std::string>()}) {
        BlobText2DParams p;
        p.Text = text;
        EXPECT_EQ(Render(p), expected) << text.value_or("(null)");
        std::string key;
        // The key starts with the resolved word followed by '|', so all the blank forms share one
        // key with the explicit "BLOB" record.
        BlobText2DSourceEffect::LayoutKey(p, key);
        EXPECT_EQ(key.rfind("BLOB|", 0), 0u) << key;
    }
    BlobText2DParams other;
    other.Text = "XO";
    EXPECT_NE(Render(other), expected);
}

// The third field of each case says whether that change is expected to rebuild the layout.
TEST(BlobText2DSourceEffectTest, OnlyTextFontAndSamplingSettingsRebuildTheLayout) {
    // The base record sits at the clamp edges the "no rebuild" cases lean on.
    BlobText2DParams base;
    // Step 0 is read as 1 and a budget of 50000 is capped at 20000, so setting those from this
    // base leaves the key unchanged.
    base.SampleStep = 1;
    base.MaxBlobs = 20000;
    Orvanti::Tests::ExpectRebuildsOnlyOnKeyChanges<decltype(&MakeEffect), BlobText2DParams>(MakeEffect, kW, kH, base, {
        {"text", [](BlobText2DParams& p) { p.Text = "ZAP"; }, true},
        {"font", [](BlobText2DParams& p) { p.FontName = "DejaVu Serif"; }, true},
        {"bold", [](BlobText2DParams& p) { p.Bold = false; }, true},
        {"step", [](BlobText2DParams& p) { p.SampleStep = 7; }, true},
        {"budget", [](BlobText2DParams& p) { p.MaxBlobs = 400; }, true},
        {"step 0 is step 1", [](BlobText2DParams& p) { p.SampleStep = 0; }, false},
        {"budget above the cap", [](BlobText2DParams& p) { p.MaxBlobs = 50000; }, false},
        {"size", [](BlobText2DParams& p) { p.FontSize = 0.5f; }, false},
        {"position", [](BlobText2DParams& p) { p.X = 0.3f; p.Y = 0.7f; }, false},
        {"wobble", [](BlobText2DParams& p) { p.WobbleAmount = 1.0f; p.WobbleSpeed = 9.0f; }, false},
        {"phase spread", [](BlobText2DParams& p) { p.PhaseSpread = 4.0f; }, false},
        {"look", [](BlobText2DParams& p) { p.EdgeR = 0.1f; p.Threshold = 0.3f; p.RimBoost = 1.0f; p.Additive = true; },
         false},
    });
}

// PhaseSpread is not part of the key. It is taken only when a layout is built, which is why the
// second draw still shows record a's phases.
TEST(BlobText2DSourceEffectTest, PhaseSpreadWaitsForTheNextRebuild) {
    BlobText2DParams a, b;
    b.PhaseSpread = 5.0f;
    BlobText2DSourceEffect effect;
    FrameBuffer target(kW, kH);
    RenderInto(effect, target, a, 3.0f);
    RenderInto(effect, target, b, 3.0f);
    EXPECT_EQ(target.Pixels, Render(a, 3.0f));
    b.Text = "BLOB "; // a new key: now the spread applies
    RenderInto(effect, target, b, 3.0f);
    // The fresh reference render also builds with a spread of 5, so the two pictures agree once
    // the rebuild has happened.
    EXPECT_EQ(target.Pixels, Render(b, 3.0f));
}

TEST(BlobText2DSourceEffectTest, BlobBudgetRaisesTheStepButNeverPastThirtyTwo) {
    struct Case { int Budget; int Step; };
    // Each budget is clamped to 8 to 20000 first, so a budget of 5 behaves as 8. Starting from
    // step 6, the step rises until the lit sample count fits the budget or the step reaches 32.
    for (const Case c : {Case{900, 6}, Case{60, 6}, Case{8, 6}, Case{5, 6}, Case{20000, 1}}) {
        BlobText2DParams p;
        p.MaxBlobs = c.Budget;
        p.SampleStep = c.Step;
        BlobText2DSourceEffect effect;
        FrameBuffer target(kW, kH);
        RenderInto(effect, target, p);
        const int budget = std::clamp(c.Budget, 8, 20000);
        ASSERT_GT(effect.BlobCount, 0) << c.Budget;
        // A step below 32 means the search stopped because the count fit the budget.
        if (effect.StepUsed < 32) {
            EXPECT_LE(effect.BlobCount, budget) << c.Budget;
            // The step rose only while the count was over budget.
            if (effect.StepUsed > c.Step) {
                // The step just before the one used must have been rejected for exceeding the
                // budget.
                EXPECT_GT(effect.Raster.CountSamples(effect.StepUsed - 1, BlobTextRaster::kLitLuma), budget);
            }
        } else {
            // Step 32 keeps every lit grid point: at most 12 × 4 of them.
            EXPECT_LE(effect.BlobCount, 48) << c.Budget;
        }
        // Every lit grid point at the used step becomes one blob. The count is never trimmed down
        // to the budget.
        EXPECT_EQ(effect.BlobCount, effect.Raster.CountSamples(effect.StepUsed, BlobTextRaster::kLitLuma));
    }
    // A heavy text still lights more than eight grid points at every step up to 32: the
    // step stops there and every lit point becomes a blob. (The count is not monotonic in
    // the step, so the search stops at the first step that fits.)
    bool overBudgetAtTheLastStep = false;
    // These texts are chosen to light more than eight points even at step 32, the case the first
    // loop cannot reach.
    for (const char* text : {"MMMM", "WWWWW", "\u2588\u2588\u2588\u2588"}) {
        BlobText2DParams tiny;
        tiny.MaxBlobs = 8;
        tiny.Text = text;
        BlobText2DSourceEffect effect;
        FrameBuffer target(kW, kH);
        RenderInto(effect, target, tiny);
        int expectedStep = 6;
        // Repeats the effect's search independently, starting at 6 for a default record and
        // stopping at the first step that fits or at 32.
        while (expectedStep < 32 && effect.Raster.CountSamples(expectedStep, BlobTextRaster::kLitLuma) > 8)
            ++expectedStep;
        EXPECT_EQ(effect.StepUsed, expectedStep) << text;
        const int count = effect.Raster.CountSamples(expectedStep, BlobTextRaster::kLitLuma);
        EXPECT_EQ(effect.BlobCount, count) << text;
        if (expectedStep == 32 && count > 8) overBudgetAtTheLastStep = true;
    }
    // At least one of the texts must reach step 32 still over budget, or the final branch above is
    // never exercised.
    EXPECT_TRUE(overBudgetAtTheLastStep);
}

TEST(BlobText2DSourceEffectTest, LettersAreCentredAndSizedByTheRecord) {
    BlobText2DParams p;
    // Wobble is turned off so the blobs stay at their sample points and the bounding box is
    // stable.
    p.WobbleAmount = 0.0f;
    p.Text = "I";
    const auto px = Render(p);
    int minX = kW, maxX = -1, minY = kH, maxY = -1;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (px[static_cast<size_t>(y) * kW + x] != 0xFF000000u) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    // Makes sure something was drawn before the min and max values are used.
    ASSERT_GE(maxX, 0);
    // Sample rows span FontSize·H = 50.4 px; blobs add their radius beyond that.
    EXPECT_NEAR(0.5f * (minX + maxX), 0.5f * kW, 3.0f);
    EXPECT_NEAR(0.5f * (minY + maxY), 0.5f * kH, 3.0f);
    EXPECT_GT(maxY - minY, 50);
    // The upper bound works out to 50 + 48.6 = 98.6 px in height.
    EXPECT_LT(maxY - minY, 50 + 2 * 1.35f * 6 * 3);
}

TEST(BlobText2DSourceEffectTest, LayerBackgroundIsTransparentAndTheFrameOpaqueOtherwise) {
    const BlobText2DParams p;
    const auto opaque = Render(p, 1.0f, false);
    const auto layered = Render(p, 1.0f, true);
    size_t letters = 0;
    for (size_t i = 0; i < opaque.size(); ++i) {
        // A transparent pixel in the layered picture must be opaque black in the frame picture,
        // and every other pixel must be identical in both. The background is the only difference
        // between the two modes.
        if (layered[i] == 0u) {
            EXPECT_EQ(opaque[i], 0xFF000000u) << i;
        } else {
            ++letters;
            EXPECT_EQ(layered[i], opaque[i]) << i;
        }
    }
    // Requires enough letter pixels that the per-pixel comparison covers real content.
    EXPECT_GT(letters, 500u);
}

TEST(BlobText2DSourceEffectTest, SameTimeGivesTheSamePictureAlsoAfterARebuild) {
    BlobText2DParams a, b;
    b.Text = "TEXT";
    BlobText2DSourceEffect effect;
    FrameBuffer target(kW, kH);
    RenderInto(effect, target, a, 4.0f);
    const auto first = target.Pixels;
    // Switching to b and back to a forces two rebuilds. The same time must still give the first
    // picture, so a rebuild carries nothing over from earlier frames.
    RenderInto(effect, target, b, 4.0f);
    RenderInto(effect, target, a, 4.0f);
    EXPECT_EQ(target.Pixels, first);
    RenderInto(effect, target, a, 4.5f);
    // Half a second later the picture must change, which shows the blobs are animated by time.
    EXPECT_NE(target.Pixels, first);
}

TEST(BlobText2DSourceEffectTest, UnknownOrMissingFontFamiliesStillDrawLetters) {
    for (const std::optional<std::string>& font :
         {std::optional<std::string>("No Such Family 1234"), std::optional<std::string>(), std::optional<std::string>(""),
          std::optional<std::string>("arial")}) {
        BlobText2DParams p;
        p.FontName = font;
        BlobText2DSourceEffect effect;
        FrameBuffer target(kW, kH);
        RenderInto(effect, target, p);
        EXPECT_GT(effect.BlobCount, 20) << font.value_or("(null)");
    }
}

TEST(BlobText2DSourceEffectTest, TwoThreadsDrawingTextAtOnceGetTheSerialPictures) {
    // The warm-up draws text on the load thread while the main thread draws its own.
    BlobText2DParams a, b;
    b.Text = "WARM";
    b.Bold = false;
    const auto expectedA = Render(a, 1.0f), expectedB = Render(b, 1.0f);
    for (int round = 0; round < 3; ++round) {
        BlobText2DSourceEffect ea, eb;
        FrameBuffer ta(kW, kH), tb(kW, kH);
        // Each thread uses its own instance and target. Over three rounds, each picture drawn
        // alongside the other thread must equal its reference from a single thread.
        std::thread other([&] { RenderInto(eb, tb, b); });
        RenderInto(ea, ta, a);
        other.join();
        EXPECT_EQ(ta.Pixels, expectedA);
        EXPECT_EQ(tb.Pixels, expectedB);
    }
}

TEST(BlobText2DSourceEffectTest, DisposeKeepsTheLayoutAndTheNextRenderDrawsAgain) {
    const BlobText2DParams p;
    BlobText2DSourceEffect effect;
    FrameBuffer target(kW, kH);
    RenderInto(effect, target, p);
    const auto first = target.Pixels;
    // Dispose clears the raster's font, but the built layout stays on the instance.
    effect.Dispose();
    EXPECT_FALSE(effect.Raster.TextFont.has_value());
    RenderInto(effect, target, p);
    // Builds stays at 1, so the same key reuses the kept layout without the font, and it draws the
    // same pixels as before.
    EXPECT_EQ(effect.Builds, 1);
    EXPECT_EQ(target.Pixels, first);
}

TEST(BlobText2DSourceEffectTest, HostileNumbersNeitherCrashNorLeaveTheFrame) {
    for (float v : {kNaN, std::numeric_limits<float>::infinity(), -1e30f, 1e30f, 0.0f}) {
        BlobText2DParams p;
        p.FontSize = v == 1e30f ? 40.0f : v; // far off the scale, affordable frame
        p.X = p.Y = p.BlobRadius = p.Threshold = p.EdgeSoftness = v;
        p.WobbleAmount = p.WobbleSpeed = p.PhaseSpread = p.RimBoost = p.FlashResponse = v;
        // Positive values map to the largest int, while everything else, including NaN and 0, maps
        // to the smallest. The smallest is written as -2147483647 - 1 because the literal
        // 2147483648 does not fit in an int before it is negated.
        p.SampleStep = static_cast<int>(v > 0 ? 2147483647 : -2147483647 - 1);
        p.MaxBlobs = p.SampleStep;
        // Only the frame size is checked: these values must not crash the render or change the
        // size of the frame.
        EXPECT_EQ(Render(p, v).size(), static_cast<size_t>(kW) * kH);
    }
}

} // namespace BlobText2DSourceEffectTestFile
