#include "core/ColorKit.h"
#include "support/TestNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ColorKitTestFile {

namespace {

namespace Kit = Orvanti::Core::ColorKit;
using Orvanti::Core::Float4;

using TestNumbers::kNaN;
using TestNumbers::kInf;

// Equal as numbers, or both NaN.
void ExpectSame(float got, float want, const char* what, float hue) {
    if (std::isnan(want)) EXPECT_TRUE(std::isnan(got)) << what << " hue " << hue << " got " << got;
    else EXPECT_NEAR(got, want, 1e-5f) << what << " hue " << hue;
}

} // namespace

// The hexcone by hand: which of value, low, falling and rising goes to red, green and blue in
// each sector, with anything else (6, −1, NaN) taking the last sector; four lanes at a time
// must pick the same, lane by lane.
TEST(ColorKitTest, EachSectorSendsTheMixesToTheirChannels) {
    const float v = 0.9f, p = 0.1f, q = 0.4f, t = 0.7f;
    struct Case {
        float Sector;
        float R, G, B;
    };
    const Case cases[] = {{0, v, t, p}, {1, q, v, p}, {2, p, v, t}, {3, p, q, v},
                          {4, t, p, v}, {5, v, p, q}, {6, v, p, q}, {-1, v, p, q}, {kNaN, v, p, q}};
    for (const Case& c : cases) {
        if (c.Sector == c.Sector) {
            const auto s = Kit::HsvSector(static_cast<int>(c.Sector), v, p, q, t);
            EXPECT_EQ(s.R, c.R) << c.Sector;
            EXPECT_EQ(s.G, c.G) << c.Sector;
            EXPECT_EQ(s.B, c.B) << c.Sector;
        }
        const auto s4 = Kit::HsvSector4(Float4(c.Sector), Float4(v), Float4(p), Float4(q), Float4(t));
        for (int lane = 0; lane < 4; ++lane) {
            EXPECT_EQ(s4.R.Lane(lane), c.R) << c.Sector;
            EXPECT_EQ(s4.G.Lane(lane), c.G) << c.Sector;
            EXPECT_EQ(s4.B.Lane(lane), c.B) << c.Sector;
        }
    }
    // Lanes pick independently.
    const auto mixed = Kit::HsvSector4(Float4(0, 1, 2, 3), Float4(v), Float4(p), Float4(q), Float4(t));
    EXPECT_EQ(mixed.R.Lane(0), v);
    EXPECT_EQ(mixed.R.Lane(1), q);
    EXPECT_EQ(mixed.G.Lane(2), v);
    EXPECT_EQ(mixed.B.Lane(3), v);
}

// The fast hue wrap must give the bits of the plain fmod(fmod(h, 1) + 1, 1) for every kind of
// hue (signs, whole numbers, tiny negatives that round up to 1, past 2^23, non-finite), one
// lane or four.
TEST(ColorKitTest, HueWrapMatchesTheDoubleFmodBitForBit) {
    const float hues[] = {0.0f,  -0.0f,      0.25f,      -0.25f, 1.0f,      -1.0f, 3.6f, -7.3f, 1e-9f, -1e-9f,
                          0.99999994f, -0.99999994f, 8388607.5f, 8388609.0f, -1e20f, 1e30f, kNaN, kInf, -kInf};
    for (const float h : hues) {
        const float want = std::fmod(std::fmod(h, 1.0f) + 1.0f, 1.0f);
        const float got = Kit::WrapHue(h);
        if (std::isnan(want)) {
            EXPECT_TRUE(std::isnan(got)) << h;
        } else {
            EXPECT_EQ(got, want) << h;
            EXPECT_FALSE(std::signbit(got)) << h;
        }
        const float lane = Kit::WrapHue(Float4(h)).Lane(2);
        EXPECT_TRUE(lane == got || (std::isnan(lane) && std::isnan(got))) << h;
    }
}

