/*
 * Checks the easing curves that ResolveCurve returns by name. It covers their values inside and
 * beyond 0..1, case-insensitive lookup that falls back to linear, shared instances for stateless
 * curves, and the bell curve's clamped peak.
 */
#include "sequencing/timeline/Curves.h"

#include <gtest/gtest.h>

#include <cmath>

namespace CurvesTestFile {

using namespace Orvanti::Core::Curves;

TEST(CurvesTest, FormulasIncludingExtrapolation) {
    struct Case { const char* name; float t; float expected; };
    const Case cases[] = {
        {"Linear", 2.0f, 2.0f},      {"EaseIn", 2.0f, 4.0f},      {"EaseOut", 2.0f, 0.0f},
        {"EaseInOut", 2.0f, -1.0f},  {"EaseInOut", 0.5f, 0.5f},   {"EaseInOut", 1.0f, 1.0f},
        {"EaseInOut", 0.25f, 0.125f}, {"Triangle", 1.5f, 0.0f},   {"Triangle", 0.25f, 0.5f},
        {"SinePulse", -1.0f, 0.0f},  {"SinePulse", 0.5f, 1.0f},   {"Bell", 0.0f, 0.0f},
        {"Bell", 0.5f, 1.0f},        {"Bell", 0.75f, 0.5f},       {"Bell", 1.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ResolveCurve(c.name)->Evaluate(c.t), c.expected, 1e-6f) << c.name << " at " << c.t;
    EXPECT_NEAR(ResolveCurve("SinePulse")->Evaluate(2.0f), 0.0f, 1e-6f);
}

TEST(CurvesTest, NamesIgnoreCaseButNotSpacingAndUnknownIsLinear) {
    EXPECT_NE(dynamic_cast<const EaseInOutCurve*>(ResolveCurve("eAsEiNoUt").get()), nullptr);
    // Hyphens, spaces, a leading space and the empty string do not match any name, so each falls
    // back to Linear.
    for (const char* n : {"Ease-In-Out", "ease in out", "", " EaseIn", "nonsense", "Linear"})
        EXPECT_NE(dynamic_cast<const LinearCurve*>(ResolveCurve(n).get()), nullptr) << n;
    // Stateless curves are shared; bells are new each time.
    EXPECT_EQ(ResolveCurve("easein").get(), ResolveCurve("EASEIN").get());
    EXPECT_NE(ResolveCurve("bell").get(), ResolveCurve("bell").get());
}

TEST(CurvesTest, BellPeakIsClampedAndDegenerateEndsBehave) {
    // Resolves a bell with an optional peak and reads back the peak it stored.
    auto peakOf = [](std::optional<float> p) { return dynamic_cast<const BellCurve&>(*ResolveCurve("Bell", p)).Peak; };
    EXPECT_EQ(peakOf(-0.3f), 0.0f);
    EXPECT_EQ(peakOf(7.0f), 1.0f);
    EXPECT_EQ(peakOf(std::nullopt), 0.5f);
    BellCurve zero(0.0f), one(1.0f);
    EXPECT_EQ(zero.Evaluate(0.0f), 0.0f);
    // With the peak at 0, the bell is 0 at t = 0 and then falls as 1 - t, giving 0.7 at 0.3; with
    // the peak at 1, it rises as t and is 0 beyond 1.
    EXPECT_FLOAT_EQ(zero.Evaluate(0.3f), 0.7f);
    EXPECT_FLOAT_EQ(one.Evaluate(0.4f), 0.4f);
    EXPECT_EQ(one.Evaluate(1.2f), 0.0f);
}

} // namespace CurvesTestFile
