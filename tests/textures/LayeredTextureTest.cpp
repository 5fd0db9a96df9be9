/*
 * Pins down the texture studio's seeded random source and its layered pixel grid. It checks the
 * exact first draws and seed mixing, the power-of-two size check and its message, clamped layer
 * lookup and wrapped coordinates, per-channel write modes, and wrapping bilinear sampling. Each
 * test builds its own LayeredTexture, so no state passes between tests.
 */
#include "textures/LayeredTexture.h"
#include "textures/VeskRandom.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace LayeredTextureTestFile {

using namespace Orvanti::Core::Textures::TextureStudio;

// These exact constants fix the generator's sequence. Any change to its seeding or step breaks
// this test, and also every test elsewhere that replays draws with a fresh VeskRandom.
TEST(VeskRandomTest, FirstValuesAndSeedMixing) {
    VeskRandom r(0);
    EXPECT_EQ(r.State, 0xD1B54A35u);
    EXPECT_EQ(r.NextRaw(), 0xD3F4D566u);
    EXPECT_EQ(r.NextRaw(), 0x392AAF61u);
    EXPECT_EQ(r.NextRaw(), 0x21C9D86Bu);
    EXPECT_EQ(VeskRandom(-742181435).State, 1u);
    VeskRandom below(5);
    const uint32_t before = below.State;
    EXPECT_EQ(below.Below(0), 0u);
    EXPECT_EQ(below.Below(-3), 0u);
    EXPECT_EQ(below.State, before); // no draw for n <= 0
}

TEST(LayeredTextureTest, RejectsNonPowerOfTwoEdgesWithMessage) {
    // Zero, negative and non-power-of-two edges each throw std::invalid_argument, and the test
    // compares the whole message text, numbers included.
    for (auto [w, h] : {std::pair{0, 16}, {16, -4}, {48, 16}, {16, 3}}) {
        try {
            LayeredTexture t(w, h, 1);
            FAIL() << w << "x" << h;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), "TextureStudio requires power-of-two dimensions (got " +
                                                 std::to_string(w) + "x" + std::to_string(h) + ").");
        }
    }
    // A layer count of 0 still gives one layer. The masks are edge − 1 (16×8 gives 15 and 7), so
    // edges must be powers of two for masking to wrap.
    LayeredTexture t(16, 8, 0);
    EXPECT_EQ(t.LayerCount(), 1);
    EXPECT_EQ(t.MaskX, 15);
    EXPECT_EQ(t.MaskY, 7);
}

TEST(LayeredTextureTest, LayersClampAndCoordinatesWrap) {
    LayeredTexture t(16, 16, 4);
    // Layer indices out of range clamp to the first or last layer instead of throwing.
    // WrapIndex(−1, −1) lands at (15, 15), and (19, 34) lands at (3, 2), so the index is y × 16 +
    // x.
    EXPECT_EQ(&t.GetLayer(-1), &t.Layers[0]);
    EXPECT_EQ(&t.GetLayer(99), &t.Layers[3]);
    EXPECT_EQ(t.WrapIndex(-1, -1), 15 * 16 + 15);
    EXPECT_EQ(t.WrapIndex(16 + 3, 32 + 2), 2 * 16 + 3);
}

TEST(LayeredTextureTest, WritesBlendByChannelAndMode) {
    struct Case {
        uint32_t before;
        int value, channel, mode;
        uint32_t after;
    };
    // Channel numbers as these rows use them: 0 all colours, 1 red, 2 green, 3 blue, 4 alpha.
    // Modes: 0 copy, 1 add, 2 sub, 3 mul, 4 notnullcopy. Each colour write in these rows comes out
    // with alpha 0xFF.
    const Case cases[] = {
        {0x00102030u, 300, 2, 1, 0xFF10FF30u}, // green add, alpha forced
        {0x00102030u, 128, 4, 0, 0x80102030u}, // alpha copy, colours stay
        {0x80FF8000u, 128, 0, 3, 0xFF804000u}, // all colours multiplied
        {0xFF102030u, 0, 1, 4, 0xFF102030u},   // notnullcopy keeps old on 0
        {0xFF102030u, 200, 3, 2, 0xFF102000u}, // sub clamps at 0
    };
    for (const Case& c : cases) {
        PixelArray p{c.before};
        LayeredTexture::WriteValue(p, 0, c.value, c.channel, c.mode);
        EXPECT_EQ(p[0], c.after) << std::hex << c.before << " ch " << c.channel << " md " << c.mode;
    }
    // The last argument acts as the mode. Mode 4 copies only the colour's non-zero bytes: red
    // becomes 0xFF, while alpha 0x80, green and blue are kept. Mode 0 then copies the whole word,
    // alpha included.
    PixelArray p{0x80112233u};
    LayeredTexture::WriteColor(p, 0, 0x00FF0000u, 4);
    EXPECT_EQ(p[0], 0x80FF2233u);
    LayeredTexture::WriteColor(p, 0, 0x01020304u, 0);
    EXPECT_EQ(p[0], 0x01020304u);
}

TEST(LayeredTextureTest, BilinearSampleRoundsAndWraps) {
    LayeredTexture t(4, 4, 1);
    PixelArray& l = t.Layers[0];
    l[t.WrapIndex(3, 0)] = 0xFF000000u;
    l[t.WrapIndex(0, 0)] = 0xFF0000FFu;
    // Integer positions return the pixel; half way between (3,0) and wrapped (0,0) averages.
    EXPECT_EQ(t.SampleBilinear(l, 0.0f, 0.0f), 0xFF0000FFu);
    // At x = 3.5 the sample mixes (3,0) with blue 0 and the wrapped (0,0) with blue 255, half
    // each. At x = −0.5 it reaches the same pair by wrapping the other way.
    EXPECT_EQ(t.SampleBilinear(l, 3.5f, 0.0f), 0xFF000080u); // 127.5 + 0.5 truncates to 128
    EXPECT_EQ(t.SampleBilinear(l, -0.5f, 0.0f), 0xFF000080u);
}

} // namespace LayeredTextureTestFile
