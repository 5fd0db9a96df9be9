#include "effects/modifiers/ColorGradingModifier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "support/ModifierTestSupport.h"

namespace ColorGradingModifierTestFile {

using namespace ModifierTestSupport;
using Orvanti::Core::Effects::Params::ColorGradingParams;
using Orvanti::Effects::Modifiers::ColorGradingConstants;
using Orvanti::Effects::Modifiers::ColorGradingModifier;

namespace {

// Runs one kernel directly, the way Apply would hand it the per-call constants.
FrameBuffer Grade(const ColorGradingParams& p, const FrameBuffer& source, bool simd, float flash = 0.0f) {
    ColorGradingConstants c = ColorGradingModifier::MakeConstants(p, flash, source.Width, source.Height);
    FrameBuffer out(source.Width, source.Height);
    if (simd) {
        if (!c.VignetteOn) {
            c.Denominator = 1.0f;
            c.VignetteStrength = 0.0f;
        }
        ColorGradingModifier::ApplySimd(c, source, out);
    } else {
        ColorGradingModifier::ApplyScalar(c, source, out);
    }
    return out;
}

// Both kernels on a one-colour picture; the hand-worked result must hold for every pixel.
void ExpectUniform(const ColorGradingParams& p, uint32_t in, uint32_t expected, float flash = 0.0f, int h = 3) {
    const FrameBuffer src = FilledFrame(7, h, in);
    for (bool simd : {false, true}) {
        const FrameBuffer out = Grade(p, src, simd, flash);
        for (uint32_t px : out.Pixels) ASSERT_EQ(px, expected) << std::hex << px << " simd=" << simd;
    }
}

} // namespace

TEST(ColorGradingModifierTest, DefaultRecordWithoutFlashChangesNothing) {
    ColorGradingModifier modifier;
    const FrameBuffer src = RandomFrame(37, 9, 5);
    EXPECT_EQ(ApplyTo(modifier, Context(nullptr), src).Pixels, src.Pixels);
    EXPECT_EQ(ApplyTo(modifier, ContextWith(ColorGradingParams{}), src).Pixels, src.Pixels);
    EXPECT_EQ(Grade({}, src, false).Pixels, src.Pixels);
}

// Apply copies when the settings are the identity; both kernels must then give back every
// one of the 2^24 colours, and anything just off the identity must grade.
TEST(ColorGradingModifierTest, IdentitySettingsGiveBackEveryColourInBothKernels) {
    FrameBuffer every(4096, 4096);
    for (uint32_t i = 0; i < every.Pixels.size(); ++i) every.Pixels[i] = (i * 0x9E3779B9u & 0xFF000000u) | i;
    const ColorGradingParams identity{};
    ASSERT_TRUE(ColorGradingModifier::IsIdentity(ColorGradingModifier::MakeConstants(identity, 0.0f, 4096, 4096)));
    for (bool simd : {false, true}) EXPECT_EQ(Grade(identity, every, simd).Pixels, every.Pixels) << "simd=" << simd;

    const ColorGradingParams nearly[] = {{.Exposure = 1e-3f}, {.Contrast = 1.001f}, {.Saturation = 0.999f},
                                         {.HueRotation = 0.2f}, {.ShadowG = 1e-6f}, {.Temperature = 1e-3f},
                                         {.Tint = -1e-3f}, {.VignetteStrength = 0.002f}};
    for (const ColorGradingParams& p : nearly)
        EXPECT_FALSE(ColorGradingModifier::IsIdentity(ColorGradingModifier::MakeConstants(p, 0.0f, 64, 64)));
    EXPECT_FALSE(ColorGradingModifier::IsIdentity(ColorGradingModifier::MakeConstants(identity, 0.1f, 64, 64)));
}

TEST(ColorGradingModifierTest, FlashRaisesExposureByBoostTimesResolutionFactor) {
    // 720 rows: s = 3.6, E = 2^(0.3 × 3.6) = 2^1.08 = 2.11404; 100/255 × E × 255 = 211.40 → 211;
    // 50 → 105.70 → 106 after +0.5; 200 saturates.
    ExpectUniform({}, Argb(0x80, 100, 50, 200), Argb(0x80, 211, 106, 255), 1.0f, 720);
    // 200 rows or fewer: s = 1, E = 2^0.3 = 1.23114; 100 → 123.11 → 123.
    ExpectUniform({}, Argb(0xFF, 100, 100, 100), Argb(0xFF, 123, 123, 123), 1.0f, 200);
    ExpectUniform({}, Argb(0xFF, 100, 100, 100), Argb(0xFF, 123, 123, 123), 1.0f, 3);
    // Through Apply: the flash comes from the context's sequencer state.
    ColorGradingModifier modifier;
    const FrameBuffer src = FilledFrame(5, 720, Argb(0x80, 100, 50, 200));
    EXPECT_EQ(ApplyTo(modifier, Context(nullptr, 0.0f, 1.0f), src).Pixels[0], Argb(0x80, 211, 106, 255));
}

TEST(ColorGradingModifierTest, HandWorkedSteps) {
    struct Case {
        const char* Name;
        ColorGradingParams P;
        uint32_t In, Expected;
    };
    const Case cases[] = {
        // Exposure +1 stop: 60 → 120.
        {"exposure", {.Exposure = 1.0f}, Argb(255, 60, 0, 10), Argb(255, 120, 0, 20)},
        // Negative contrast inverts about 0.5: 51 (0.2) → 0.8 → 204.5 → 204.
        {"contrast", {.Contrast = -1.0f}, Argb(9, 51, 255, 0), Argb(9, 204, 0, 255)},
        // Saturation 0: grey at the Rec. 709 luma, 0.2126 × 255 + 0.5 = 54.7.
        {"saturation", {.Saturation = 0.0f}, Argb(255, 255, 0, 0), Argb(255, 54, 54, 54)},
        // Temperature 1: red × 1.18, blue × 0.82.
        {"temperature", {.Temperature = 1.0f}, Argb(255, 100, 100, 100), Argb(255, 118, 100, 82)},
        // Tint 1 pushes green above 1; clamped only at the end.
        {"tint", {.Tint = 1.0f}, Argb(255, 0, 250, 0), Argb(255, 0, 255, 0)},
        // Split tone: black gets the shadow tint, white the highlight tint.
        {"shadow", {.ShadowB = 0.2f}, Argb(255, 0, 0, 0), Argb(255, 0, 0, 51)},
        {"highlight", {.HighlightR = -0.5f}, Argb(255, 255, 255, 255), Argb(255, 128, 255, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectUniform(c.P, c.In, c.Expected);
    }
}

TEST(ColorGradingModifierTest, HueRotatesOnlyAboveOneTenthOfADegree) {
    ColorGradingModifier modifier;
    const uint32_t red = Argb(200, 255, 0, 0);
    const FrameBuffer src = FilledFrame(6, 2, red);
    auto first = [&](float degrees) {
        return ApplyTo(modifier, ContextWith(ColorGradingParams{.HueRotation = degrees}), src).Pixels[5];
    };
    EXPECT_EQ(first(0.1f), red);
    EXPECT_EQ(first(-0.1f), red);
    EXPECT_EQ(first(120.0f), Argb(200, 0, 255, 0));
    EXPECT_EQ(first(-120.0f), Argb(200, 0, 0, 255));
    EXPECT_EQ(first(360.0f), red);
    // Small turns are on above 0.1 degree: orange (hue 128/255 / 6 = 0.083660 turn) turned by
    // 0.2 degree has hue 0.084216, so green = 6 × 0.084216 × 255 + 0.5 = 129.35 → 129.
    const uint32_t orange = Argb(255, 255, 128, 0);
    const FrameBuffer src2 = FilledFrame(6, 2, orange);
    const uint32_t turned = ApplyTo(modifier, ContextWith(ColorGradingParams{.HueRotation = 0.2f}), src2).Pixels[0];
    EXPECT_EQ(turned, Argb(255, 255, 129, 0));
}

TEST(ColorGradingModifierTest, HsvConversionsWorkInTurns) {
    struct Case {
        float R, G, B, H, S, V;
    };
    const Case cases[] = {{0, 1, 0, 1.0f / 3, 1, 1}, {0, 0, 1, 2.0f / 3, 1, 1}, {0.5f, 0.25f, 0.25f, 1.0f, 0.5f, 0.5f},
                          {0.3f, 0.3f, 0.3f, 0, 0, 0.3f}, {1, 0, 1, 5.0f / 6, 1, 1}};
    for (const Case& c : cases) {
        const auto hsv = ColorGradingModifier::RgbToHsv(c.R, c.G, c.B);
        EXPECT_NEAR(hsv.H, c.H, 1e-6f);
        EXPECT_NEAR(hsv.S, c.S, 1e-6f);
        EXPECT_NEAR(hsv.V, c.V, 1e-6f);
        // Red's hue comes back as 1 (the caller wraps); converting back gives the colour.
        const auto rgb = ColorGradingModifier::HsvToRgb(std::fmod(hsv.H, 1.0f), hsv.S, hsv.V);
        EXPECT_NEAR(rgb.R, c.R, 1e-6f);
        EXPECT_NEAR(rgb.G, c.G, 1e-6f);
        EXPECT_NEAR(rgb.B, c.B, 1e-6f);
    }
}

TEST(ColorGradingModifierTest, VignetteCentredOnTheBufferFallsToZeroAtTheRadius) {
    // 8 × 8, radius 1: D = (4² + 4²) × 1 = 32. Corner (0,0): d² = 32 → black; centre kept;
    // (2,4): d² = 4 → f = 1 − 4/32 = 0.875 → 223.6 → 223.
    const ColorGradingParams p{.VignetteStrength = 1.0f, .VignetteRadius = 1.0f};
    const FrameBuffer src = FilledFrame(8, 8, Argb(77, 255, 255, 255));
    for (bool simd : {false, true}) {
        const FrameBuffer out = Grade(p, src, simd);
        EXPECT_EQ(out.Pixels[0], Argb(77, 0, 0, 0));
        EXPECT_EQ(out.Pixels[4 * 8 + 4], Argb(77, 255, 255, 255));
        EXPECT_EQ(out.Pixels[4 * 8 + 2], Argb(77, 223, 223, 223));
    }
    // 0.001 leaves the vignette off.
    EXPECT_EQ(Grade({.VignetteStrength = 0.001f, .VignetteRadius = 1.0f}, src, false).Pixels, src.Pixels);
}

TEST(ColorGradingModifierTest, ZeroVignetteRadiusLeavesTheVignetteOutInBothKernels) {
    const FrameBuffer src = RandomFrame(11, 6, 3);
    const ColorGradingParams p{.Contrast = 1.2f, .VignetteStrength = 0.7f, .VignetteRadius = 0.0f};
    const ColorGradingParams noVignette{.Contrast = 1.2f};
    const FrameBuffer expected = Grade(noVignette, src, false);
    EXPECT_EQ(Grade(p, src, false).Pixels, expected.Pixels);
    EXPECT_EQ(Grade(p, src, true).Pixels, expected.Pixels);
}

TEST(ColorGradingModifierTest, ScalarAndFourLaneKernelsAgree) {
    // Without a vignette the kernels give the same bytes (split tone always added by the lanes
    // adds exact zeros); with it the reciprocal may move the factor by one bit, so ±1.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int w : {1, 2, 3, 4, 5, 7, 9, 37}) {
        const FrameBuffer src = RandomFrame(w, 5, static_cast<uint32_t>(w));
        for (int round = 0; round < 4; ++round) {
            ColorGradingParams p{u(rng), 1.0f + u(rng), 1.0f + u(rng), 0.0f, 0.1f * u(rng), 0.0f, 0.1f * u(rng),
                                 0.0f, 0.2f * u(rng), 0.0f, u(rng), u(rng), 0.0f, 0.75f, 0.3f};
            SCOPED_TRACE(round);
            EXPECT_EQ(Grade(p, src, false, 0.4f).Pixels, Grade(p, src, true, 0.4f).Pixels) << "w=" << w;
            p.VignetteStrength = 0.5f + u(rng) * 0.4f;
            p.VignetteRadius = 0.6f + u(rng) * 0.3f;
            const FrameBuffer a = Grade(p, src, false, 0.4f), b = Grade(p, src, true, 0.4f);
            for (size_t i = 0; i < a.Pixels.size(); ++i) {
                EXPECT_EQ(A(a.Pixels[i]), A(b.Pixels[i]));
                EXPECT_LE(std::abs(R(a.Pixels[i]) - R(b.Pixels[i])), 1);
                EXPECT_LE(std::abs(G(a.Pixels[i]) - G(b.Pixels[i])), 1);
                EXPECT_LE(std::abs(B(a.Pixels[i]) - B(b.Pixels[i])), 1);
            }
        }
    }
}

TEST(ColorGradingModifierTest, NaNChannelsPackAsZeroInBothKernels) {
    const FrameBuffer src = RandomFrame(9, 2, 8);
    const ColorGradingParams p{.Exposure = std::numeric_limits<float>::quiet_NaN()};
    for (bool simd : {false, true})
        for (uint32_t px : Grade(p, src, simd).Pixels) EXPECT_EQ(px & 0x00FFFFFFu, 0u);
}

} // namespace ColorGradingModifierTestFile
