/*
 * Tests BlendModes' per-pixel compositing of packed ARGB buffers, checking the scalar and 4-lane
 * forms against each other and against RefBlend, a slow per-channel copy of the formulas.
 * Composite is exercised plain, onto a fill colour, and with result and source copies, both on the
 * pool and on one thread. PhotoChannel, BlendPartialOpacity and the size check are tested
 * separately. Pixels are compared bit for bit, so every shift and truncation in the reference
 * matters.
 */
#include "rendering/BlendModes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "rendering/ParallelRender.h"
#include "support/TestFrames.h"

namespace BlendModesTestFile {

using namespace Orvanti::Rendering;
using Orvanti::Core::LayerBlendMode;

using TestFrames::Random;
using TestFrames::Solid;
// Used below as Ch(pixel, shift), with shifts 24, 16, 8 and 0 for alpha, red, green and blue,
// matching how Argb packs them.
constexpr auto Ch = TestFrames::Channel;

namespace {

uint32_t Argb(int a, int r, int g, int b) {
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
           static_cast<uint32_t>(b);
}

// Slow references straight from the formulas, channel by channel.
uint32_t RefBlend(uint32_t d, uint32_t s, float opacity, LayerBlendMode mode) {
    if (mode == LayerBlendMode::Additive) {
        // Opacity × 256 is truncated but not clamped, so 2.0 gives k = 512 and doubles the source;
        // alpha always comes out 255.
        const int k = static_cast<int>(opacity * 256.0f);
        auto add = [&](int sh) { return std::min(255, Ch(d, sh) + ((k * Ch(s, sh)) >> 8)); };
        return Argb(255, add(16), add(8), add(0));
    }
    // Other modes clamp opacity to 1 first, so a = (k × alpha) >> 8 is at most 255, never 256. For
    // white Over black that gives (255 × 255 + 1 × 0) >> 8 = 254.
    const int k = static_cast<int>(std::min(opacity, 1.0f) * 256.0f);
    const int a = (k * Ch(s, 24)) >> 8;
    auto channel = [&](int sh) {
        const int dc = Ch(d, sh), sc = Ch(s, sh);
        int x = sc;
        if (mode == LayerBlendMode::Multiply) x = (dc * sc) >> 8;
        if (mode == LayerBlendMode::Screen) x = 255 - (((255 - dc) * (255 - sc)) >> 8);
        // With a black source only (dc × dc) >> 8 remains, e.g. 200 × 200 >> 8 = 156.
        if (mode == LayerBlendMode::SoftLight) x = ((2 * sc * dc * (255 - dc)) >> 16) + ((dc * dc) >> 8);
        x = std::min(x, 255);
        // Weights a and 256 − a: at a = 0 the destination comes back unchanged.
        return (a * x + (256 - a) * dc) >> 8;
    };
    // Alpha adds the scaled source alpha to the destination's, capped at 255.
    return Argb(std::min(255, a + Ch(d, 24)), channel(16), channel(8), channel(0));
}

constexpr LayerBlendMode kModes[] = {LayerBlendMode::Additive, LayerBlendMode::Over, LayerBlendMode::Multiply,
                                     LayerBlendMode::Screen, LayerBlendMode::SoftLight};

uint32_t BlendOne(uint32_t d, uint32_t s, float opacity, LayerBlendMode mode, bool simd) {
    // A 5-pixel row: four through the 4-lane body, one through the tail.
    FrameBuffer dst = Solid(5, 1, d), src = Solid(5, 1, s);
    BlendModes::Composite(dst, src, opacity, mode, simd);
    // Every pixel must match the first, so the 4-lane body and the scalar tail agree.
    for (uint32_t p : dst.Pixels) EXPECT_EQ(p, dst.Pixels[0]);
    return dst.Pixels[0];
}

} // namespace

TEST(BlendModes, WorkedCasesInBothForms) {
    struct Case {
        const char* what;
        LayerBlendMode mode;
        float opacity;
        uint32_t d, s, expected;
    } cases[] = {
        {"Over white on black keeps 1/256 of the destination", LayerBlendMode::Over, 1.0f, 0xFF000000, 0xFFFFFFFF, 0xFFFEFEFE},
        {"Over with transparent source", LayerBlendMode::Over, 1.0f, 0xFF123456, 0x00FFFFFF, 0xFF123456},
        {"Over at half opacity", LayerBlendMode::Over, 0.5f, 0xFF000000, 0xFFFF0000, 0xFF7E0000},
        {"Over above opacity 1 acts as 1", LayerBlendMode::Over, 3.0f, 0xFF000000, 0xFFFFFFFF, 0xFFFEFEFE},
        {"Over on transparent destination raises alpha", LayerBlendMode::Over, 0.5f, 0x00000000, 0xFF00FF00, 0x7F007E00},
        {"Additive adds exactly, alpha 255", LayerBlendMode::Additive, 1.0f, 0x00102030, 0x00050607, 0xFF152637},
        {"Additive saturates", LayerBlendMode::Additive, 1.0f, 0xFFF0F0F0, 0xFF202020, 0xFFFFFFFF},
        {"Additive opacity 2 doubles", LayerBlendMode::Additive, 2.0f, 0xFF000000, 0xFF050607, 0xFF0A0C0E},
        {"Additive huge opacity saturates without wrapping", LayerBlendMode::Additive, 1e9f, 0xFF000000, 0xFF010001, 0xFFFF00FF},
        {"Multiply white by white", LayerBlendMode::Multiply, 1.0f, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFEFEFE},
        {"Screen with white source", LayerBlendMode::Screen, 1.0f, 0xFF000000, 0xFFFFFFFF, 0xFFFEFEFE},
        {"SoftLight with black source is d*d>>8", LayerBlendMode::SoftLight, 1.0f, 0xFFC8C8C8, 0xFF000000, 0xFF9C9C9C},
    };
    for (const Case& c : cases) {
        for (bool simd : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (simd ? " (4-lane)" : " (scalar)"));
            EXPECT_EQ(BlendOne(c.d, c.s, c.opacity, c.mode, simd), c.expected);
        }
    }
}

