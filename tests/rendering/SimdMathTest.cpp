#include "core/MathConstants.h"
#include "rendering/SimdMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace SimdMathTestFile {

using Orvanti::Core::Float4;
using Orvanti::Rendering::SimdMath;

namespace {
using Orvanti::Core::Num::kPi;

// Each 4-lane function gives, lane by lane, exactly its scalar twin.
template <class V, class S>
void ExpectLanesMatchScalar(V vec, S scalar, float a, float b, float c, float d) {
    Float4 out = vec(Float4(a, b, c, d));
    const float in[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out.Lane(i), scalar(in[i])) << in[i];
}
} // namespace

TEST(SimdMathTest, KnownValues) {
    EXPECT_NEAR(SimdMath::SinPoly(Float4(kPi / 2)).Lane(0), 0.99984f, 2e-5f);
    EXPECT_NEAR(SimdMath::Atan2Fast(Float4(1.0f), Float4(-1.0f)).Lane(0), 2.356f, 1e-3f);
    EXPECT_EQ(SimdMath::Atan2Fast(Float4(0.0f), Float4(0.0f)).Lane(0), 0.0f);
    EXPECT_EQ(SimdMath::Log1p(Float4(0.0f)).Lane(0), 0.0f);
}

TEST(SimdMathTest, AccuracyOverWideRanges) {
    float worstSin = 0, worstCos = 0, worstAtan = 0, worstLog = 0;
    for (int i = -4000; i <= 4000; ++i) {
        const float x = static_cast<float>(i) * 0.01f; // −40..40 rad
        worstSin = std::max(worstSin, std::fabs(SimdMath::SinPoly(Float4(x)).Lane(0) - std::sin(x)));
        worstCos = std::max(worstCos, std::fabs(SimdMath::CosPoly(Float4(x)).Lane(0) - std::cos(x)));
        const float y = std::sin(x * 0.37f) * 3.0f, z = std::cos(x * 0.91f) * 2.0f;
        worstAtan = std::max(worstAtan, std::fabs(SimdMath::Atan2Fast(Float4(y), Float4(z)).Lane(0) - std::atan2(y, z)));
        const float l = static_cast<float>(i + 4001) * 0.005f - 0.99f; // −0.99..39
        worstLog = std::max(worstLog, std::fabs(SimdMath::Log1p(Float4(l)).Lane(0) - std::log1p(l)) /
                                          std::max(1.0f, std::fabs(std::log1p(l))));
    }
    EXPECT_LT(worstSin, 2e-4f);
    EXPECT_LT(worstCos, 2e-4f);
    EXPECT_LT(worstAtan, 2e-4f);
    EXPECT_LT(worstLog, 1e-4f);
}

// Around the whole circle and at three radii, against double atan2: the sampled test above
// misses the diagonals, where the polynomial's error peaks (2.03e-4 rad).
TEST(SimdMathTest, Atan2ErrorAroundTheWholeCircle) {
    double worst = 0;
    for (int i = 0; i < 200000; ++i) {
        const double angle = -3.14159 + 6.28318 * i / 200000.0;
        for (double radius : {0.01, 1.0, 300.0}) {
            const float y = static_cast<float>(radius * std::sin(angle)), x = static_cast<float>(radius * std::cos(angle));
            const double error = std::fabs(double(SimdMath::Atan2Fast(y, x)) - std::atan2(double(y), double(x)));
            worst = std::max(worst, error);
        }
    }
    EXPECT_LT(worst, 2.1e-4);
}

TEST(SimdMathTest, VectorLanesEqualScalarForms) {
    auto vs = [](Float4 v) { return SimdMath::SinPoly(v); };
    auto ss = [](float v) { return SimdMath::SinPoly(v); };
    ExpectLanesMatchScalar(vs, ss, -7.5f, -0.2f, 1.7f, 123.4f);
    auto vl = [](Float4 v) { return SimdMath::Log1p(v); };
    auto sl = [](float v) { return SimdMath::Log1p(v); };
    ExpectLanesMatchScalar(vl, sl, -0.5f, 0.0f, 3.0f, 1000.0f);
    Float4 y(1.0f, -1.0f, 0.5f, -3.0f), x(-1.0f, -2.0f, 4.0f, 0.25f);
    Float4 a = SimdMath::Atan2Fast(y, x);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a.Lane(i), SimdMath::Atan2Fast(y.Lane(i), x.Lane(i)));
}

// The highlight power: base^power against double precision over the bases a lit surface
// produces (0 … 1) and a few above, for the powers materials use. The exponent y =
// power · log2(base) is a float, so the error may grow by about one float step of y.
TEST(SimdMathTest, PowFastIsWithinAFewMillionthsRelative) {
    double worst = 0.0; // relative error over what the float exponent allows
    for (float power : {0.5f, 1.0f, 2.0f, 8.0f, 14.0f, 22.0f, 40.0f, 128.0f, 500.0f})
        for (int i = 1; i <= 4000; ++i) {
            const float base = static_cast<float>(i) / 3600.0f; // up to 1.11
            const double exact = std::pow(static_cast<double>(base), static_cast<double>(power));
            if (exact < 1e-30) continue; // below what a byte can show, and near the underflow limit
            const float got = SimdMath::PowFast(Float4(base), Float4(power)).Lane(0);
            const double y = std::fabs(power * std::log2(static_cast<double>(base)));
            worst = std::max(worst, std::fabs(got - exact) / exact / (1.0 + y / 8.0));
        }
    EXPECT_LT(worst, 1e-6);
}

