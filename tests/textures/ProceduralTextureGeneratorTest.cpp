/*
 * Checks the procedural texture generator against its own sample helpers and a hand-written colour
 * mapping. Each style must tile without a visible seam, unknown styles fall back to liquid plasma,
 * and zero contrast or brightness gives black. Saturation is clamped, and each pixel must equal an
 * HSV conversion of the style's sample at that pixel's angles. Non-positive sizes give empty
 * output, a short destination array throws std::out_of_range, and huge octave counts draw the same
 * as the cap. Every case starts from WithStyle, so the seed is always 7.
 */
#include "textures/ProceduralTextureGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace ProceduralTextureGeneratorTestFile {

using namespace Orvanti::Core::Textures;

namespace {
using Style = TextureStyleVariant;
// These are the five named styles the tests loop over. Values outside them are tried separately,
// as fallbacks.
constexpr Style kStyles[] = {Style::LiquidPlasma, Style::PsychedelicInterference, Style::SwirlVortex,
                             Style::FractalDream, Style::NeonCellular};

// The fixed seed keeps each image reproducible between calls, which lets tests compare two outputs
// for exact equality.
ProceduralTextureParams WithStyle(Style s) {
    ProceduralTextureParams p;
    p.Style = s;
    p.Seed = 7;
    return p;
}

// Returns the largest difference among the red, green and blue bytes; alpha at shift 24 is left
// out. For example, 0xFF102030 against 0xFF152010 gives max(5, 0, 32) = 32.
int ChannelDistance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8) d = std::max(d, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
    return d;
}
} // namespace

TEST(ProceduralTextureGeneratorTest, EveryStyleTilesWithoutSeam) {
    // Repeated 2 × 2, the step across the join (last column → first, last row → first)
    // must look like any step inside the image, never larger than the largest inner step.
    constexpr int w = 64, h = 48;
    for (Style s : kStyles) {
        // The image is 64×48, not square, so the x and y seams are checked against different
        // periods.
        const auto px = ProceduralTextureGenerator::GenerateNew(WithStyle(s), 1.5f, w, h);
        ASSERT_EQ(px.size(), size_t(w * h));
        // innerX and innerY hold the largest step between neighbours inside the image. seamX and
        // seamY hold the step from the last column or row back to the first.
        int innerX = 0, seamX = 0, innerY = 0, seamY = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x + 1 < w; ++x) innerX = std::max(innerX, ChannelDistance(px[y * w + x], px[y * w + x + 1]));
            seamX = std::max(seamX, ChannelDistance(px[y * w + w - 1], px[y * w]));
        }
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y + 1 < h; ++y) innerY = std::max(innerY, ChannelDistance(px[y * w + x], px[(y + 1) * w + x]));
            seamY = std::max(seamY, ChannelDistance(px[(h - 1) * w + x], px[x]));
        }
        EXPECT_LE(seamX, innerX) << int(s);
        EXPECT_LE(seamY, innerY) << int(s);
        EXPECT_GT(innerX, 0) << int(s); // not a flat image
        // Every pixel of every style must be fully opaque.
        for (uint32_t p : px) ASSERT_EQ(p >> 24, 255u);
    }
}