// Each named HSV rule, worked by hand at s = 0.5, v = 0.8 (low mix p = 0.4). The hues are the
// ones where the rules part: a tiny negative hue (floor-wrapped to exactly 1, so 6h = 6), a
// negative hue the caller did not wrap, and NaN.
TEST(ColorKitTest, EachHsvRuleGivesItsOwnSectorAtTheEdges) {
    const float s = 0.5f, v = 0.8f;
    struct Want {
        float R, G, B;
    };
    struct Case {
        float Hue;
        Want Truncated, FloorWrapped, FloorWrappedSixLast, WrappedTruncated, WrappedNanLast;
    };
    const Want sector1Half{0.6f, 0.8f, 0.4f};    // 6h = 1.5: (q, v, p), q = v(1 − s/2)
    const Want sector3{0.4f, 0.56f, 0.8f};       // 6h = 3.6: (p, q, v), q = v(1 − 0.6s)
    const Want sector4Half{0.6f, 0.4f, 0.8f};    // 6h = 4.5: (t, p, v), t = v(1 − s/2)
    const Want red{0.8f, 0.4f, 0.4f};            // sector 0 at f = 0: (v, t, p), t = p
    const Want magenta{0.8f, 0.4f, 0.8f};        // the last sector at f = 0: (v, p, q), q = v
    const Want unwrappedNegative{0.8f, 0.4f, 1.0f};  // 6h = −1.5: sector −1 → last, f = −0.5
    const Want nanFirst{0.8f, kNaN, 0.4f};       // sector 0 with f = NaN: (v, NaN, p)
    const Want nanLast{0.8f, 0.4f, kNaN};        // the last sector with f = NaN: (v, p, NaN)
    const Case cases[] = {
        {0.25f, sector1Half, sector1Half, sector1Half, sector1Half, sector1Half},
        {3.6f, sector3, sector3, sector3, sector3, sector3},
        {-0.25f, unwrappedNegative, sector4Half, sector4Half, sector4Half, sector4Half},
        {1.0f, red, red, red, red, red},
        {-1e-9f, red, red, magenta, red, red},
        {kNaN, nanFirst, nanFirst, nanFirst, nanFirst, nanLast},
    };
    auto check = [](Kit::Rgb got, Want want, const char* what, float hue) {
        ExpectSame(got.R, want.R, what, hue);
        ExpectSame(got.G, want.G, what, hue);
        ExpectSame(got.B, want.B, what, hue);
    };
    for (const Case& c : cases) {
        check(Kit::HsvToRgbTruncated(c.Hue, s, v), c.Truncated, "truncated", c.Hue);
        check(Kit::HsvToRgbFloorWrapped(c.Hue, s, v), c.FloorWrapped, "floor-wrapped", c.Hue);
        check(Kit::HsvToRgbFloorWrappedSixLast(c.Hue, s, v), c.FloorWrappedSixLast, "six last", c.Hue);
        check(Kit::HsvToRgbWrappedTruncated(c.Hue, s, v), c.WrappedTruncated, "wrapped", c.Hue);
        check(Kit::HsvToRgbWrappedNanLast(c.Hue, s, v), c.WrappedNanLast, "NaN last", c.Hue);
    }
}

// The 4-lane wrapped conversion gives the scalar bits lane by lane, NaN lanes included.
TEST(ColorKitTest, FourLaneWrappedHsvMatchesOneLane) {
    const float s = 0.7f, v = 0.9f;
    for (int i = -600; i <= 600; ++i) {
        const float hue = i == 0 ? kNaN : (i == 1 ? -kInf : static_cast<float>(i) * 0.01373f);
        const Kit::Rgb one = Kit::HsvToRgbWrappedTruncated(hue, s, v);
        const Kit::Rgb4 four = Kit::HsvToRgbWrappedTruncated(Float4(hue), Float4(s), Float4(v));
        const float got[] = {four.R.Lane(3), four.G.Lane(3), four.B.Lane(3)};
        const float want[] = {one.R, one.G, one.B};
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(got[k] == want[k] || (std::isnan(got[k]) && std::isnan(want[k]))) << hue << " channel " << k;
    }
}

// The byte rules side by side: truncation that saturates (+∞ gives 255), truncation where
// anything past the 32-bit range gives 0 (+∞ too), and rounding half up of a 0..1 value.
TEST(ColorKitTest, ByteRulesClampAndRoundByTheirNames) {
    struct Case {
        float Value;
        int Truncated, OutOfRangeZero;
    };
    const Case cases[] = {{kNaN, 0, 0},       {-kInf, 0, 0},    {-3.0f, 0, 0},        {-0.5f, 0, 0},
                          {0.99f, 0, 0},      {127.9f, 127, 127}, {255.0f, 255, 255}, {255.5f, 255, 255},
                          {2e9f, 255, 255},   {3e9f, 255, 0},   {1e10f, 255, 0},      {kInf, 255, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(Kit::ByteTruncated(c.Value), c.Truncated) << c.Value;
        EXPECT_EQ(Kit::ByteTruncatedOutOfRangeZero(c.Value), c.OutOfRangeZero) << c.Value;
        EXPECT_EQ(Kit::ByteTruncated(Float4(c.Value)).Lane(1), c.Truncated) << c.Value;
    }
    struct UnitCase {
        float Unit;
        int Truncated, RoundedHalfUp;
    };
    // 0.1 × 255 = 25.5: truncation keeps 25, rounding half up gives 26.
    const UnitCase units[] = {{kNaN, 0, 0},    {-1.0f, 0, 0},  {0.0f, 0, 0},    {0.1f, 25, 26},
                              {0.5f, 127, 128}, {1.0f, 255, 255}, {2.0f, 255, 255}, {kInf, 255, 255}};
    for (const UnitCase& c : units) {
        EXPECT_EQ(Kit::UnitToByteTruncated(c.Unit), c.Truncated) << c.Unit;
        EXPECT_EQ(Kit::UnitToByteTruncated(Float4(c.Unit)).Lane(0), c.Truncated) << c.Unit;
        EXPECT_EQ(Kit::UnitToByteRoundedHalfUp(c.Unit), c.RoundedHalfUp) << c.Unit;
    }
}

} // namespace ColorKitTestFile
