/*
 * Tests the line field generator, which paints a grid of short coloured strokes whose angle and
 * colour come from a sine field of position and time. DrawLine is exercised on its own through a
 * static call: both end points are drawn, and parts that fall outside the frame are dropped.
 * Render is run on a large frame and a short frame to check how the strokes are spaced and where
 * each one sits. It is also run on a 1 × 1 frame with a NaN time. A last test checks the record's
 * printed defaults.
 */
#include "effects/sources/generators/LineFieldSourceEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "effects/sources/generators/LineFieldParams.h"
#include "support/SourceEffectTestSupport.h"

namespace LineFieldSourceEffectTestFile {

using namespace SourceTest;
using Orvanti::Core::Effects::Params::LineFieldParams;
using Orvanti::Effects::Sources::LineFieldSourceEffect;
namespace Records = Orvanti::Core::Records;

namespace {
// Frames are pre-filled with this value, so any pixel Render leaves alone can be told apart from a
// painted one.
constexpr uint32_t kMarker = 0x12345678u;

// Collects the coordinates of pixels that exactly equal color, scanning each row through Row(y).
std::set<std::pair<int, int>> Painted(const FrameBuffer& fb, uint32_t color) {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < fb.Height; ++y)
        for (int x = 0; x < fb.Width; ++x)
            if (fb.Row(y)[x] == color) out.insert({x, y});
    return out;
}
} // namespace

TEST(LineFieldSourceEffectTest, BresenhamDrawsBothEndsAndClips) {
    struct Case {
        int X0, Y0, X1, Y1;
        std::set<std::pair<int, int>> Expected;
    };
    // The cases cover a horizontal line drawn in both directions, a diagonal and a steep line that
    // steps in y: (1,0)→(2,3) moves x once, giving (1,1) then (2,2). They also cover a line
    // starting off-frame that keeps only (0,0) and (1,1), and a zero-length line that paints one
    // pixel.
    const std::vector<Case> cases = {
        {0, 0, 3, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {3, 1, 0, 1, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}},
        {0, 0, 2, 2, {{0, 0}, {1, 1}, {2, 2}}},
        {1, 0, 2, 3, {{1, 0}, {1, 1}, {2, 2}, {2, 3}}},
        {-2, -2, 1, 1, {{0, 0}, {1, 1}}},
        {2, 2, 2, 2, {{2, 2}}},
    };
    for (const Case& c : cases) {
        FrameBuffer fb(4, 4);
        LineFieldSourceEffect::DrawLine(fb, c.X0, c.Y0, c.X1, c.Y1, 0xFFFFFFFFu);
        EXPECT_EQ(Painted(fb, 0xFFFFFFFFu), c.Expected) << c.X0 << "," << c.Y0 << "→" << c.X1 << "," << c.Y1;
    }
}

// 1280 × 720: spacing 28, half length 18, first centre (14, 14), 46 × 26 strokes. Every
// drawn pixel lies within 18 of a grid centre; the last stroke (1274, 714) is drawn last,
// so its start point holds its colour, worked out here in double precision.
TEST(LineFieldSourceEffectTest, GridOfStrokesOverAnUntouchedTarget) {
    FrameBuffer fb(1280, 720);
    std::fill(fb.Pixels.begin(), fb.Pixels.end(), kMarker);
    LineFieldSourceEffect effect;
    const float t = 0.8f;
    effect.Render(SourceContext({.Time = t}, UnsetFrameParams::Defaults), fb);
    int painted = 0;
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x) {
            if (fb.Row(y)[x] == kMarker) continue;
            ++painted;
            // The nearest centre comes from x / 28, clamped to columns 0..45 and rows 0..25, then
            // × 28 + 14. For example, x = 32, the far end of the first stroke, falls in cell 1
            // with centre 42, a Chebyshev distance of 10.
            const int gx = std::clamp((x - 14 + 14) / 28, 0, 45) * 28 + 14, gy = std::clamp((y - 14 + 14) / 28, 0, 25) * 28 + 14;
            ASSERT_LE(std::max(std::abs(x - gx), std::abs(y - gy)), 18) << x << "," << y;
        }
    // A loose floor of 18 painted pixels per stroke over 46 × 26 strokes. Overlapping strokes
    // count their shared pixels once.
    EXPECT_GT(painted, 46 * 26 * 18);

    const double pi = 3.14159265358979, nx = 1274.0 / 1280.0, ny = 714.0 / 720.0;
    // The same angle formula, evaluated in double. The start point is the centre minus the half
    // length along that angle, truncated toward zero by the cast.
    const double angle = 0.5 * std::sin(3.1 * nx - 2.4 * ny + 0.3 * t) + std::sin(6.2 * nx + 0.7 * t) * std::cos(4.8 * ny + 0.5 * t) * pi;
    const int x0 = static_cast<int>(1274 - 18 * std::cos(angle)), y0 = static_cast<int>(714 - 18 * std::sin(angle));
    // The hue is (angle / π + 1) / 2. Each channel is truncated and masked to 8 bits before
    // packing.
    const double hue = (angle / pi + 1) * 0.5;
    const uint32_t color = Argb(static_cast<int>(hue * 40 + 20) & 255, static_cast<int>((1 - hue) * 80 + 150) & 255,
                                static_cast<int>(hue * 75 + 180) & 255);
    // Makes sure the start point is inside the frame before it is read.
    ASSERT_TRUE(x0 < 1280 && y0 < 720);
    EXPECT_EQ(fb.Row(y0)[x0], color);
}

TEST(LineFieldSourceEffectTest, ShortFramesUseTheMinimumGrid) {
    // 24 rows: spacing 4, half length 2, centres at 2, 6, 10, …
    FrameBuffer fb(12, 24);
    std::fill(fb.Pixels.begin(), fb.Pixels.end(), kMarker);
    LineFieldSourceEffect effect;
    effect.Render(SourceContext({.Time = 0.2f}, UnsetFrameParams::Defaults), fb);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 12; ++x) {
            if (fb.Row(y)[x] == kMarker) continue;
            // Cells are 4 wide from 0, so centres sit at 2 mod 4. For example, x = 7 gives centre
            // 6.
            const int gx = (x / 4) * 4 + 2, gy = (y / 4) * 4 + 2;
            EXPECT_LE(std::max(std::abs(x - gx), std::abs(y - gy)), 2);
        }
    // every grid centre has its stroke (truncated end points need not pass the centre itself)
    for (int cy = 2; cy < 24; cy += 4)
        for (int cx = 2; cx < 12; cx += 4) {
            int near = 0;
            // The window is clamped at the bottom and right edges only, because cy − 2 and cx − 2
            // are never below 0.
            for (int y = cy - 2; y <= std::min(cy + 2, 23); ++y)
                for (int x = cx - 2; x <= std::min(cx + 2, 11); ++x) near += fb.Row(y)[x] != kMarker;
            EXPECT_GE(near, 2) << cx << "," << cy;
        }
    FrameBuffer tiny(1, 1);
    // There is no expectation here; the test passes as long as Render returns on a single pixel
    // with a NaN time.
    effect.Render(SourceContext({.Time = kNaN}, UnsetFrameParams::Defaults), tiny);
}

TEST(LineFieldSourceEffectTest, RecordCarriesItsDefaults) {
    // The string lists the record name, then each member with its default of 1.
    EXPECT_EQ(Records::ToString(LineFieldParams{}), "LineFieldParams { FlowSpeed = 1, Turbulence = 1 }");
}

} // namespace LineFieldSourceEffectTestFile
