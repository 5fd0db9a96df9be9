/*
 * Tests the finishing passes on small frames. ApplyGlow spreads bright interior pixels onto their
 * eight neighbours through a scratch buffer the caller supplies, and ApplyDither adds a fixed
 * per-pixel pattern. ApplyNoise adds a pattern seeded from the frame time by NoiseSeed, and
 * ApplyContrastBrightness stretches colours about mid-grey. Several tests rebuild the exact
 * expected output with their own loops: a linear congruential sequence for dither, itself checked
 * against JumpAhead, and a pixel-by-pixel spread for glow.
 */
#include "effects/sources/facerelief/FaceReliefPostPasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace FaceReliefPostPassesTestFile {

using namespace Orvanti::Effects::Sources::FaceReliefPasses;
using Orvanti::Rendering::FrameBuffer;

namespace {

// Packs ARGB with alpha in the top byte, opaque by default.
uint32_t Rgb(int r, int g, int b, uint32_t a = 0xFF) {
    return a << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}
int Red(uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }

} // namespace

TEST(FaceReliefPostPassesTest, GlowFeedsTheEightNeighboursButNotItselfNorFromTheBorder) {
    FrameBuffer fb(9, 7);
    std::fill(fb.Pixels.begin(), fb.Pixels.end(), Rgb(0, 0, 0));
    fb.Pixels[3 * 9 + 4] = Rgb(200, 100, 10); // inner source
    fb.Pixels[3 * 9 + 0] = Rgb(250, 250, 250); // border: never a source
    fb.Pixels[5 * 9 + 7] = Rgb(19, 19, 19);   // too dark to glow
    fb.Pixels[1 * 9 + 1] = Rgb(240, 0, 0);    // next to the border: lights it
    // The scratch buffer holds one entry per pixel.
    std::vector<uint32_t> scratch(fb.PixelCount());
    ApplyGlow(fb, scratch, 1.0f); // k = 0.1
    // All eight neighbours of (4, 3) get a tenth of its colour, truncated: 200, 100 and 10 become
    // 20, 10 and 1.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            if (dx == 0 && dy == 0) continue;
            EXPECT_EQ(fb.Pixels[(3 + dy) * 9 + 4 + dx], Rgb(20, 10, 1)) << dx << "," << dy;
        }
    EXPECT_EQ(fb.Pixels[3 * 9 + 4], Rgb(200, 100, 10));
    EXPECT_EQ(fb.Pixels[3 * 9 + 1], Rgb(0, 0, 0)); // nothing from the border pixel at x = 0
    EXPECT_EQ(fb.Pixels[4 * 9 + 6], Rgb(0, 0, 0)); // nothing from the dark pixel
    EXPECT_EQ(fb.Pixels[0], Rgb(24, 0, 0));         // the corner receives from (1, 1)
    // Light sums are capped at full intensity; a huge strength stays in range.
    ApplyGlow(fb, scratch, 1e30f);
    // (4, 2) neighbours the source, whose colour scaled by 1e30 far exceeds 255 in every channel.
    EXPECT_EQ(fb.Pixels[2 * 9 + 4], Rgb(255, 255, 255));
}

TEST(FaceReliefPostPassesTest, DitherIsTheSameSmallPatternEveryFrameAndMakesEveryPixelOpaque) {
    FrameBuffer a(40, 300), b(40, 300); // tall enough for the rows to spread over the pool
    std::fill(a.Pixels.begin(), a.Pixels.end(), Rgb(100, 0, 255, 0));
    b.Pixels = a.Pixels;
    ApplyDither(a, 0.04f); // amplitude max(1, trunc(0.8)) = 1
    ApplyDither(b, 0.04f);
    // Two frames dithered alike match, so the pattern does not depend on any time.
    EXPECT_EQ(a.Pixels, b.Pixels);
    // Rebuilds the pattern: each pixel in order advances the state once and takes an offset of −1,
    // 0 or 1 from its top byte, added to every channel with clamping, while alpha becomes 0xFF.
    uint32_t state = 0x9E3779B9u;
    int seen[3] = {0, 0, 0};
    for (size_t i = 0; i < a.PixelCount(); ++i) {
        state = state * 1664525u + 1013904223u;
        const int offset = static_cast<int>((state >> 24) % 3u) - 1;
        ++seen[offset + 1];
        ASSERT_EQ(a.Pixels[i], Rgb(100 + offset, std::max(0, offset), std::min(255, 255 + offset))) << i;
    }
    // Both signs of offset occur, so the check does not pass on zeros alone.
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[2], 0);
}

