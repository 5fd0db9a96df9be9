/*
 * Tests LoadingScreen's drawing and timing through its public helpers and accessors.
 * BuildRingBalls places up to 24 balls on a ring by progress, and FillBackground shades a radial
 * gradient with a time pulse. Render(progress, loaded, time, dt, text, target) smooths the
 * progress, starts and times the outro once loaded, and returns true when the outro is done.
 * SmoothedProgress, OutroStart, TextRedraws and LastVertexCount expose the state that Render keeps
 * between calls, so the tests call Render in time order on one instance.
 */
#include "app/LoadingScreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/ModifierTestFrames.h"

namespace LoadingScreenTestFile {

namespace {

using namespace Orvanti;
using Effects::Modifiers::LoadingScreen;
using Rendering::FrameBuffer;

// Used as the screen and target size in most tests; Render rejects a target of any other size.
constexpr int kW = 160, kH = 90;

struct SlotPosition {
    float X, Y;
};
// Expected ring position of a slot out of 24 at radius 1.05. Slot 0 is straight up and angles
// decrease with slot, e.g. slot 6 gives angle 0 and (1.05, 0). Fractional slots give the leading
// ball's in-between position.
SlotPosition Slot(double slot) {
    const double a = M_PI / 2 - slot / 24 * 2 * M_PI;
    return {float(1.05 * std::cos(a)), float(1.05 * std::sin(a))};
}

TEST(LoadingScreenTest, RingBallsFollowProgressClockwiseFromTheTop) {
    LoadingScreen screen(kW, kH);
    struct Case {
        float Progress;
        int Count;
        double LeadSlot;
    };
    // As the cases show, count is min(24, floor(24p) + 1) and the leading ball sits at slot 24p −
    // 1. For 0.99, 23.76 gives 24 balls and lead 22.76. Negative and NaN progress act like 0.
    const Case cases[] = {
        {0.0f, 1, -1.0},   // one ball, 15 degrees anticlockwise from the top
        {0.5f, 13, 11.0},  // slots 0..11 and the leading ball on slot 11
        {0.99f, 24, 22.76},
        {1.0f, 24, 23.0},
        {-2.0f, 1, -1.0},
        {std::numeric_limits<float>::quiet_NaN(), 1, -1.0},
    };
    for (const Case& c : cases) {
        float radius = 0;
        // The second argument 0 leaves the ring at full size; the ball radius comes back through
        // the reference argument.
        ASSERT_EQ(screen.BuildRingBalls(c.Progress, 0.0f, radius), c.Count) << c.Progress;
        EXPECT_FLOAT_EQ(radius, 0.4f);
        // All but the last ball sit exactly on whole slots; the last is checked below with a
        // looser tolerance.
        for (int i = 0; i + 1 < c.Count; ++i) {
            EXPECT_NEAR(screen.BallX()[i], Slot(i).X, 1e-5) << i;
            EXPECT_NEAR(screen.BallY()[i], Slot(i).Y, 1e-5) << i;
        }
        EXPECT_NEAR(screen.BallX()[c.Count - 1], Slot(c.LeadSlot).X, 1e-4) << c.Progress;
        EXPECT_NEAR(screen.BallY()[c.Count - 1], Slot(c.LeadSlot).Y, 1e-4) << c.Progress;
    }
    // Slot 0 is straight up, slot 6 to the right (clockwise with +y up).
    EXPECT_NEAR(Slot(0).Y, 1.05f, 1e-6);
    EXPECT_NEAR(Slot(6).X, 1.05f, 1e-6);

    float radius = 0;
    // A second argument of 0.5 halves the positions (slot 0 at 0.525 instead of 1.05) while the
    // ball radius grows from 0.4 to 0.52.
    ASSERT_EQ(screen.BuildRingBalls(1.0f, 0.5f, radius), 24);
    EXPECT_FLOAT_EQ(radius, 0.52f);
    EXPECT_NEAR(screen.BallY()[0], 0.525f, 1e-6);
}

TEST(LoadingScreenTest, SmoothedProgressClosesSixTimesDeltaOfTheGap) {
    LoadingScreen screen(kW, kH);
    FrameBuffer target(kW, kH);
    // The cases fit s += (target − s) × min(1, 6 dt). Here dt = 1 clamps the factor to 1 and s
    // jumps to 0.4; with dt = 1/60 the factor is 0.1, giving 0.4 + 0.06 = 0.46.
    screen.Render(0.4f, false, 0.0f, 1.0f, "", target); // 6 dt ≥ 1: at once
    EXPECT_FLOAT_EQ(screen.SmoothedProgress(), 0.4f);
    screen.Render(1.0f, false, 0.1f, 1.0f / 60.0f, "", target); // one tenth of 0.6
    EXPECT_NEAR(screen.SmoothedProgress(), 0.46f, 1e-6);
    screen.Render(1.0f, false, 0.2f, 1.0f / 6.0f, "", target);
    EXPECT_FLOAT_EQ(screen.SmoothedProgress(), 1.0f);
    // A NaN target leaves the smoothed value untouched instead of spreading NaN.
    screen.Render(std::numeric_limits<float>::quiet_NaN(), false, 0.3f, 0.1f, "", target);
    EXPECT_FLOAT_EQ(screen.SmoothedProgress(), 1.0f);
}

TEST(LoadingScreenTest, OutroReportsDoneAfterNinetyHundredthsAndResetsWhenUnloaded) {
    LoadingScreen screen(kW, kH);
    FrameBuffer target(kW, kH);
    EXPECT_FALSE(screen.Render(1.0f, false, 0.5f, 0.016f, "x", target));
    // −1 marks that no outro has started.
    EXPECT_EQ(screen.OutroStart(), -1.0f);
    EXPECT_FALSE(screen.Render(1.0f, true, 2.0f, 0.016f, "x", target)); // first loaded call starts the outro
    EXPECT_EQ(screen.OutroStart(), 2.0f);
    EXPECT_FALSE(screen.Render(1.0f, true, 2.85f, 0.016f, "x", target));
    // Done once 0.9 s have passed since the outro start: 0.85 s is not enough, and it stays done
    // at 7 s.
    EXPECT_TRUE(screen.Render(1.0f, true, 2.9f, 0.016f, "x", target));
    EXPECT_TRUE(screen.Render(1.0f, true, 9.0f, 0.016f, "x", target));
    EXPECT_EQ(screen.OutroStart(), 2.0f);
    // An unloaded call drops the outro, so a later loaded call restarts the timer.
    EXPECT_FALSE(screen.Render(1.0f, false, 9.1f, 0.016f, "x", target));
    EXPECT_EQ(screen.OutroStart(), -1.0f);
    EXPECT_FALSE(screen.Render(1.0f, true, 9.2f, 0.016f, "x", target)); // starts afresh
    EXPECT_EQ(screen.OutroStart(), 9.2f);
}

TEST(LoadingScreenTest, BackgroundShadeAtCentreAndCorner) {
    LoadingScreen screen(kW, kH);
    FrameBuffer frame(kW, kH);
    screen.FillBackground(frame, 0.0f);
    // Centre: g = 1, pulse 0.02: red trunc(0.12 × 255) = 30, green trunc(5.1) = 5, blue trunc(40.8) = 40.
    EXPECT_EQ(frame.Pixels[size_t(kH / 2) * kW + kW / 2], 0xFF1E0528u);
    // Corner: r = 1, g = 0.1: red trunc(3.06) = 3, green 0, blue trunc(4.08) = 4.
    EXPECT_EQ(frame.Pixels[0], 0xFF030004u);
    // SmoothStep clamps outside [0, 1]; its midpoint maps to 0.5 exactly.
    EXPECT_EQ(LoadingScreen::SmoothStep(-1.0f), 0.0f);
    EXPECT_EQ(LoadingScreen::SmoothStep(0.5f), 0.5f);
    EXPECT_EQ(LoadingScreen::SmoothStep(2.0f), 1.0f);
    // ClampByte truncates toward zero, then clamps to [0, 255].
    EXPECT_EQ(LoadingScreen::ClampByte(-3.0f), 0);
    EXPECT_EQ(LoadingScreen::ClampByte(254.9f), 254);
    EXPECT_EQ(LoadingScreen::ClampByte(300.0f), 255);
}

// The background kernel runs four pixels at a time with a scalar tail: every pixel, at
// widths that leave each tail length, against the shade and pulse written out per pixel.
TEST(LoadingScreenTest, BackgroundMatchesThePerPixelFormulaAtAnyWidth) {
    // Widths 37, 38, 39 and 40 leave tails of 1, 2, 3 and 0 pixels after four-pixel groups; width
    // 1 is tail only.
    for (const auto& [w, h] : {std::pair{37, 5}, std::pair{38, 4}, std::pair{39, 3}, std::pair{40, 3}, std::pair{1, 2}})
        for (float t : {0.0f, 1.3f, 2.6f, 1000.0f}) {
            LoadingScreen screen(w, h);
            FrameBuffer frame(w, h);
            screen.FillBackground(frame, t);
            // q is the reciprocal half-diagonal, so v falls from 1 at the centre to 0 at the
            // corners.
            const float hw = w * 0.5f, hh = h * 0.5f, q = 1.0f / std::sqrt(hw * hw + hh * hh);
            // The pulse stays in [0, 0.04] and follows sin(1.2 t).
            const float p = (0.5f + 0.5f * std::sin(1.2f * t)) * 0.04f;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const float dx = x - hw, dy = y - hh;
                    const float v = 1.0f - std::min(1.0f, std::sqrt(dx * dx + dy * dy) * q);
                    const float g = v * (0.9f * v) + 0.1f;
                    // Written in float in the modifier's order, because ASSERT_EQ allows no
                    // rounding difference.
                    const uint32_t expected = 0xFF000000u |
                                              uint32_t(LoadingScreen::ClampByte((p + 0.1f) * g * 255.0f)) << 16 |
                                              uint32_t(LoadingScreen::ClampByte(0.02f * g * 255.0f)) << 8 |
                                              uint32_t(LoadingScreen::ClampByte(g * (p + 0.14f) * 255.0f));
                    ASSERT_EQ(frame.Pixels[size_t(y) * w + x], expected) << w << "x" << h << " at " << x << "," << y;
                }
        }
}

TEST(LoadingScreenTest, EveryTargetPixelIsWrittenAndTheRingIsDrawn) {
    LoadingScreen screen(kW, kH);
    // Prefilled with alpha 0 so that any pixel Render skips would fail the alpha check below.
    FrameBuffer target = Tests::FilledFrame(kW, kH, 0x00ABCDEFu);
    screen.Render(0.5f, false, 1.0f, 1.0f, "", target);
    EXPECT_GT(screen.LastVertexCount(), 0);
    // The first history is transparent: alpha (218 × 255 + 38 × 0) >> 8 = 217 (feedback 0.15 → H = 38).
    for (uint32_t p : target.Pixels) ASSERT_EQ(p >> 24, 217u);
    // The lit purple ring stands out from the background in the upper right (slots 0..12).
    LoadingScreen plain(kW, kH);
    FrameBuffer background(kW, kH);
    // Same time as the Render call, so only the ring and text differ from this background.
    plain.FillBackground(background, 1.0f);
    int lit = 0, litLeft = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const size_t i = size_t(y) * kW + x;
            // Blue more than 40 above the background counts as lit; columns up to 10 left of the
            // middle still count as the right side.
            if ((target.Pixels[i] & 0xFF) > (background.Pixels[i] & 0xFF) + 40) (x < kW / 2 - 10 ? litLeft : lit)++;
        }
    EXPECT_GT(lit, 100);
    EXPECT_EQ(litLeft, 0);
}

