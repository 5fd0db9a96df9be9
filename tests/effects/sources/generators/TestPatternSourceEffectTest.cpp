#include "effects/sources/generators/TestPatternSourceEffect.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/SourceEffectTestSupport.h"

namespace TestPatternSourceEffectTestFile {

using namespace SourceTest;
using Orvanti::Effects::Sources::TestPatternSourceEffect;

// 1280 × 720: ramps x·255/1279 and y·255/719 plus 40 on even checker cells, blue 90 + 40.
TEST(TestPatternSourceEffectTest, ReferencePixels) {
    FrameBuffer fb(1280, 720);
    TestPatternSourceEffect effect;
    effect.Render(SourceContext({}, UnsetFrameParams::Defaults), fb);
    struct Case { int X, Y; uint32_t Expected; };
    for (const Case& c : {Case{0, 0, Argb(40, 40, 130)}, Case{16, 0, Argb(3, 0, 90)}, Case{640, 360, Argb(167, 167, 130)},
                          Case{1279, 719, Argb(255, 255, 90)}, Case{15, 16, Argb(2, 5, 90)}})
        EXPECT_EQ(fb.Row(c.Y)[c.X], c.Expected) << c.X << "," << c.Y;
}

// One pixel across (or down) has no ramp on that axis instead of dividing by zero.
TEST(TestPatternSourceEffectTest, OnePixelWideOrHighCards) {
    TestPatternSourceEffect effect;
    FrameBuffer column(1, 40), row(40, 1), dot(1, 1);
    effect.Render(SourceContext({}, UnsetFrameParams::Defaults), column);
    effect.Render(SourceContext({}, UnsetFrameParams::Defaults), row);
    effect.Render(SourceContext({}, UnsetFrameParams::Defaults), dot);
    EXPECT_EQ(column.Row(39)[0], Argb(40, 255, 130));  // cell (0, 2): even, lighter
    EXPECT_EQ(row.Row(0)[39], Argb(255, 40, 130));
    EXPECT_EQ(dot.Pixels[0], Argb(40, 40, 130));
}

TEST(TestPatternSourceEffectTest, RampFollowsTheIntegerFormulaAtAnyWidth) {
    TestPatternSourceEffect effect;
    for (int w : {2, 7, 255, 256, 300, 1920}) {
        FrameBuffer fb(w, 20);
        effect.Render(SourceContext({}, UnsetFrameParams::Defaults), fb);
        for (int x = 0; x < w; ++x) {
            const int checker = (x / 16) % 2 == 0 ? 40 : 0;
            ASSERT_EQ(Red(fb.Row(17)[x]), std::min(255, x * 255 / (w - 1) + (((x / 16) + 1) % 2 == 0 ? 40 : 0))) << w << " " << x;
            ASSERT_EQ(Red(fb.Row(0)[x]), std::min(255, x * 255 / (w - 1) + checker)) << w << " " << x;
        }
    }
}

// Every pixel of whole cards against the formula, one instance drawing sizes in turn (wider,
// narrower, tails of one to three pixels past a group of four), so rows made for one size never
// leak into the next.
TEST(TestPatternSourceEffectTest, WholeCardsFollowTheFormulaAcrossSizeChanges) {
    TestPatternSourceEffect effect;
    struct Size { int W, H; };
    for (const Size s : {Size{37, 50}, Size{1280, 40}, Size{5, 33}, Size{66, 1}, Size{1, 1}, Size{203, 70}}) {
        FrameBuffer fb(s.W, s.H);
        std::fill(fb.Pixels.begin(), fb.Pixels.end(), 0x12345678u);
        effect.Render(SourceContext({}, UnsetFrameParams::Defaults), fb);
        for (int y = 0; y < s.H; ++y)
            for (int x = 0; x < s.W; ++x) {
                const int checker = (x / 16 + y / 16) % 2 == 0 ? 40 : 0;
                const int gx = s.W > 1 ? x * 255 / (s.W - 1) : 0, gy = s.H > 1 ? y * 255 / (s.H - 1) : 0;
                ASSERT_EQ(fb.Row(y)[x], Argb(std::min(255, gx + checker), std::min(255, gy + checker), checker + 90))
                    << s.W << "x" << s.H << " at " << x << "," << y;
            }
    }
}

} // namespace TestPatternSourceEffectTestFile
