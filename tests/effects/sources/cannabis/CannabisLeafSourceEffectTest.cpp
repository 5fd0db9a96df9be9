#include "effects/sources/cannabis/CannabisLeafSourceEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "support/SourceEffectTestContext.h"
#include "support/TestNumbers.h"

namespace CannabisLeafSourceEffectTestFile {

using namespace Orvanti::Effects::Sources;
using Orvanti::Core::Effects::Params::CannabisLeafParams;
using Orvanti::Core::Effects::Params::MakeParams;
using Orvanti::Rendering::EffectContext;
using Orvanti::Rendering::FrameBuffer;
using Orvanti::Tests::SourceContext;
using Orvanti::Tests::UnsetFrameParams;

namespace {
using TestNumbers::kNaN;

EffectContext Ctx(float time, const CannabisLeafParams* p, float clipLocal = kNaN) {
    return SourceContext(
        {.Time = time, .Params = Orvanti::Tests::ParamsOrNull(p), .Layered = true, .ClipLocal = clipLocal},
        UnsetFrameParams::None);
}
int PartsAfter(CannabisLeafSourceEffect& fx, float time, const CannabisLeafParams* p, float clipLocal = kNaN) {
    FrameBuffer fb(8, 8);
    fx.Render(Ctx(time, p, clipLocal), fb);
    return fx.Parts;
}
} // namespace

TEST(CannabisLeafSourceEffectTest, ClockAddsOneLeafletPerIntervalFromTheFirstFrame) {
    CannabisLeafSourceEffect fx;
    std::vector<std::pair<float, int>> changes; // (frame time, new count)
    int last = 0;
    for (int frame = 0; frame <= 60 * 10; ++frame) {
        const float t = frame / 60.0f;
        const int parts = PartsAfter(fx, t, nullptr);
        if (parts != last) changes.push_back({t, parts});
        last = parts;
    }
    ASSERT_EQ(changes.size(), 7u);
    EXPECT_EQ(changes[0].first, 0.0f);
    for (size_t i = 1; i < changes.size(); ++i) {
        EXPECT_EQ(changes[i].second, static_cast<int>(i) + 1);
        EXPECT_GE(changes[i].first, changes[i - 1].first + 1.0f);           // one interval after the frame that added the last
        EXPECT_LT(changes[i].first, changes[i - 1].first + 1.0f + 1.0f / 60);
    }
    // A long pause adds a single leaflet.
    CannabisLeafSourceEffect paused;
    PartsAfter(paused, 0.0f, nullptr);
    EXPECT_EQ(PartsAfter(paused, 100.0f, nullptr), 2);
}

TEST(CannabisLeafSourceEffectTest, CountFromRecordOrClipLocalTime) {
    struct Case { float manual; float tick; float clipLocal; int expected; };
    const Case cases[] = {
        {-1, 0.4f, 0.0f, 0}, {-1, 0.4f, 0.39f, 0}, {-1, 0.4f, 0.4f, 1}, {-1, 0.4f, 5.0f, 7},
        {2.9f, 1, kNaN, 2}, {12, 1, kNaN, 7}, {0, 1, 3.0f, 0},
        {-1, 0, 3.0f, 0},    // 3 / 0 = infinity counts as 0
        {-1, 0, 0.0f, 0},    // 0 / 0 = NaN counts as 0
        {-1, 1e-30f, 5.0f, 0}, // beyond the int range counts as 0
        {-1, -1, 3.0f, 0},
        {3e9f, 1, kNaN, 0},  // truncation beyond the int range gives the lower bound
    };
    for (const Case& c : cases) {
        CannabisLeafSourceEffect fx;
        fx.Parts = 5;
        CannabisLeafParams p;
        p.ManualParts = c.manual;
        p.TickInterval = c.tick;
        EXPECT_EQ(PartsAfter(fx, 9.0f, &p, c.clipLocal), c.expected) << c.manual << " " << c.tick << " " << c.clipLocal;
        EXPECT_EQ(fx.NextTick, 0.0f); // only the clock touches NextTick
    }
    // A NaN ManualParts is not "0 or more": the clock runs.
    CannabisLeafSourceEffect fx;
    CannabisLeafParams p;
    p.ManualParts = kNaN;
    EXPECT_EQ(PartsAfter(fx, 0.0f, &p), 1);
}

TEST(CannabisLeafSourceEffectTest, ZeroIntervalOnTheClockAddsOnePerFrame) {
    CannabisLeafSourceEffect fx;
    CannabisLeafParams p;
    p.TickInterval = 0;
    for (int i = 1; i <= 9; ++i) EXPECT_EQ(PartsAfter(fx, 1.0f, &p), std::min(i, 7));
}

TEST(CannabisLeafSourceEffectTest, ManualStepAndResetCommands) {
    CannabisLeafSourceEffect fx;
    Orvanti::Sequencing::SequencerState step, reset, both;
    step.CannabisLeafStep = true;
    reset.CannabisLeafReset = true;
    both.CannabisLeafStep = both.CannabisLeafReset = true;
    PartsAfter(fx, 0.0f, nullptr);
    fx.ApplyManualCommands(step);
    EXPECT_EQ(fx.Parts, 2);
    for (int i = 0; i < 9; ++i) fx.ApplyManualCommands(step);
    EXPECT_EQ(fx.Parts, 7);
    fx.ApplyManualCommands(both);
    EXPECT_EQ(fx.Parts, 0);
    EXPECT_EQ(fx.NextTick, std::numeric_limits<float>::max());
    // After a reset the next frame re-arms without a leaflet; the first comes one interval later.
    EXPECT_EQ(PartsAfter(fx, 20.0f, nullptr), 0);
    EXPECT_EQ(fx.NextTick, 21.0f);
    EXPECT_EQ(PartsAfter(fx, 20.5f, nullptr), 0);
    EXPECT_EQ(PartsAfter(fx, 21.0f, nullptr), 1);
    fx.ApplyManualCommands(reset);
    EXPECT_EQ(fx.Parts, 0);
}

TEST(CannabisLeafSourceEffectTest, StemAndDiscWorkedByHandInATransparentLayer) {
    // 40×40, scale 1: S = 7; stem 4 wide → columns 18..22, rows 16..26; disc at (20, 16), radius 3.
    CannabisLeafSourceEffect fx;
    CannabisLeafParams p;
    p.ManualParts = 0;
    FrameBuffer fb(40, 40);
    fx.Render(Ctx(0, &p), fb);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            uint32_t expected = 0;
            if (x >= 18 && x <= 22 && y >= 16 && y <= 26) expected = 0xFF157025u;
            if ((x - 20) * (x - 20) + (y - 16) * (y - 16) <= 9) expected = 0xFF22AA33u;
            ASSERT_EQ(fb.Pixels[y * 40 + x], expected) << x << "," << y;
        }
}