TEST(BlendModes, PhotoChannelTable) {
    struct Case {
        // Indices 0, 1 and 2 follow RefBlend's Multiply, Screen and SoftLight formulas; e.g.
        // screen of 0 on 0 is 255 − (255 × 255 >> 8) = 1.
        int d, s, mode, expected;
    } cases[] = {
        {255, 255, 0, 254}, {128, 0, 0, 0}, {0, 0, 1, 1}, {255, 17, 1, 255}, {200, 0, 2, 156},
        {100, 200, 2, 100 * 100 / 256 + (2 * 200 * 100 * 155 >> 16)},
    };
    for (const Case& c : cases) EXPECT_EQ(BlendModes::PhotoChannel(c.d, c.s, c.mode), c.expected) << c.d << "," << c.s;
}

TEST(BlendModes, BothFormsMatchTheReferenceOnRandomPixelsAndOddWidths) {
    // Widths 1, 3 and 7 stay under or just past one 4-pixel group; 33 and 130 leave tails of 1 and
    // 2.
    for (int width : {1, 3, 7, 33, 130}) {
        const FrameBuffer base = Random(width, 70, 11u + static_cast<uint32_t>(width));
        FrameBuffer src = Random(width, 70, 99u + static_cast<uint32_t>(width));
        // Transparent stretches, so whole 4-pixel groups of alpha 0 occur too.
        for (size_t i = 0; i < src.PixelCount(); ++i)
            if ((i / 6) % 2 == 0) src.Pixels[i] &= 0x00FFFFFFu;
        for (LayerBlendMode mode : kModes) {
            // 0.0011 truncates to k = 0, so nothing is added or mixed. 1.8 is clamped to 1 except
            // in Additive.
            for (float opacity : {0.0011f, 0.37f, 1.0f, 1.8f}) {
                FrameBuffer scalar = base, simd = base;
                BlendModes::Composite(scalar, src, opacity, mode, false);
                BlendModes::Composite(simd, src, opacity, mode, true);
                for (size_t i = 0; i < base.PixelCount(); ++i) {
                    const uint32_t ref = RefBlend(base.Pixels[i], src.Pixels[i], opacity, mode);
                    ASSERT_EQ(scalar.Pixels[i], ref) << "scalar mode " << int(mode) << " w " << width << " i " << i;
                    ASSERT_EQ(simd.Pixels[i], ref) << "simd mode " << int(mode) << " w " << width << " i " << i;
                }
            }
        }
    }
}

