#include "effects/modifiers/PosterizeModifier.h"

#include <gtest/gtest.h>

#include "support/ModifierTestSupport.h"

namespace PosterizeModifierTestFile {

using namespace ModifierTestSupport;
using Orvanti::Core::Effects::Params::PosterizeParams;
using Orvanti::Effects::Modifiers::PosterizeModifier;

namespace {
uint32_t PosterizeOne(const PosterizeParams& p, uint32_t pixel) {
    PosterizeModifier modifier;
    return ApplyTo(modifier, ContextWith(p), FilledFrame(3, 2, pixel)).Pixels[5];
}
} // namespace

TEST(PosterizeModifierTest, BandsAndMixWorkedByHand) {
    struct Case {
        const char* Name;
        PosterizeParams P;
        uint32_t In, Expected;
    };
    const Case cases[] = {
        // Two bands, grey: Y = 60/255 = 0.235 → 0.47 steps → 0: black.
        {"below quarter", {2, 1.0f}, Argb(255, 60, 60, 60), Argb(255, 0, 0, 0)},
        // Y = 128/255 → 1.004 steps → luma 0.5: k = 0.99609, 128 × k = 127.5 → 127.
        {"middle", {2, 1.0f}, Argb(255, 128, 128, 128), Argb(255, 127, 127, 127)},
        // Y = 200/255 → 1.57 steps → luma 1: k = 1.275, 255 after the cap.
        {"above three quarters", {2, 1.0f}, Argb(255, 200, 200, 200), Argb(255, 255, 255, 255)},
        // Four bands, (200, 100, 50): Y = 124.2/255 = 0.48706 → 1.948 → 2 → luma 0.5;
        // k = 1.026567: 205.3, 102.7, 51.3 keep the channel ratios.
        {"colour", {4, 1.0f}, Argb(9, 200, 100, 50), Argb(9, 205, 102, 51)},
        // Half mix moves half-way, truncated towards the source: 60 + trunc(−30) = 30,
        // 61 + trunc(−30.5) = 31.
        {"half mix", {2, 0.5f}, Argb(255, 60, 61, 60), Argb(255, 30, 31, 30)},
        // 0.9995 and above write the posterised value, as does a mix above 1.
        {"mix 0.9995", {2, 0.9995f}, Argb(255, 60, 60, 60), Argb(255, 0, 0, 0)},
        {"mix 7", {2, 7.0f}, Argb(255, 60, 60, 60), Argb(255, 0, 0, 0)},
        // Luma under 0.0001 is copied, pure black with any alpha included.
        {"black", {3, 1.0f}, Argb(0x80, 0, 0, 0), Argb(0x80, 0, 0, 0)},
    };
    for (const Case& c : cases) EXPECT_EQ(PosterizeOne(c.P, c.In), c.Expected) << c.Name;
}

TEST(PosterizeModifierTest, FewerThanTwoBandsOrNoMixCopies) {
    PosterizeModifier modifier;
    const FrameBuffer src = RandomFrame(17, 5, 12);
    for (const PosterizeParams& p : {PosterizeParams{1, 1.0f}, PosterizeParams{0, 1.0f}, PosterizeParams{-4, 1.0f},
                                     PosterizeParams{4, 0.0005f}, PosterizeParams{4, -2.0f}})
        EXPECT_EQ(ApplyTo(modifier, ContextWith(p), src).Pixels, src.Pixels);
}

TEST(PosterizeModifierTest, GreyStaysGreyAndAlphaIsKept) {
    PosterizeModifier modifier;
    FrameBuffer src(256, 1);
    for (int v = 0; v < 256; ++v) src.Pixels[v] = Argb(v, v, v, v);
    const FrameBuffer out = ApplyTo(modifier, ContextWith(PosterizeParams{5, 1.0f}), src);
    for (int v = 0; v < 256; ++v) {
        const uint32_t px = out.Pixels[v];
        EXPECT_EQ(A(px), v);
        EXPECT_EQ(R(px), G(px));
        EXPECT_EQ(G(px), B(px));
        // Six levels 0, 51, 102, 153, 204, 255, one below from float rounding at most.
        const int level = R(px);
        EXPECT_TRUE(level % 51 == 0 || level % 51 == 50) << v << " → " << level;
    }
}

TEST(PosterizeModifierTest, FourLaneRowsGiveTheSameBytes) {
    for (int w : {1, 3, 4, 7, 33}) {
        FrameBuffer src = RandomFrame(w, 9, static_cast<uint32_t>(w));
        src.Pixels[0] = 0xFF000000u;  // a dark lane among bright ones
        for (int bands : {2, 3, 7, 255})
            for (float mix : {0.3f, 0.9f, 1.0f}) {
                FrameBuffer a(w, 9), b(w, 9);
                const bool full = mix >= 0.9995f;
                PosterizeModifier::PosterizeRows(src, a, 0, 9, 1.0f / float(bands), mix, full, false);
                PosterizeModifier::PosterizeRows(src, b, 0, 9, 1.0f / float(bands), mix, full, true);
                EXPECT_EQ(a.Pixels, b.Pixels) << w << " " << bands << " " << mix;
            }
    }
}

} // namespace PosterizeModifierTestFile