TEST(ProceduralTextureGeneratorTest, StyleFallbackAndToneRules) {
    // The plasma image is the reference: each unknown style value, whether negative, just past the
    // last style or far beyond, must reproduce it byte for byte at the same time, size and seed.
    const auto plasma = ProceduralTextureGenerator::GenerateNew(WithStyle(Style::LiquidPlasma), 0.5f, 24, 16);
    for (int v : {-1, 7, 1000}) {
        EXPECT_EQ(ProceduralTextureGenerator::GenerateNew(WithStyle(Style(v)), 0.5f, 24, 16), plasma) << v;
    }
    for (Style s : kStyles) {
        for (int which = 0; which < 2; ++which) {
            ProceduralTextureParams p = WithStyle(s);
            (which ? p.Brightness : p.Contrast) = 0.0f;
            for (uint32_t px : ProceduralTextureGenerator::GenerateNew(p, 0.5f, 16, 16)) ASSERT_EQ(px, 0xFF000000u);
        }
        ProceduralTextureParams grey = WithStyle(s), one = WithStyle(s), two = WithStyle(s);
        // Saturation −1 clamps to 0, so every pixel is grey (red = green = blue). Saturation 2
        // must draw exactly like the default saturation.
        grey.Saturation = -1.0f;
        two.Saturation = 2.0f;
        for (uint32_t px : ProceduralTextureGenerator::GenerateNew(grey, 0.5f, 16, 16)) {
            ASSERT_EQ((px >> 16) & 255, px & 255);
            ASSERT_EQ((px >> 8) & 255, px & 255);
        }
        EXPECT_EQ(ProceduralTextureGenerator::GenerateNew(two, 0.5f, 16, 16),
                  ProceduralTextureGenerator::GenerateNew(one, 0.5f, 16, 16));
    }
    // For FractalDream, the Octaves field makes no difference to the image at these settings.
    ProceduralTextureParams dream1 = WithStyle(Style::FractalDream), dream5 = dream1;
    dream1.Octaves = 1;
    dream5.Octaves = 5;
    EXPECT_EQ(ProceduralTextureGenerator::GenerateNew(dream1, 2.0f, 16, 16),
              ProceduralTextureGenerator::GenerateNew(dream5, 2.0f, 16, 16));
    // For LiquidPlasma and SwirlVortex, zero octaves gives opaque black at time 0.
    for (Style s : {Style::LiquidPlasma, Style::SwirlVortex}) {
        ProceduralTextureParams p = WithStyle(s);
        p.Octaves = 0;
        for (uint32_t px : ProceduralTextureGenerator::GenerateNew(p, 0.0f, 8, 8)) ASSERT_EQ(px, 0xFF000000u);
    }
}

// The reference lambda mirrors the colour mapping the generator is expected to use, so a pixel
// mismatch points at either the sample or the mapping.
TEST(ProceduralTextureGeneratorTest, PixelIsHsvOfSampleWithTimedHue) {
    // Pixel (i, j) sits at angles (i + 0.5) / size of a turn; its colour is HSV with
    // hue frac(t × ColorSpeed + v), the clamped saturation and value v × contrast × brightness.
    auto reference = [](float v, float t, const ProceduralTextureParams& p) {
        // Floor wraps the hue into [0, 1) for negative sums too, so −0.2 becomes 0.8.
        float hue = t * p.ColorSpeed + v;
        hue -= std::floor(hue);
        const float s = std::clamp(p.Saturation, 0.0f, 1.0f);
        const float val = std::clamp(v * p.Contrast * p.Brightness, 0.0f, 1.0f);
        // h6 lies in [0, 6). The sector picks the table row and f is the fraction into it. For
        // example, hue 0.5 gives h6 = 3, sector 3 and f = 0, so the colour is (lo, val, val).
        const float h6 = hue * 6.0f;
        const int sector = int(h6);
        const float f = h6 - float(sector);
        const float lo = (1 - s) * val, down = (1 - s * f) * val, up = (1 - (1 - f) * s) * val;
        const float table[6][3] = {{val, up, lo}, {down, val, lo}, {lo, val, up},
                                   {lo, down, val}, {up, lo, val}, {val, lo, down}};
        // The modulo keeps row 6 out of range in case the wrapped hue rounds up to exactly 1.0.
        const float* c = table[sector % 6];
        // Each channel rounds half up: 0.5 × 255 = 127.5, and adding 0.5 makes 128.
        return 0xFF000000u | uint32_t(c[0] * 255 + 0.5f) << 16 | uint32_t(c[1] * 255 + 0.5f) << 8 |
               uint32_t(c[2] * 255 + 0.5f);
    };
    for (Style style : kStyles) {
        ProceduralTextureParams p = WithStyle(style);
        p.ColorSpeed = 0.37f;
        p.Saturation = 0.8f;
        p.Contrast = 1.3f;
        const float t = 1.7f;
        const auto px = ProceduralTextureGenerator::GenerateNew(p, t, 8, 4);
        for (auto [i, j] : {std::pair{0, 0}, {5, 3}}) {
            // Pixel centres sit at (i + 0.5) / size of a full turn, so pixel (0, 0) of an 8-wide
            // image is at 0.3927 radians. Taking cos and sin of both angles puts the last column
            // and the first next to each other.
            const float th = (float(i) + 0.5f) / 8.0f * 6.2831855f, ph = (float(j) + 0.5f) / 4.0f * 6.2831855f;
            float v = 0;
            const float a = std::cos(th), b = std::sin(th), c = std::cos(ph), d = std::sin(ph);
            // The default branch covers LiquidPlasma, which matches the generator's fallback.
            switch (style) {
            case Style::PsychedelicInterference: v = ProceduralTextureGenerator::SampleInterference(a, b, c, d, p, t, p.Seed); break;
            case Style::SwirlVortex: v = ProceduralTextureGenerator::SampleSwirlVortex(a, b, c, d, p, t, p.Seed); break;
            case Style::FractalDream: v = ProceduralTextureGenerator::SampleFractalDream(a, b, c, d, p, t, p.Seed); break;
            case Style::NeonCellular: v = ProceduralTextureGenerator::SampleNeonCellular(a, b, c, d, p, t, p.Seed); break;
            default: v = ProceduralTextureGenerator::SampleLiquidPlasma(a, b, c, d, p, t, p.Seed); break;
            }
            // Each sample must stay in [0, 1], the range the reference's value arithmetic assumes.
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, 1.0f);
            EXPECT_EQ(px[size_t(j * 8 + i)], reference(v, t, p)) << int(style) << " at " << i << "," << j;
        }
    }
}