// Onto a fill: whatever the destination held before is gone, and every pixel is the blend
// of the source onto the fill; copies taken in the same pass equal the result and the source.
// Rows wider than the block the pass works in, an odd width for the 4-pixel tails, on the
// pool and on one thread.
TEST(BlendModes, CompositeWithFillAndCopiesMatchesSeparatePasses) {
    // 2501 = 625 × 4 + 1, so every row ends in a one-pixel tail.
    constexpr int kWidth = 2501, kHeight = 70;
    FrameBuffer src = Random(kWidth, kHeight, 41u);
    // Runs of 6 transparent pixels every 18, so some aligned groups of four are wholly
    // transparent.
    for (size_t i = 0; i < src.PixelCount(); ++i)
        if ((i / 6) % 3 == 0) src.Pixels[i] &= 0x00FFFFFFu;
    FrameBuffer resultCopy(kWidth, kHeight), sourceCopy(kWidth, kHeight);
    for (bool parallel : {true, false}) {
        // Sets ParallelRender::UseParallel for each pass of the outer loop.
        TestFrames::ScopedValue<std::atomic<bool>> pool(ParallelRender::UseParallel, parallel);
        for (LayerBlendMode mode : kModes) {
            for (float opacity : {0.37f, 1.0f, 1.8f}) {
                for (bool simd : {false, true}) {
                    SCOPED_TRACE("mode " + std::to_string(int(mode)) + " opacity " + std::to_string(opacity) +
                                 " simd " + std::to_string(simd) + " pool " + std::to_string(parallel));
                    // One opaque fill and one partly transparent one, so the fill's alpha reaches
                    // the result.
                    for (uint32_t fill : {0xFF000000u, 0x40A01030u}) {
                        FrameBuffer dst = Random(kWidth, kHeight, 7u);
                        BlendModes::Composite(dst, src, opacity, mode, simd, {.Fill = fill});
                        for (size_t i = 0; i < dst.PixelCount(); ++i)
                            ASSERT_EQ(dst.Pixels[i], RefBlend(fill, src.Pixels[i], opacity, mode)) << fill << " i " << i;
                        // A destination with other contents must end the same, showing no old
                        // pixel leaks through the fill.
                        FrameBuffer again = Random(kWidth, kHeight, 8u);
                        BlendModes::Composite(again, src, opacity, mode, simd,
                                              {.Fill = fill, .ResultCopy = &resultCopy, .SourceCopy = &sourceCopy});
                        ASSERT_EQ(again.Pixels, dst.Pixels);
                        ASSERT_EQ(resultCopy.Pixels, dst.Pixels);
                        ASSERT_EQ(sourceCopy.Pixels, src.Pixels);
                    }
                    // No fill: onto what is there, as the plain composite does.
                    FrameBuffer onto = Random(kWidth, kHeight, 10u), plain = onto;
                    BlendModes::Composite(plain, src, opacity, mode, simd);
                    // Zeroed first, so the comparison proves this pass wrote the source copy and
                    // not an earlier one.
                    std::fill(sourceCopy.Pixels.begin(), sourceCopy.Pixels.end(), 0u);
                    BlendModes::Composite(onto, src, opacity, mode, simd,
                                          {.ResultCopy = &resultCopy, .SourceCopy = &sourceCopy});
                    ASSERT_EQ(onto.Pixels, plain.Pixels);
                    ASSERT_EQ(resultCopy.Pixels, plain.Pixels);
                    ASSERT_EQ(sourceCopy.Pixels, src.Pixels);
                }
            }
        }
    }
}

TEST(BlendModes, PartialOpacityMixesEveryChannel) {
    // trunc(200 × 0.75 + 100 × 0.25) = 175 in every channel, alpha included.
    for (bool simd : {false, true}) {
        const FrameBuffer input = Solid(6, 1, 0xC8C8C8C8);
        FrameBuffer modified = Solid(6, 1, 0x64646464);
        BlendModes::BlendPartialOpacity(input, modified, 0.25f, simd);
        for (uint32_t p : modified.Pixels) EXPECT_EQ(p, 0xAFAFAFAFu) << simd;
    }
    // The scalar and 4-lane forms must agree, and each channel, alpha included, must equal the
    // float mix truncated toward zero.
    const FrameBuffer input = Random(37, 65, 5), mod = Random(37, 65, 6);
    FrameBuffer a = mod, b = mod;
    BlendModes::BlendPartialOpacity(input, a, 0.613f, false);
    BlendModes::BlendPartialOpacity(input, b, 0.613f, true);
    EXPECT_EQ(a.Pixels, b.Pixels);
    for (size_t i = 0; i < a.PixelCount(); ++i) {
        for (int sh = 0; sh < 32; sh += 8) {
            const float v = static_cast<float>(Ch(input.Pixels[i], sh)) * (1.0f - 0.613f) +
                            static_cast<float>(Ch(mod.Pixels[i], sh)) * 0.613f;
            ASSERT_EQ(Ch(a.Pixels[i], sh), static_cast<int>(v));
        }
    }
}

TEST(BlendModes, ShorterSecondBufferIsRefusedBeforeWriting) {
    FrameBuffer dst = Solid(8, 8, 0xFF000000);
    const FrameBuffer small = Solid(4, 4, 0xFFFFFFFF);
    // A 4×4 source for an 8×8 destination throws invalid_argument, and the untouched first pixel
    // shows nothing was written.
    EXPECT_THROW(BlendModes::BlendOver(dst, small, 1.0f, true), std::invalid_argument);
    EXPECT_EQ(dst.Pixels[0], 0xFF000000u);
}

} // namespace BlendModesTestFile