TEST(LoadingScreenTest, TextIsRedrawnOnlyWhenItChangesAndGoneLateInTheOutro) {
    LoadingScreen screen(kW, kH);
    // Without a font, text cannot be drawn and the rest of the test has nothing to compare.
    if (!screen.HasFont()) GTEST_SKIP() << "no font on this system";
    FrameBuffer withText(kW, kH), without(kW, kH);
    LoadingScreen reference(kW, kH);
    screen.Render(0.2f, false, 1.0f, 0.02f, "sampling", withText);
    reference.Render(0.2f, false, 1.0f, 0.02f, "", without);
    EXPECT_EQ(screen.TextRedraws(), 1);
    // Ink only around the status line at 0.82 h.
    int changedRows = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (withText.Pixels[size_t(y) * kW + x] != without.Pixels[size_t(y) * kW + x]) {
                ++changedRows;
                // Each changed row is counted once, and it must lie within 0.045 h + 2 of the
                // status line.
                ASSERT_NEAR(y, 0.82 * kH, 0.045 * kH + 2) << x;
                break;
            }
    EXPECT_GT(changedRows, 0);

    screen.Render(0.2f, false, 1.1f, 0.02f, "sampling", withText);
    // Unchanged text is not redrawn; going to another string and back costs two redraws.
    EXPECT_EQ(screen.TextRedraws(), 1);
    screen.Render(0.2f, false, 1.2f, 0.02f, "priming", withText);
    screen.Render(0.2f, false, 1.3f, 0.02f, "sampling", withText);
    EXPECT_EQ(screen.TextRedraws(), 3);

    // From e = 0.6 on no text: both screens draw the same outro frame.
    LoadingScreen a(kW, kH), b(kW, kH);
    FrameBuffer fa(kW, kH), fb(kW, kH);
    a.Render(1.0f, true, 0.0f, 0.02f, "loaded", fa);
    b.Render(1.0f, true, 0.0f, 0.02f, "", fb);
    // Right after the outro starts the text still shows, so the frames differ.
    EXPECT_NE(fa.Pixels, fb.Pixels);
    a.Render(1.0f, true, 0.6f, 0.02f, "loaded", fa);
    b.Render(1.0f, true, 0.6f, 0.02f, "", fb);
    EXPECT_EQ(fa.Pixels, fb.Pixels);
}

TEST(LoadingScreenTest, BadSizesAndHostileArgumentsFailCleanly) {
    EXPECT_THROW(LoadingScreen(0, 10), std::invalid_argument);
    EXPECT_THROW(LoadingScreen(10, -1), std::invalid_argument);
    // Too wide a screen is rejected like a zero or negative size.
    EXPECT_THROW(LoadingScreen(100000, 10), std::invalid_argument);
    LoadingScreen screen(kW, kH);
    FrameBuffer wrong(kW - 1, kH);
    EXPECT_THROW(screen.Render(0.5f, false, 0, 0, "", wrong), std::invalid_argument);
    FrameBuffer target(kW, kH);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // NaN, infinities, huge and negative values for progress, time and dt must neither throw nor
    // crash, loaded or not.
    for (float v : {nan, inf, -inf, 1e30f, -5.0f}) {
        screen.Render(v, false, v, v, "x", target);
        screen.Render(v, true, v, v, "y", target);
    }
    screen.Dispose();
    EXPECT_FALSE(screen.HasFont());
    // Render still runs after Dispose, with no font.
    screen.Render(0.5f, false, 1.0f, 0.1f, "after dispose", target);
}

} // namespace

} // namespace LoadingScreenTestFile