TEST(CannabisLeafSourceEffectTest, PolygonFillIsEvenOddWithInclusiveSpans) {
    FrameBuffer fb(10, 8);
    const int32_t sx[] = {2, 6, 6, 2}, sy[] = {2, 2, 5, 5};
    CannabisLeafSourceEffect::FillPolygon(fb, sx, sy, 4, 0xFFFFFFFFu);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(fb.Pixels[y * 10 + x], (y >= 2 && y <= 4 && x >= 2 && x <= 6) ? 0xFFFFFFFFu : 0u) << x << "," << y;
    // Corners far outside the frame: clipped, and the 64-bit edge maths keeps the span right.
    FrameBuffer big(10, 8);
    const int32_t bx[] = {-2000000000, 2000000000, 2000000000, -2000000000}, by[] = {-2000000000, -2000000000, 2000000000, 2000000000};
    CannabisLeafSourceEffect::FillPolygon(big, bx, by, 4, 0xFF000001u);
    for (uint32_t px : big.Pixels) EXPECT_EQ(px, 0xFF000001u);
}

TEST(CannabisLeafSourceEffectTest, CentreLeafletPointsUpAndColourSchemesFallBackToGrey) {
    CannabisLeafParams p;
    p.ManualParts = 4; // leaflets −130°, −100°, −60° and the upright one
    p.ColorScheme = 5;
    CannabisLeafSourceEffect fx;
    FrameBuffer fb(40, 40);
    fx.Render(Ctx(0, &p), fb);
    // The upright leaflet reaches 3.6 × 7 = 25.2 rows above the base (row 16.8): its middle is at row 4.
    EXPECT_EQ(fb.Pixels[4 * 40 + 20], 0xFFAAAAAAu);
    EXPECT_EQ(fb.Pixels[4 * 40 + 26], 0u); // nothing on the right yet
    EXPECT_EQ(fb.Pixels[20 * 40 + 19], 0xFF777777u);
    EXPECT_EQ(CannabisLeafSourceEffect::LeafColor(-1), 0xFFAAAAAAu);
    EXPECT_EQ(CannabisLeafSourceEffect::StemColor(2), 0xFF997700u);
}

TEST(CannabisLeafSourceEffectTest, HugeOrHostileLeavesAreClippedQuickly) {
    const float inf = std::numeric_limits<float>::infinity();
    const float scales[] = {1e3f, 1e6f, 1e8f, 1e30f, inf, -1e6f, kNaN};
    const float ys[] = {0.42f, -5.0f, 7.0f, kNaN, 1e30f};
    for (float s : scales)
        for (float y : ys) {
            CannabisLeafParams p;
            p.ManualParts = 7;
            p.Scale = s;
            p.Y = y;
            CannabisLeafSourceEffect fx;
            FrameBuffer fb(64, 48);
            fx.Render(Ctx(0, &p), fb);
            for (uint32_t px : fb.Pixels) EXPECT_TRUE(px == 0 || px >> 24 == 0xFFu);
        }
    // A leaf a thousand times the frame covers the frame around its base.
    CannabisLeafParams p;
    p.ManualParts = 7;
    p.Scale = 1e3f;
    CannabisLeafSourceEffect fx;
    FrameBuffer fb(64, 48);
    fx.Render(Ctx(0, &p), fb);
    EXPECT_EQ(fb.Pixels[20 * 64 + 32], 0xFF22AA33u);
}

} // namespace CannabisLeafSourceEffectTestFile