TEST(SimdMathTest, Exp2FastEndsAndLog2FastExponents) {
    struct Case {
        float y, expected;
    };
    const Case exp2Cases[] = {{0.0f, 1.0f}, {1.0f, 2.0f}, {-3.0f, 0.125f}, {127.0f, 1.70141183e38f},
                              {-125.0f, 2.3509887e-38f}, {-125.5f, 0.0f}, {128.0f, INFINITY}, {1e9f, INFINITY},
                              {-1e9f, 0.0f}};
    for (const Case& c : exp2Cases) EXPECT_FLOAT_EQ(SimdMath::Exp2Fast(Float4(c.y)).Lane(0), c.expected) << c.y;
    EXPECT_TRUE(std::isnan(SimdMath::Exp2Fast(Float4(NAN)).Lane(0)));
    for (float x : {1.0f, 2.0f, 0.5f, 1024.0f, 1.41421f, 1.41422f, 3e-39f})
        EXPECT_NEAR(SimdMath::Log2Fast(Float4(x)).Lane(0), std::log2(std::max(x, 1.17549435e-38f)), 3e-7f) << x;
}

// The fine forms against double libm: over the whole circle at three radii for atan2, and
// over ±40 rad (both quadrant swaps and every sign) for sine and cosine.
TEST(SimdMathTest, FineFormsAgreeWithDoubleLibm) {
    double worstAtan = 0, worstSin = 0, worstCos = 0;
    for (int i = 0; i < 200000; ++i) {
        const double angle = -3.14159 + 6.28318 * i / 200000.0;
        for (double radius : {0.01, 1.0, 900.0}) {
            const float y = static_cast<float>(radius * std::sin(angle)), x = static_cast<float>(radius * std::cos(angle));
            const double exact = std::atan2(double(y), double(x));
            worstAtan = std::max(worstAtan, std::fabs(double(SimdMath::Atan2Fine(Float4(y), Float4(x)).Lane(0)) - exact));
        }
        const float a = static_cast<float>(-40.0 + 80.0 * i / 200000.0);
        Float4 s, c;
        SimdMath::SinCosFine(Float4(a), s, c);
        worstSin = std::max(worstSin, std::fabs(double(s.Lane(0)) - std::sin(double(a))));
        worstCos = std::max(worstCos, std::fabs(double(c.Lane(0)) - std::cos(double(a))));
    }
    EXPECT_LT(worstAtan, 5e-7);
    EXPECT_LT(worstSin, 5e-7);
    EXPECT_LT(worstCos, 5e-7);
    EXPECT_EQ(SimdMath::Atan2Fine(Float4(0.0f), Float4(0.0f)).Lane(0), 0.0f);
    EXPECT_NEAR(SimdMath::Atan2Fine(Float4(-1.0f), Float4(-1.0f)).Lane(0), -2.35619449f, 1e-6f);
}

// e^x against double libm, relative, over the range the kernels use and past both ends.
TEST(SimdMathTest, ExpFineAgreesWithDoubleLibm) {
    double worst = 0;
    for (int i = 0; i <= 200000; ++i) {
        const float x = static_cast<float>(-80.0 + 160.0 * i / 200000.0);
        const double exact = std::exp(double(std::min(x, 88.0f)));
        worst = std::max(worst, std::fabs(double(SimdMath::ExpFine(Float4(x)).Lane(0)) - exact) / exact);
    }
    EXPECT_LT(worst, 3e-7);
    EXPECT_EQ(SimdMath::ExpFine(Float4(0.0f)).Lane(0), 1.0f);
    EXPECT_LT(SimdMath::ExpFine(Float4(-1000.0f)).Lane(0), 1e-37f);
    EXPECT_TRUE(std::isfinite(SimdMath::ExpFine(Float4(1000.0f)).Lane(0)));
    EXPECT_TRUE(std::isnan(SimdMath::ExpFine(Float4(std::nanf(""))).Lane(0)));
}

// The sine alone against double libm: over ±40 rad (every sign of the multiple of π) and out
// to 1e4, where the reduction's rounding grows.
TEST(SimdMathTest, SinFineOnlyAgreesWithDoubleLibm) {
    struct Range { double from, to, bound; };
    for (const Range r : {Range{-40.0, 40.0, 3e-7}, Range{-1e4, 1e4, 1e-6}}) {
        double worst = 0;
        for (int i = 0; i <= 200000; ++i) {
            const float a = static_cast<float>(r.from + (r.to - r.from) * i / 200000.0);
            worst = std::max(worst, std::fabs(double(SimdMath::SinFineOnly(Float4(a)).Lane(0)) - std::sin(double(a))));
        }
        EXPECT_LT(worst, r.bound) << r.to;
    }
    EXPECT_EQ(SimdMath::SinFineOnly(Float4(0.0f)).Lane(0), 0.0f);
    EXPECT_TRUE(std::isnan(SimdMath::SinFineOnly(Float4(std::nanf(""))).Lane(0)));
    EXPECT_TRUE(std::isnan(SimdMath::SinFineOnly(Float4(INFINITY)).Lane(0)));
}

} // namespace SimdMathTestFile
