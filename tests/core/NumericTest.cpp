/*
 * Checks the numeric helpers for defined results on every input. Float to int conversion saturates
 * or truncates, rounding sends ties to even, and min, max and clamp let NaN through. Hash
 * arithmetic wraps, number text is locale-free and round-trips, blank and prefix tests look only
 * at ASCII, and the fractional part is floor-based.
 */
#include "core/Numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace NumericTestFile {

namespace Num = Orvanti::Core::Num;

TEST(NumericTest, FloatToIntNeverUndefined) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { float in; int32_t out; };
    // NaN gives 0, infinities and values past the 32-bit range saturate, and the rest truncate
    // towards zero, so −2.9 gives −2.
    const Case cases[] = {{std::nanf(""), 0}, {inf, INT32_MAX}, {-inf, INT32_MIN}, {3e9f, INT32_MAX},
                          {-3e9f, INT32_MIN}, {2.9f, 2}, {-2.9f, -2}, {0.0f, 0}};
    for (const Case& c : cases) EXPECT_EQ(Num::ToInt(c.in), c.out) << c.in;
    // FloorToInt rounds down, so −0.5 gives −1 where ToInt would give 0.
    EXPECT_EQ(Num::FloorToInt(-0.5f), -1);
    // A negative double gives 0 instead of wrapping.
    EXPECT_EQ(Num::ToUInt(-5.0), 0u);
}

TEST(NumericTest, RoundHalfToEven) {
    struct Case { float in; int32_t out; };
    // Exact halves go to the even neighbour: 0.5 → 0, 1.5 → 2, 2.5 → 2. Values off the half, such
    // as 2.4999 and 2.5001, round to the nearer integer.
    const Case cases[] = {{0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {-0.5f, 0}, {-1.5f, -2}, {2.4999f, 2}, {2.5001f, 3}};
    for (const Case& c : cases) EXPECT_EQ(Num::RoundEvenToInt(c.in), c.out) << c.in;
}

TEST(NumericTest, MinMaxClampPropagateNaNAndAllowCrossedBounds) {
    const float nan = std::nanf("");
    EXPECT_TRUE(std::isnan(Num::Min(nan, 1.0f)));
    EXPECT_TRUE(std::isnan(Num::Max(1.0f, nan)));
    EXPECT_TRUE(std::isnan(Num::Clamp(nan, 0.0f, 1.0f)));
    EXPECT_EQ(Num::Clamp(5.0f, 3.0f, 1.0f), 1.0f); // min(max(5,3),1)
    EXPECT_EQ(Num::Clamp(-2, 0, 10), 0);
}

TEST(NumericTest, WrappingHashArithmetic) {
    // The expected value is the unsigned product reduced mod 2^32 and read back as signed.
    EXPECT_EQ(Num::WrapMul(73856093, 1000), static_cast<int32_t>(73856093u * 1000u));
    EXPECT_EQ(Num::WrapAdd(INT32_MAX, 1), INT32_MIN);
}

TEST(NumericTest, NumberTextIsShortestAndRoundTrips) {
    // The shortest text must parse back to the same bits, so −0.0 keeps its sign and the largest
    // finite float survives.
    for (float v : {0.1f, 1.0f / 3.0f, 1e-30f, 123456.79f, -0.0f, 3.4028235e38f}) {
        const std::string s = Num::FormatFloat(v);
        auto back = Num::ParseFloat(s);
        ASSERT_TRUE(back.has_value()) << s;
        EXPECT_EQ(std::signbit(*back), std::signbit(v));
        EXPECT_EQ(*back, v) << s;
    }
    EXPECT_EQ(Num::FormatFloat(0.1f), "0.1");
    EXPECT_EQ(Num::FormatFloat(2.0f), "2");
    EXPECT_EQ(Num::ParseInt(" 42 "), 42);
    // Text with a fraction is rejected, as is 3000000000, which is past INT32_MAX.
    EXPECT_FALSE(Num::ParseInt("4.2").has_value());
    EXPECT_FALSE(Num::ParseInt("3000000000").has_value());
    EXPECT_FALSE(Num::ParseFloat("1,5").has_value()); // never the user's locale
}

// Blank means ASCII white space only (all six of it); a no-break space or any letter is text.
// Prefixes compare ASCII letters without case and never read past the text.
TEST(NumericTest, BlankTextAndCaseFreePrefixes) {
    struct Blank {
        const char* Text;
        bool Expected;
    };
    const Blank blanks[] = {{"", true}, {" \t\n\v\f\r", true}, {"  x ", false}, {"\xC2\xA0", false}};
    for (const Blank& b : blanks) EXPECT_EQ(Num::IsBlankAscii(b.Text), b.Expected) << '"' << b.Text << '"';
    // A lone NUL byte counts as text, not blank.
    EXPECT_FALSE(Num::IsBlankAscii(std::string_view("\0", 1)));
    EXPECT_TRUE(Num::StartsWithIgnoreCase("Layer:glow", "LAYER:"));
    EXPECT_TRUE(Num::StartsWithIgnoreCase("fonts/", "fonts/"));
    EXPECT_FALSE(Num::StartsWithIgnoreCase("lay", "layer:"));
    // Case folding covers only ASCII letters, so the non-ASCII é never matches e.
    EXPECT_FALSE(Num::StartsWithIgnoreCase("layér:", "layeR:"));
}

// x − ⌊x⌋ for any sign; a negative too small to keep rounds up to exactly 1.
TEST(NumericTest, FractionalPartIsFloorBased) {
    EXPECT_EQ(Num::Fract(2.25f), 0.25f);
    EXPECT_EQ(Num::Fract(-0.25f), 0.75f);
    EXPECT_EQ(Num::Fract(-3.0f), 0.0f);
    EXPECT_EQ(Num::Fract(-1e-9f), 1.0f);
    // Infinity minus its floor has no value, so the result is NaN.
    EXPECT_TRUE(std::isnan(Num::Fract(std::numeric_limits<float>::infinity())));
}

} // namespace NumericTestFile
