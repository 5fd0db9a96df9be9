// Per-letter maths of the text layer against hand-worked values.
#include "effects/sources/text/TextLetterStyle.h"
#include "support/TestNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace TextLetterStyleTestFile {

using namespace Orvanti::Effects::Sources::TextStyle;
using Orvanti::Core::Effects::Params::TextAlignment;
using Orvanti::Core::Effects::Params::TextAnimationMode;
using Orvanti::Core::Effects::Params::TextColorMode;
using Orvanti::Core::Effects::Params::TextLetterEffect;
using Orvanti::Core::Effects::Params::TextParams;

namespace {
// A, R, G and B read one channel each from a packed 0xAARRGGBB brush, with alpha in the top byte,
// so every result lies in 0–255.
int A(uint32_t c) { return static_cast<int>(c >> 24); }
int R(uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
int G(uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
int B(uint32_t c) { return static_cast<int>(c & 0xFF); }
using TestNumbers::kNaN;
using TestNumbers::kInf;
} // namespace

// The cases pin truncation toward zero rather than rounding: 0.99 gives 0 and 128.9 gives 128.
// Anything above 255, infinity included, stops at 255, while negatives and NaN give 0.
TEST(TextLetterStyleTest, ClampByteTruncatesAndTreatsNaNAsZero) {
    struct Case { float v; int expected; };
    for (const Case c : {Case{-0.5f, 0}, {0.99f, 0}, {128.9f, 128}, {255.0f, 255}, {255.5f, 255}, {1e30f, 255},
                         {kInf, 255}, {-kInf, 0}, {kNaN, 0}})
        EXPECT_EQ(ClampByte(c.v), c.expected) << c.v;
}

// With GlowIntensity 0.5 a row at full fade gets shadow alpha 90. The colour bytes come from the
// shadow channels, so ShadowR 1 gives 255 and the default green and blue give 0.
TEST(TextLetterStyleTest, ShadowTakesItsOpacityFromTheGlowIntensity) {
    TextParams p;
    p.ShadowEnabled = true;
    p.GlowIntensity = 0.5f;
    p.ShadowR = 1.0f;
    const uint32_t brush = ShadowBrush(p, 1.0f);
    EXPECT_EQ(A(brush), 90);
    EXPECT_EQ(R(brush), 255);
    EXPECT_EQ(G(brush), 0);
    EXPECT_EQ(B(brush), 0);
    // A faded row scales the opacity and truncates: 90 × 0.5 = 45, 90 × 0.01 = 0.9 → 0.
    EXPECT_EQ(A(ShadowBrush(p, 0.5f)), 45);
    EXPECT_EQ(A(ShadowBrush(p, 0.01f)), 0);
}

TEST(TextLetterStyleTest, FlashDrivesGlowShockOutlineAndFace) {
    // Defaults, flash 1 → shock 0.18, no pulse.
    const TextParams p;
    const float shock = 1.0f * p.ShockAmount;
    // The arguments are pulse 0, the shock and a row fade of 1. The shock term adds to the radius
    // (0.18 × 4 = 0.72, truncated away) and to each brush channel before truncation.
    const GlowHalo halo = ComputeGlowHalo(p, 0.0f, shock, 1.0f);
    EXPECT_EQ(halo.Radius, 3);                 // 3 + 0.72 truncated
    EXPECT_EQ(A(halo.Brush), 140);             // 126 + 14.4
    EXPECT_EQ(R(halo.Brush), 128);             // 119.85 + 9
    EXPECT_EQ(G(halo.Brush), 44);              // 40.8 + 3.6
    EXPECT_EQ(B(halo.Brush), 196);             // 191.25 + 5.4
    // The distance follows the frame height: 1.54 × 720 / 200 = 5.544 truncates to 5, and 1.54 ×
    // 100 / 200 = 0.77 is raised to the one-pixel minimum.
    EXPECT_EQ(ShockOutlineDistance(shock, 720.0f), 5); // 1.54 × 3.6 = 5.544
    EXPECT_EQ(ShockOutlineDistance(shock, 100.0f), 1); // 0.77 raised to 1
    EXPECT_EQ(A(ShockOutlineBrush(shock)), 77);
    // The outline brush is pure white; only its alpha depends on the shock.
    EXPECT_EQ(ShockOutlineBrush(shock) & 0xFFFFFFu, 0xFFFFFFu);
    // Red is 0.86 × 255 = 219.3 plus a flash response of 30 at flash 1. Blue would pass 255 and is
    // clamped, and the last argument sets alpha 255.
    const uint32_t face = FaceBrush({0.86f, 0.86f, 1.0f}, 1.0f, p.FlashResponse, 255);
    EXPECT_EQ(R(face), 249); // 219.3 + 30
    EXPECT_EQ(B(face), 255);
    EXPECT_EQ(A(face), 255);
}

TEST(TextLetterStyleTest, GlowCopiesFillTheDiscOnAStepOfAThirdOfTheRadius) {
    // A slow reference: every grid point of the step inside the disc, in row order.
    struct Case { float radius; int copies; };
    // Radius 3 steps by 1 and keeps 29 lattice points. Radius 6 steps by 2 and keeps the same 29.
    // Radius 5 still steps by 1 and keeps 81. Radius 0 keeps only the centre, −1 keeps none, and
    // NaN behaves like 0.
    for (const Case c : {Case{3, 29}, {2, 13}, {1, 5}, {0, 1}, {-1, 0}, {5, 81}, {6, 29}, {kNaN, 1}}) {
        TextParams p;
        p.GlowRadius = c.radius;
        const GlowHalo halo = ComputeGlowHalo(p, 0.0f, 0.0f, 1.0f);
        EXPECT_EQ(halo.Count, c.copies) << c.radius;
        const int r = halo.Radius;
        // The slow reference runs only for small radii; huge radii are covered by the next test.
        if (r >= 0 && r < 100) {
            const int step = std::max(1, r / 3);
            int k = 0;
            for (int dy = -r; dy <= r; dy += step)
                for (int dx = -r; dx <= r; dx += step)
                    if (dx * dx + dy * dy <= r * r) {
                        // Asserting first stops the loop from reading Offsets past Count when the
                        // halo holds fewer copies than the reference.
                        ASSERT_LT(k, halo.Count);
                        EXPECT_EQ(halo.Offsets[k][0], dx);
                        EXPECT_EQ(halo.Offsets[k][1], dy);
                        ++k;
                    }
        }
    }
}

TEST(TextLetterStyleTest, HugeGlowRadiiStayWithinTheCopyBudget) {
    // Even an infinite radius must give at least one copy and never more than kMaxCopies, so the
    // draw cost stays bounded.
    for (float radius : {1e3f, 1e9f, 1e30f, std::numeric_limits<float>::infinity()}) {
        TextParams p;
        p.GlowRadius = radius;
        const GlowHalo halo = ComputeGlowHalo(p, 0.0f, 0.0f, 1.0f);
        EXPECT_GT(halo.Count, 0) << radius;
        EXPECT_LE(halo.Count, GlowHalo::kMaxCopies) << radius;
    }
}

TEST(TextLetterStyleTest, GradientRunsFromBaseToEndColour) {
    TextParams p;
    p.ColorMode = TextColorMode::Gradient;
    p.PulseAmount = 0.0f;
    // Letter i of n blends from the base colour to the end colour by i / (n − 1): 0 of 1 gives the
    // base, 1 of 2 gives the end exactly, and 1 of 3 gives the midpoint.
    const Rgb one = ComputeCharColor(p, 0, 1, 0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(one.R, 0.86f);
    EXPECT_FLOAT_EQ(one.B, 1.0f);
    const Rgb last = ComputeCharColor(p, 1, 2, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(last.R, 1.0f);
    EXPECT_EQ(last.G, 0.3f);
    EXPECT_EQ(last.B, 0.3f);
    const Rgb middle = ComputeCharColor(p, 1, 3, 0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(middle.G, 0.86f + (0.3f - 0.86f) * 0.5f);
}

TEST(TextLetterStyleTest, ColourSchemesAndTheBoost) {
    TextParams p;
    p.HueSpeed = 0.0f;
    p.ColorMode = TextColorMode::Rainbow;
    const Rgb first = ComputeCharColor(p, 0, 5, 3.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(first.R, 0.9f); // hue 0: (v, r, p) with v 0.9, p 0.9 × 0.15
    EXPECT_FLOAT_EQ(first.G, 0.9f * 0.15f);
    EXPECT_FLOAT_EQ(first.B, 0.9f * 0.15f);
    p.ColorMode = TextColorMode::Fire;
    p.HueSpeed = 0.7f;
    // Across 40 letters at scattered times, Fire must stay in red-orange: red between 0.5 and 1
    // and blue at most 0.15.
    for (int i = 0; i < 40; ++i) {
        const Rgb c = ComputeCharColor(p, i, 40, 0.37f * static_cast<float>(i), 0.0f, 0.0f);
        EXPECT_LE(c.B, 0.15f);
        EXPECT_LE(c.R, 1.0f);
        EXPECT_GE(c.R, 0.5f);
    }
    // Boost: pulse × 0.08 + shock × 0.14, capped at 1, no lower limit.
    p.ColorMode = TextColorMode::Fixed;
    p.ColorR = 0.5f;
    p.ColorG = 0.95f;
    p.ColorB = -0.5f;
    // Pulse 0.5 and shock 0.5 add 0.04 + 0.07 = 0.11 to each channel. Green 0.95 + 0.11 is capped
    // at 1, and blue −0.5 only rises to −0.39, showing there is no lower clamp.
    const Rgb boosted = ComputeCharColor(p, 0, 1, 0.0f, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(boosted.R, 0.5f + 0.04f + 0.07f);
    EXPECT_EQ(boosted.G, 1.0f);
    EXPECT_FLOAT_EQ(boosted.B, -0.5f + 0.11f);
    // An unknown scheme colours like Fixed.
    p.ColorMode = static_cast<TextColorMode>(42);
    // The out-of-range scheme returns ColorR 0.5 unchanged, since no pulse or shock is given.
    EXPECT_FLOAT_EQ(ComputeCharColor(p, 3, 9, 1.0f, 0.0f, 0.0f).R, 0.5f);
}

TEST(TextLetterStyleTest, LetterEffectsMoveOnlyTheirWay) {
    TextParams p;
    // The clock holds the time, the clip time and the frame height, which scales the offsets (720
    // × 0.03 below).
    const LetterClock clock{1.3f, 0.2f, 720.0f};
    p.LetterEffect = TextLetterEffect::Bounce;
    // Bounce may only push a letter down, so over a run of times it never lands above its base of
    // 100.
    for (int i = 0; i < 50; ++i) EXPECT_GE(ApplyLetterEffect(p, i, {0.05f * i, 0.0f, 720.0f}, 100.0f), 100.0f);
    p.LetterEffect = TextLetterEffect::SineWave;
    // For letter 2 at time 1.3 the offset is sin(2 × 0.5 + 1.3 × 3) × 720 × 0.03 = sin(4.9) ×
    // 21.6.
    EXPECT_FLOAT_EQ(ApplyLetterEffect(p, 2, clock, 0.0f), std::sin(2 * 0.5f + 1.3f * 3.0f) * 720.0f * 0.03f);
    // Elastic: still until 0.12 × index seconds of clip time, then a decaying wobble.
    p.LetterEffect = TextLetterEffect::Elastic;
    // Letter 5 waits 0.12 × 5 = 0.6 s of clip time, so at 0.59 it still sits at 10 and at 0.7 it
    // has moved.
    EXPECT_EQ(ApplyLetterEffect(p, 5, {9.0f, 0.59f, 720.0f}, 10.0f), 10.0f);
    EXPECT_NE(ApplyLetterEffect(p, 5, {9.0f, 0.7f, 720.0f}, 10.0f), 10.0f);
    for (auto effect : {TextLetterEffect::None, TextLetterEffect::Jelly, static_cast<TextLetterEffect>(9)}) {
        p.LetterEffect = effect;
        EXPECT_EQ(ApplyLetterEffect(p, 3, clock, 7.0f), 7.0f);
    }
    // Jelly scales instead: 1 ± 2 × amount.
    p.LetterEffect = TextLetterEffect::Jelly;
    // The Jelly phase steps 0.5 per letter, and with the default amount 2 × amount is 0.06, so
    // letter 1 at time 0 gets 1 + 0.06 sin 0.5 across and 1 + 0.06 cos 0.5 down.
    const LetterScale s = ComputeLetterScale(p, 1, 0.0f);
    EXPECT_FLOAT_EQ(s.X, std::sin(0.5f) * 0.06f + 1.0f);
    EXPECT_FLOAT_EQ(s.Y, std::cos(0.5f) * 0.06f + 1.0f);
}

TEST(TextLetterStyleTest, ModeOffsetsOfSineScrollAndWaveIn) {
    TextParams p;
    p.AnimationMode = TextAnimationMode::WaveIn;
    // Letter 2 starts 0.16 s in and settles 0.25 s later, from half a frame below.
    EXPECT_FLOAT_EQ(ApplyLetterEffect(p, 2, {5.0f, 0.16f, 720.0f}, 0.0f), 360.0f);
    EXPECT_NEAR(ApplyLetterEffect(p, 2, {5.0f, 0.285f, 720.0f}, 0.0f), 0.5f * 0.5f * 360.0f, 1e-2f);
    EXPECT_EQ(ApplyLetterEffect(p, 2, {5.0f, 0.41f, 720.0f}, 0.0f), 0.0f);
    p.AnimationMode = TextAnimationMode::SineScroll;
    // The SineScroll offset is sin(index × 0.4 + time × 3) × 0.08 × height, independent of the
    // base y.
    EXPECT_FLOAT_EQ(ApplyLetterEffect(p, 3, {2.0f, 0.0f, 720.0f}, 0.0f), std::sin(3 * 0.4f + 2.0f * 3.0f) * 0.08f * 720.0f);
}

TEST(TextLetterStyleTest, EdgeFadeAndLineOffsets) {
    struct Case { float y, f, expected; };
    // Fraction 0.1 of 720 makes a 72-pixel ramp at each edge, so y 36 and y 684 both give 0.5. A
    // ramp under one pixel (0.001 → 0.72, 0.0013 → 0.936) means no fade at all, while 0.002 → 1.44
    // fades y 0 fully out. NaN also means no fade.
    for (const Case c : {Case{-5, 0.1f, 0}, {0, 0.1f, 0}, {36, 0.1f, 0.5f}, {72, 0.1f, 1}, {400, 0.1f, 1},
                         {684, 0.1f, 0.5f}, {720, 0.1f, 0}, {900, 0.1f, 0}, {0, 0.001f, 1}, {0, 0.002f, 0},
                         {0, 0.0013f, 1}, {0, kNaN, 1}})
        EXPECT_FLOAT_EQ(ComputeEdgeFade(c.y, 720.0f, c.f), c.expected) << c.y << " " << c.f;
    // Right takes the whole leftover width, 100 − 40, and Center takes half of it. An unknown
    // alignment centres.
    EXPECT_EQ(LineXOffset(TextAlignment::Left, 40, 100), 0.0f);
    EXPECT_EQ(LineXOffset(TextAlignment::Right, 40, 100), 60.0f);
    EXPECT_EQ(LineXOffset(TextAlignment::Center, 40, 100), 30.0f);
    EXPECT_EQ(LineXOffset(static_cast<TextAlignment>(7), 40, 100), 30.0f);
}

} // namespace TextLetterStyleTestFile