TEST(ProceduralTextureGeneratorTest, SizesAndShortArrays) {
    const ProceduralTextureParams p;
    // A zero or negative width or height gives an empty vector rather than an exception.
    EXPECT_TRUE(ProceduralTextureGenerator::GenerateNew(p, 0, 0, 5).empty());
    EXPECT_TRUE(ProceduralTextureGenerator::GenerateNew(p, 0, 5, -1).empty());
    std::vector<uint32_t> shortArray(10, 0x12345678u);
    // A 4×4 image needs 16 entries, so a 10-entry array throws out_of_range. Width 0 must leave
    // the caller's array untouched.
    EXPECT_THROW(ProceduralTextureGenerator::Generate(p, 0, shortArray, 4, 4), std::out_of_range);
    std::vector<uint32_t> untouched(4, 7u);
    ProceduralTextureGenerator::Generate(p, 0, untouched, 0, 4);
    EXPECT_EQ(untouched, std::vector<uint32_t>(4, 7u));
}

TEST(ProceduralTextureGeneratorTest, HostileOctavesDrawLikeTheCap) {
    // Octaves 64 is taken as the cap. Two billion octaves must finish and draw exactly the same
    // image.
    ProceduralTextureParams capped = WithStyle(Style::SwirlVortex), hostile = capped;
    capped.Octaves = 64;
    hostile.Octaves = 2000000000;
    EXPECT_EQ(ProceduralTextureGenerator::GenerateNew(hostile, 0.0f, 4, 4),
              ProceduralTextureGenerator::GenerateNew(capped, 0.0f, 4, 4));
}

TEST(ProceduralTextureGeneratorTest, SmoothstepClampsAndEases) {
    // Outside the edges the result is exactly 0 or 1. The midpoint 0.3 of [0, 0.6] maps to 0.5.
    EXPECT_EQ(ProceduralTextureGenerator::Smoothstep(0.0f, 0.6f, -1.0f), 0.0f);
    EXPECT_EQ(ProceduralTextureGenerator::Smoothstep(0.0f, 0.6f, 5.0f), 1.0f);
    EXPECT_FLOAT_EQ(ProceduralTextureGenerator::Smoothstep(0.0f, 0.6f, 0.3f), 0.5f);
}

} // namespace ProceduralTextureGeneratorTestFile
