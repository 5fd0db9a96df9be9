/*
 * Checks the post effects pixel by pixel in both forms, the scalar one (simd false) and the 4-lane
 * one (simd true), on small solid frames and on seeded random frames. Expected values are worked
 * out by hand with truncation. Where the two forms round differently, the test names each form's
 * value; everywhere else it requires identical pixels from both.
 */
#include "rendering/PostEffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/TestFrames.h"

namespace PostEffectsTestFile {

using namespace Orvanti::Rendering;

using TestFrames::Random;
using TestFrames::Solid;
constexpr auto Ch = TestFrames::Channel;

TEST(PostEffects, FlashAddsToColourAndMakesOpaque) {
    for (bool simd : {false, true}) {
        FrameBuffer b = Solid(5, 3, 0x00102030);
        // Each channel gains 25: 0x10 + 25 = 0x29, 0x20 + 25 = 0x39, 0x30 + 25 = 0x49. Alpha 0x00
        // becomes 0xFF.
        PostEffects::ApplyFlash(b, 0.1f, simd); // trunc(25.5) = 25
        for (uint32_t p : b.Pixels) EXPECT_EQ(p, 0xFF293949u);
        FrameBuffer w = Solid(5, 1, 0xFFF0F0F0);
        // 0xF0 plus trunc(127.5) exceeds 255 and clamps to 0xFF.
        PostEffects::ApplyFlash(w, 0.5f, simd);
        for (uint32_t p : w.Pixels) EXPECT_EQ(p, 0xFFFFFFFFu);
    }
}

// The scalar form takes trunc(sum/3) and then scales it by boost; the 4-lane form scales the sum
// by boost/3. Only the red channel is checked.
TEST(PostEffects, BloomRoundsDifferentlyInTheTwoForms) {
    struct Case {
        float boost;
        uint32_t pixel; // channels summing to the value below
        int scalarAdd, simdAdd;
    } cases[] = {
        {1.0f, 0xFF212121 + 0x000001, 33, 33},  // sum 100: 100/3 = 33 either way
        {0.5f, 0xFF212122 + 0x000000, 16, 16},  // sum 101
        {0.9f, 0xFF151516 + 0x000001, 18, 19},  // sum 65: 21 × 0.9 vs 65 × 0.3
    };
    for (const Case& c : cases) {
        const int sum = Ch(c.pixel, 16) + Ch(c.pixel, 8) + Ch(c.pixel, 0);
        SCOPED_TRACE(sum);
        for (bool simd : {false, true}) {
            FrameBuffer b = Solid(5, 1, c.pixel); // 4-lane body and tail must agree in the 4-lane form
            PostEffects::ApplyBloom(b, c.boost, simd);
            const int add = simd ? c.simdAdd : c.scalarAdd;
            for (uint32_t p : b.Pixels) EXPECT_EQ(Ch(p, 16), Ch(c.pixel, 16) + add) << simd;
        }
    }
}

TEST(PostEffects, VignetteTableAndStrength) {
    VignetteTable table;
    table.Ensure(5, 5);
    EXPECT_FLOAT_EQ(table.Data()[2 * 5 + 2], 0.0f);
    EXPECT_FLOAT_EQ(table.Data()[0], 1.0f);
    EXPECT_FLOAT_EQ(table.Data()[24], 1.0f);
    for (bool simd : {false, true}) {
        FrameBuffer b = Solid(5, 5, 0x00C8C8C9);
        // Strength 1 on a corner of weight 1 blacks the pixel out, and the result is opaque even
        // though the input alpha was 0x00.
        PostEffects::ApplyVignette(b, 1.0f, table, simd);
        EXPECT_EQ(b.Pixels[12], 0xFFC8C8C9u); // centre untouched
        EXPECT_EQ(b.Pixels[0], 0xFF000000u);  // corners black
        FrameBuffer h = Solid(5, 5, 0xFFC8C8C9);
        PostEffects::ApplyVignette(h, 0.5f, table, simd);
        // Pixel 4 is the top-right corner. At strength 0.5 every channel halves, 0xC8 and 0xC9
        // both to 0x64.
        EXPECT_EQ(h.Pixels[4], 0xFF646464u); // 201 × 0.5 truncated
    }
}

TEST(PostEffects, CombinedPassScalesFlashByHeight) {
    VignetteTable table;
    for (bool simd : {false, true}) {
        // 720 rows: trunc(0.1 × 255 × 3.6) = 91 before the bloom step.
        FrameBuffer b = Solid(3, 720, 0xFF000000);
        // With vignette and boost at 0, only the scaled flash acts, giving 0x5B = 91 on each
        // channel. The factor 3.6 is 720/200.
        PostEffects::ApplyPostFx(b, 0.1f, 0.0f, 0.0f, table, simd);
        EXPECT_EQ(b.Pixels[0], 0xFF5B5B5Bu);
        // Flash 0.1 on 100 rows (scale 1) adds 25; boost 0.3 adds trunc(75 × 0.1) = 7.
        FrameBuffer c = Solid(3, 100, 0xFF000000);
        PostEffects::ApplyPostFx(c, 0.1f, 0.3f, 0.0f, table, simd);
        // Pixel 150 is the start of row 50; 25 + 7 = 32 = 0x20 on each channel.
        EXPECT_EQ(c.Pixels[150], 0xFF202020u);
    }
}

TEST(PostEffects, FormsAgreeExceptTheSingleBloom) {
    // Widths 1, 5, 31 and 64 cover frames narrower than four lanes, frames with a tail, and an
    // exact multiple of four.
    for (int width : {1, 5, 31, 64}) {
        const FrameBuffer base = Random(width, 90, static_cast<uint32_t>(width));
        // Each form builds its own vignette table, so a table filled by one form cannot hide a
        // difference in the other.
        VignetteTable t1, t2;
        auto both = [&](auto apply) {
            FrameBuffer a = base, b = base;
            apply(a, false);
            apply(b, true);
            EXPECT_EQ(a.Pixels, b.Pixels) << "width " << width;
        };
        both([](FrameBuffer& f, bool s) { PostEffects::ApplyFlash(f, 0.37f, s); });
        both([&](FrameBuffer& f, bool s) { PostEffects::ApplyVignette(f, 0.8f, s ? t2 : t1, s); });
        both([&](FrameBuffer& f, bool s) { PostEffects::ApplyPostFx(f, 0.2f, 0.6f, 0.7f, s ? t2 : t1, s); });
        both([&](FrameBuffer& f, bool s) { PostEffects::ApplyPostFx(f, 0.0f, 0.9f, 0.3f, s ? t2 : t1, s); });
        // Single bloom: the 4-lane form equals the float-third formula everywhere.
        FrameBuffer v = base;
        PostEffects::ApplyBloom(v, 0.9f, true);
        for (size_t i = 0; i < v.PixelCount(); ++i) {
            const int sum = Ch(base.Pixels[i], 16) + Ch(base.Pixels[i], 8) + Ch(base.Pixels[i], 0);
            const int m = static_cast<int>(static_cast<float>(sum) * (0.9f / 3.0f));
            // Checks green against trunc(sum × 0.3) added and clamped at 255. The loop stops at
            // the first mismatch.
            ASSERT_EQ(Ch(v.Pixels[i], 8), std::min(255, Ch(base.Pixels[i], 8) + m));
        }
    }
}

} // namespace PostEffectsTestFile