TEST(FaceReliefPostPassesTest, NoiseFollowsTheFrameTimeAndRepeatsForARepeatedTime) {
    EXPECT_EQ(NoiseSeed(0.0f), 0u);
    const float s = 1000.0f * 2654435840.0f; // one second, in single precision
    // The seed is the time scaled in float, truncated to a 64-bit integer and cut to its low 32
    // bits.
    EXPECT_EQ(NoiseSeed(1.0f), static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(s))));
    // Times whose product overflows 64 bits, and NaN, still give a seed.
    (void)NoiseSeed(1e30f);
    (void)NoiseSeed(std::nanf(""));
    FrameBuffer a(32, 8), b(32, 8), c(32, 8);
    for (FrameBuffer* f : {&a, &b, &c}) std::fill(f->Pixels.begin(), f->Pixels.end(), Rgb(128, 128, 128));
    ApplyNoise(a, 0.5f, 2.5f);
    ApplyNoise(b, 0.5f, 2.5f);
    ApplyNoise(c, 0.5f, 2.75f);
    // The same time gives the same noise, and a different time changes it.
    EXPECT_EQ(a.Pixels, b.Pixels);
    EXPECT_NE(a.Pixels, c.Pixels);
    for (uint32_t p : a.Pixels) EXPECT_LE(std::abs(Red(p) - 128), 15); // amplitude trunc(0.5 x 30)
}

TEST(FaceReliefPostPassesTest, HugeAmplitudesReturnPromptlyAndSaturate) {
    FrameBuffer fb(16, 16);
    std::fill(fb.Pixels.begin(), fb.Pixels.end(), Rgb(255, 255, 255));
    // Must return promptly despite the amplitude; every channel saturates at 0, so white becomes
    // opaque black.
    ApplyDither(fb, 1e30f);
    for (uint32_t p : fb.Pixels) EXPECT_EQ(p, Rgb(0, 0, 0));
}

TEST(FaceReliefPostPassesTest, ContrastAndBrightnessWorkAboutMidGrey) {
    struct Case { int in; float contrast, brightness; int out; };
    // The cases fit (in − 127.5) × contrast + 127.5 + 255 × brightness, truncated and clamped. For
    // example, 200 at 1.05 gives 203.6, kept as 203, and 100 at contrast 0 gives 127.5, kept as
    // 127. A NaN contrast gives 0.
    for (const Case c : {Case{255, 1.05f, 0.0f, 255}, // 261 before the clamp
                         Case{0, 1.05f, 0.0f, 0},     // -6 before the clamp
                         Case{128, 1.05f, 0.0f, 128}, Case{200, 1.05f, 0.0f, 203}, Case{100, 1.0f, 0.1f, 125},
                         Case{100, 2.0f, 0.0f, 72}, Case{100, 0.0f, 0.0f, 127}, Case{77, std::nanf(""), 0.0f, 0}}) {
        FrameBuffer fb(2, 1);
        // The second pixel only checks that alpha is forced opaque.
        fb.Pixels = {Rgb(c.in, c.in, c.in, 0), Rgb(c.in, 0, 255, 0x40)};
        ApplyContrastBrightness(fb, c.contrast, c.brightness);
        EXPECT_EQ(fb.Pixels[0], Rgb(c.out, c.out, c.out)) << c.in << " " << c.contrast << " " << c.brightness;
        EXPECT_EQ(fb.Pixels[1] >> 24, 0xFFu);
    }
}

TEST(FaceReliefPostPassesTest, GlowOverThePoolEqualsSpreadingPixelByPixel) {
    const int w = 150, h = 130;
    FrameBuffer fb(w, h);
    uint32_t state = 12345u;
    for (uint32_t& p : fb.Pixels) {
        state = state * 1103515245u + 12345u;
        // About one pixel in eight is a random opaque colour, and the rest are transparent black.
        p = (state >> 8) & 0x7 ? Rgb(0, 0, 0, 0) : (state | 0xFF000000u); // sparse bright pixels, dark background
    }
    // The pixel-by-pixel spread onto the eight neighbours, capped after every addition.
    std::vector<uint32_t> expected = fb.Pixels;
    const float k = 0.7f * 0.1f;
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            const uint32_t c = fb.Pixels[y * w + x];
            const int r = Red(c), g = (c >> 8) & 0xFF, b = c & 0xFF;
            // A pixel below 20 in every channel spreads nothing, and so does one whose scaled
            // share truncates to zero in all three channels.
            if (r < 20 && g < 20 && b < 20) continue;
            const int ar = static_cast<int>(r * k), ag = static_cast<int>(g * k), ab = static_cast<int>(b * k);
            if (ar == 0 && ag == 0 && ab == 0) continue;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if (dx == 0 && dy == 0) continue;
                    uint32_t& d = expected[(y + dy) * w + x + dx];
                    // Receiving pixels come out opaque, with each channel capped at 255.
                    d = Rgb(std::min(255, Red(d) + ar), std::min(255, static_cast<int>((d >> 8) & 0xFF) + ag),
                            std::min(255, static_cast<int>(d & 0xFF) + ab));
                }
        }
    std::vector<uint32_t> scratch(fb.PixelCount());
    ApplyGlow(fb, scratch, 0.7f);
    EXPECT_EQ(fb.Pixels, expected);
}

TEST(FaceReliefPostPassesTest, JumpAheadEqualsStepping) {
    uint32_t s = 0x9E3779B9u;
    // JumpAhead(seed, n) must equal n single steps from seed, for every n up to 5000.
    for (uint64_t n = 0; n <= 5000; ++n) {
        ASSERT_EQ(JumpAhead(0x9E3779B9u, n), s) << n;
        s = s * 1664525u + 1013904223u;
    }
}

} // namespace FaceReliefPostPassesTestFile
