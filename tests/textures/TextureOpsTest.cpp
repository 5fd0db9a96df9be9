/*
 * Checks each TextureOps operation on LayeredTexture against pixel values worked out by hand. It
 * covers plasma, fractal plasma, cells and noise generators, per-channel layer arithmetic and
 * mixing, colour adjustments, box, Gaussian, motion and directional blurs, sine distortion and
 * tiling, convolutions, rectangle and brush drawing, and text drawn through a replaceable drawer
 * function. Random inputs come from VeskRandom with fixed seeds, so expected values can be
 * replayed draw by draw. Several cases feed extreme radii, counts or NaN values and require only
 * that the call returns. The text test swaps the process-wide drawer and restores the previous one
 * at the end.
 */
#include "textures/TextureOps.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "textures/Noise4D.h"
#include "textures/VeskRandom.h"

namespace TextureOpsTestFile {

using namespace Orvanti::Core::Textures::TextureStudio;
using Orvanti::Core::Textures::Noise4D;

namespace {
// Fills every layer with one value. edge sets both sides, so it must be a power of two.
LayeredTexture Filled(int edge, int layers, uint32_t value) {
    LayeredTexture t(edge, edge, layers);
    for (auto& l : t.Layers) std::fill(l.begin(), l.end(), value);
    return t;
}
// Returns the byte of p starting at bit shift: 0 is blue, 8 green, 16 red and 24 alpha.
int Ch(uint32_t p, int shift) { return int((p >> shift) & 255u); }

// Naive wrapped box pass: the textbook 2r + 1 reads per pixel.
PixelArray NaiveBox(const PixelArray& src, int w, int h, int r, bool horizontal) {
    // Each of the four bytes, alpha included, is averaged on its own over 2r + 1 wrapped
    // neighbours. Masking with w − 1 needs power-of-two sizes. When r exceeds the line, samples
    // repeat: r = 40 on 16 pixels reads 81 samples, which is every pixel five times and one pixel
    // a sixth time.
    PixelArray out(src.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t word = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                long long sum = 0;
                for (int k = -r; k <= r; ++k) {
                    const int sx = horizontal ? ((x + k) & (w - 1)) : x;
                    const int sy = horizontal ? y : ((y + k) & (h - 1));
                    sum += Ch(src[size_t(sy * w + sx)], shift);
                }
                // Integer division truncates, so a sum of 255 over 9 samples gives 28.
                word |= uint32_t(sum / (2 * r + 1)) << shift;
            }
            out[size_t(y * w + x)] = word;
        }
    return out;
}
} // namespace

// ---- generators -------------------------------------------------------------------------

TEST(TextureOpsTest, PlasmaMatchesSineFormulaAndTiles) {
    LayeredTexture t(32, 32, 1);
    TextureOps::Plasma(t, 0, 4.0f, 4.0f, 0.0f, 0.0f, 0, 0);
    const auto& l = t.Layers[0];
    // At phase 0, pixel (0, 0) is sin 0 + sin 0 = 0. Adding 127 gives grey 0x7F, opaque.
    EXPECT_EQ(l[0], 0xFF7F7F7Fu);
    for (int y : {0, 3, 17, 31})
        for (int x : {1, 5, 30}) {
            const float row = std::sin((float(y) + 0.0f) * (4.0f * 6.2831855f) / 32.0f) * 63.0f;
            // int() truncates toward zero before 127 is added, so a sum of −0.7 gives 127. With 63
            // per sine the value stays in 1..253.
            const int v = int(std::sin(float(x) * (4.0f * 6.2831855f) / 32.0f) * 63.0f + row) + 127;
            // Multiplying by 0x010101 copies v into the red, green and blue bytes.
            EXPECT_EQ(l[size_t(y * 32 + x)], 0xFF000000u | uint32_t(v) * 0x010101u) << x << "," << y;
        }
    // Four periods per edge: every pixel matches the one a quarter edge further on, wrap
    // included (within one level: float sines of equivalent angles differ in the last bit).
    for (int i = 0; i < 32 * 32; ++i)
        EXPECT_LE(std::abs(Ch(l[size_t(i)], 0) - Ch(l[size_t((i / 32) * 32 + (i % 32 + 8) % 32)], 0)), 1);
}

TEST(TextureOpsTest, FractalPlasmaOctavesAndFrequencyFollowFactor) {
    struct Case {
        int factor, octaves;
        float frequency;
    };
    // Each row gives factor, octaves and frequency. Octaves are the factor clamped to 1..8 and
    // frequency the factor clamped to 1..16, so −3 and 0 act like 1, and 40 gives 8 octaves at
    // frequency 16.
    const Case cases[] = {{-3, 1, 1.0f}, {0, 1, 1.0f}, {5, 5, 5.0f}, {12, 8, 12.0f}, {40, 8, 16.0f}};
    for (const Case& c : cases) {
        LayeredTexture t(16, 16, 1);
        TextureOps::FractalPlasma(t, 0, c.factor, 11, 0, 0);
        for (int y : {0, 7})
            for (int x : {0, 9, 15}) {
                // a is the row angle and b the column angle, both taken at the pixel centre. The
                // column feeds the x/y pair and the row the z/w pair.
                const float a = (float(y) + 0.5f) / 16.0f * 6.2831855f, b = (float(x) + 0.5f) / 16.0f * 6.2831855f;
                float xc = std::cos(b) * c.frequency, yc = std::sin(b) * c.frequency;
                float zc = std::cos(a) * c.frequency, wc = std::sin(a) * c.frequency;
                // Each octave halves the amplitude, doubles the coordinates and adds 17 to the
                // seed. The total is divided by the summed amplitudes, scaled to 255 and
                // truncated.
                float amp = 0.5f, ampSum = 0, total = 0;
                for (int k = 0; k < c.octaves; ++k) {
                    total = Noise4D::ValueNoise(xc, yc, zc, wc, 11 + 17 * k) * amp + total;
                    ampSum = amp + ampSum;
                    xc *= 2, yc *= 2, zc *= 2, wc *= 2, amp *= 0.5f;
                }
                const int v = int(total / ampSum * 255.0f);
                EXPECT_EQ(t.Layers[0][size_t(y * 16 + x)], 0xFF000000u | uint32_t(v) * 0x010101u)
                    << "factor " << c.factor << " at " << x << "," << y;
            }
    }
}

TEST(TextureOpsTest, CellsWrapDistancesAroundTheirPoints) {
    for (int edge : {16, 64, 256}) {
        LayeredTexture t(edge, edge, 1);
        TextureOps::Cells(t, 0, 0, 1.0f, 3, 0, 0); // Count 0 places one point
        VeskRandom r(3);
        // The single point sits at the first two draws of a VeskRandom seeded like the call (3),
        // each taken modulo the edge. That pixel is at distance 0, so it is black.
        const int px = int(r.NextRaw() % uint32_t(edge)), py = int(r.NextRaw() % uint32_t(edge));
        EXPECT_EQ(t.Layers[0][size_t(py * edge + px)], 0xFF000000u);
        // Once distances wrap, half an edge away on both axes is the pixel farthest from the
        // point.
        const int fx = (px + edge / 2) % edge, fy = (py + edge / 2) % edge;
        EXPECT_EQ(t.Layers[0][size_t(fy * edge + fx)], 0xFFFEFEFEu) << edge; // 254: float product falls short
    }
    LayeredTexture many(16, 16, 1);
    TextureOps::Cells(many, 0, 1000, 1.0f, 1, 1, 0); // capped at 512 points: no failure, red channel only
    // The mask keeps alpha, green and blue, which must be 0xFF, 0 and 0, so only red may vary.
    for (uint32_t p : many.Layers[0]) EXPECT_EQ(p & 0xFF00FFFFu, 0xFF000000u);
}

TEST(TextureOpsTest, NoiseStrengthAndModes) {
    {   // uniform, strength 0: colours kept, alpha forced
        LayeredTexture t = Filled(16, 1, 0x00102030u);
        TextureOps::Noise(t, 0, 0.0f, true, true, 0, 0, 0);
        for (uint32_t p : t.Layers[0]) EXPECT_EQ(p, 0xFF102030u);
    }
    {   // uniform, strength 1: every pixel takes its drawn value in order
        LayeredTexture t = Filled(16, 1, 0x00102030u);
        // Strength 1 uses one draw per pixel in raster order, with its low byte as grey.
        TextureOps::Noise(t, 0, 1.0f, true, true, 7, 0, 0);
        VeskRandom r(7);
        for (uint32_t p : t.Layers[0]) EXPECT_EQ(p, 0xFF000000u | (r.NextRaw() & 255u) * 0x010101u);
    }
    {   // scattered, strength 0: nothing written
        LayeredTexture t = Filled(16, 1, 0x00102030u);
        TextureOps::Noise(t, 0, 0.0f, false, false, 7, 0, 0);
        for (uint32_t p : t.Layers[0]) EXPECT_EQ(p, 0x00102030u);
    }
    {   // scattered colour pixels at drawn positions
        LayeredTexture t(16, 16, 1);
        // Scattered mode writes width × height × strength pixels, here int(2.56) = 2. Each pixel
        // uses four draws: position, then red, green and blue. When a position is drawn twice, the
        // later colour stays.
        TextureOps::Noise(t, 0, 0.01f, false, false, 9, 0, 0);
        VeskRandom r(9);
        const int n = int(256.0f * 0.01f);
        PixelArray expected(256, 0u);
        for (int k = 0; k < n; ++k) {
            const uint32_t i = r.NextRaw() % 256u;
            const uint32_t red = r.NextRaw() & 255u, green = r.NextRaw() & 255u, blue = r.NextRaw() & 255u;
            expected[i] = 0xFF000000u | red << 16 | green << 8 | blue;
        }
        EXPECT_EQ(t.Layers[0], expected);
    }
}

// ---- layer arithmetic and colour ----------------------------------------------------------

TEST(TextureOpsTest, LayerArithmeticPerChannel) {
    struct Case {
        std::string name;
        // Each op takes the texture, target layer, source layer and channel. Channel 0 means all
        // four bytes, 1 red only and 4 alpha only, as the rows show.
        void (*op)(LayeredTexture&, int, int, int);
        uint32_t target, source;
        int ch;
        uint32_t expected;
    };
    // Add clamps each byte at 255 (0xF0 + 0x20 gives 0xFF). Sub subtracts alpha too, so two opaque
    // layers give a transparent result, and blue 0x20 − 0x30 stops at 0. NotNullCopy copies only
    // the source's non-zero bytes.
    const Case cases[] = {
        {"copy all", &TextureOps::Copy, 0xFF102030u, 0x40506070u, 0, 0x40506070u},
        {"copy alpha", &TextureOps::Copy, 0xFF102030u, 0x40506070u, 4, 0x40102030u},
        {"add", &TextureOps::Add, 0xFFF01020u, 0xFF203040u, 0, 0xFFFF4060u},
        {"sub opaque -> transparent", &TextureOps::Sub, 0xFF804020u, 0xFF102030u, 0, 0x00702000u},
        {"mul", &TextureOps::Mul, 0xFF808080u, 0xFFFF8000u, 0, 0xFF804000u},
        {"notnullcopy", &TextureOps::NotNullCopy, 0xFF112233u, 0x00AA00BBu, 0, 0xFFAA22BBu},
        {"add red only", &TextureOps::Add, 0x10F01020u, 0xFF203040u, 1, 0x10FF1020u},
    };
    for (const Case& c : cases) {
        LayeredTexture t(16, 16, 2);
        std::fill(t.Layers[0].begin(), t.Layers[0].end(), c.target);
        std::fill(t.Layers[1].begin(), t.Layers[1].end(), c.source);
        c.op(t, 0, 1, c.ch);
        EXPECT_EQ(t.Layers[0][5], c.expected) << c.name;
    }
    // The generic helper takes any per-channel function (here: the larger of the two).
    LayeredTexture g(16, 16, 2);
    std::fill(g.Layers[0].begin(), g.Layers[0].end(), 0x10F01020u);
    std::fill(g.Layers[1].begin(), g.Layers[1].end(), 0x20103040u);
    // ChannelBinary passes the target byte, the source byte and a third int that this lambda
    // ignores. With channel 0 every byte takes the larger value, alpha included.
    TextureOps::ChannelBinary(g, 0, 1, 0, [](int d, int s, int) { return std::max(d, s); });
    EXPECT_EQ(g.Layers[0][9], 0x20F03040u);
    struct MixCase {
        float alpha;
        uint32_t expected;
    };
    // Mix clamps alpha to [0, 1], so 2 acts like 1 and −1 like 0. At 0.5 each byte truncates: 255
    // gives 0x7F, 127 gives 0x3F and 1 gives 0.
    for (const MixCase& m : {MixCase{0.0f, 0xFF000000u}, MixCase{1.0f, 0xFFFF7F01u}, MixCase{2.0f, 0xFFFF7F01u},
                             MixCase{-1.0f, 0xFF000000u}, MixCase{0.5f, 0xFF7F3F00u}}) {
        LayeredTexture t(16, 16, 2);
        std::fill(t.Layers[0].begin(), t.Layers[0].end(), 0xFF000000u);
        std::fill(t.Layers[1].begin(), t.Layers[1].end(), 0xFFFF7F01u);
        TextureOps::Mix(t, 0, 1, m.alpha, 0);
        EXPECT_EQ(t.Layers[0][0], m.expected) << m.alpha;
    }
}

TEST(TextureOpsTest, AlphaMixAndShade) {
    LayeredTexture t(16, 16, 2);
    std::fill(t.Layers[0].begin(), t.Layers[0].end(), 0x80FF0000u);
    t.Layers[1][0] = 0x00FFFFFFu;  // transparent: untouched
    t.Layers[1][1] = 0x010000FFu;  // alpha 1: nearly unchanged, now opaque
    t.Layers[1][2] = 0xFF00FF00u;  // opaque: replaces
    TextureOps::AlphaMix(t, 0, 1);
    EXPECT_EQ(t.Layers[0][0], 0x80FF0000u);
    // The result fits a source weight of 1/255: red 255 × 254/255 = 254 (0xFE), blue 255 × 1/255 =
    // 1, and alpha becomes 0xFF.
    EXPECT_EQ(t.Layers[0][1], 0xFFFE0001u);
    EXPECT_EQ(t.Layers[0][2], 0xFF00FF00u);

    // A ramp in the source lights the target by its slope.
    LayeredTexture s(16, 16, 2);
    std::fill(s.Layers[0].begin(), s.Layers[0].end(), 0x80646464u);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) s.Layers[1][size_t(y * 16 + x)] = 0xFF000000u | uint32_t(x * 10) * 0x010101u;
    LayeredTexture unchanged = s;
    // Strength 0 must leave the target byte for byte as it was.
    TextureOps::Shade(unchanged, 0, 1, 0.0f);
    EXPECT_EQ(unchanged.Layers[0], s.Layers[0]);
    TextureOps::Shade(s, 0, 1, 1.0f);
    // x = 5: R - L = lum(60) - lum(40) = 20 (lum of grey g is (256 g) >> 8 = g).
    const float factor = 20.0f * 1.0f / 255.0f + 1.0f;
    // The factor is 1 + slope × strength / 255. Here 100 × (1 + 20/255) = 107.8, truncated to 107
    // in each colour byte, and alpha 0x80 is kept.
    const uint32_t c = uint32_t(int(100.0f * factor));
    EXPECT_EQ(s.Layers[0][5], 0x80000000u | c * 0x010101u);
}

TEST(TextureOpsTest, ColourOperations) {
    struct Case {
        std::string name;
        uint32_t before;
        void (*op)(LayeredTexture&);
        uint32_t after;
    };
    // Hsv turns hue by degrees and scales saturation: red +120° becomes green and −120° becomes
    // blue, grey has no hue to turn, and saturation 0 makes red white. Brightness adds the
    // truncated amount (10.9 gives 10) and clamps. Contrast scales the distance from 128: 0xA0
    // gives 0xC0 and 0x60 gives 0x40. Clear clamps its value to 0..255 and forces alpha opaque
    // unless it sets alpha itself or clears with 0.
    const Case cases[] = {
        {"hsv red->green", 0x80FF0000u, [](LayeredTexture& t) { TextureOps::Hsv(t, 0, 120.0f, 1.0f); }, 0x8000FF00u},
        {"hsv backwards", 0x80FF0000u, [](LayeredTexture& t) { TextureOps::Hsv(t, 0, -120.0f, 1.0f); }, 0x800000FFu},
        {"hsv grey", 0xFF808080u, [](LayeredTexture& t) { TextureOps::Hsv(t, 0, 77.0f, 1.0f); }, 0xFF808080u},
        {"hsv desaturate", 0xFFFF0000u, [](LayeredTexture& t) { TextureOps::Hsv(t, 0, 0.0f, 0.0f); }, 0xFFFFFFFFu},
        {"brightness trunc", 0x10F00A00u, [](LayeredTexture& t) { TextureOps::Brightness(t, 0, 10.9f); }, 0x10FA140Au},
        {"brightness huge", 0x10F00A00u, [](LayeredTexture& t) { TextureOps::Brightness(t, 0, 1e30f); }, 0x10FFFFFFu},
        {"brightness -huge", 0x10F00A00u, [](LayeredTexture& t) { TextureOps::Brightness(t, 0, -1e30f); }, 0x10000000u},
        {"contrast 0", 0x20FF0010u, [](LayeredTexture& t) { TextureOps::Contrast(t, 0, 0.0f); }, 0x20808080u},
        {"contrast 2", 0x20A06000u, [](LayeredTexture& t) { TextureOps::Contrast(t, 0, 2.0f); }, 0x20C04000u},
        {"invert", 0x20FF0010u, [](LayeredTexture& t) { TextureOps::Invert(t, 0); }, 0x2000FFEFu},
        {"clear 0 all", 0xFF123456u, [](LayeredTexture& t) { TextureOps::Clear(t, 0, 0, 0); }, 0x00000000u},
        {"clear 128", 0x00123456u, [](LayeredTexture& t) { TextureOps::Clear(t, 0, 128, 0); }, 0xFF808080u},
        {"clear 300", 0x00123456u, [](LayeredTexture& t) { TextureOps::Clear(t, 0, 300, 0); }, 0xFFFFFFFFu},
        {"clear -5", 0xFF123456u, [](LayeredTexture& t) { TextureOps::Clear(t, 0, -5, 0); }, 0x00000000u},
        {"clear alpha 0", 0xFF123456u, [](LayeredTexture& t) { TextureOps::Clear(t, 0, 0, 4); }, 0x00123456u},
        {"clear red 0", 0x00123456u, [](LayeredTexture& t) { TextureOps::Clear(t, 0, 0, 1); }, 0xFF003456u},
    };
    for (const Case& c : cases) {
        LayeredTexture t = Filled(16, 1, c.before);
        c.op(t);
        EXPECT_EQ(t.Layers[0][3], c.after) << c.name << " got " << std::hex << t.Layers[0][3];
    }
}

// ---- blurs ------------------------------------------------------------------------------

TEST(TextureOpsTest, BoxBlurOfSingleWhitePixel) {
    LayeredTexture t(16, 16, 1);
    t.Layers[0][size_t(t.WrapIndex(0, 0))] = 0xFFFFFFFFu;
    // A radius-0 box blur and a negative Gaussian radius must both leave the layer unchanged.
    LayeredTexture untouched = t;
    TextureOps::BoxBlur(untouched, 0, 0);
    TextureOps::GaussianBlur(untouched, 0, -2);
    EXPECT_EQ(untouched.Layers[0], t.Layers[0]);
    TextureOps::BoxBlur(t, 0, 1);
    for (int y = -2; y <= 2; ++y)
        for (int x = -2; x <= 2; ++x) {
            const bool inside = std::abs(x) <= 1 && std::abs(y) <= 1;
            // 255 spread over the 3×3 window truncates to 28 (0x1C) in every byte, alpha included.
            // Pixels outside the window stay 0.
            EXPECT_EQ(t.Layers[0][size_t(t.WrapIndex(x, y))], inside ? 0x1C1C1C1Cu : 0u) << x << "," << y;
        }
}

TEST(TextureOpsTest, BoxPassesMatchNaiveWindowForAnyRadius) {
    LayeredTexture t(16, 16, 1);
    VeskRandom r(42);
    for (uint32_t& p : t.Layers[0]) p = r.NextRaw();
    const PixelArray src = t.Layers[0];
    // The radii run from smaller than the 16-pixel line to several times its length, where the
    // window wraps more than once. 7, 8, 15 and 16 sit on half-line and full-line boundaries.
    for (int radius : {1, 3, 7, 8, 15, 16, 40, 100}) {
        PixelArray h(src.size()), v(src.size());
        TextureOps::BoxBlurH(src, h, 16, 16, radius);
        TextureOps::BoxBlurV(src, v, 16, 16, radius);
        EXPECT_EQ(h, NaiveBox(src, 16, 16, radius, true)) << radius;
        EXPECT_EQ(v, NaiveBox(src, 16, 16, radius, false)) << radius;
    }
    // Gaussian = three box passes.
    LayeredTexture g = t;
    TextureOps::GaussianBlur(g, 0, 2);
    PixelArray e = src;
    // Each Gaussian step is horizontal then vertical, three times over. The order matters because
    // every pass truncates.
    for (int pass = 0; pass < 3; ++pass) e = NaiveBox(NaiveBox(e, 16, 16, 2, true), 16, 16, 2, false);
    EXPECT_EQ(g.Layers[0], e);
    // A hostile radius finishes: the window wraps the line ~2^28 times, so every pixel of a
    // row is that row's average give or take the partial window.
    LayeredTexture huge = t;
    TextureOps::GaussianBlur(huge, 0, INT_MAX);
    SUCCEED();
}

TEST(TextureOpsTest, MotionAndDirectionalBlurSampleCounts) {
    // A single white pixel blurred along x: the motion blur spreads it over 5 pixels (1/5 each),
    // the directional blur over 3 (1/3 each, towards lower x).
    LayeredTexture m(16, 16, 1), d(16, 16, 1);
    m.Layers[0][size_t(m.WrapIndex(8, 8))] = 0xFFFFFFFFu;
    d.Layers[0] = m.Layers[0];
    TextureOps::MotionBlur(m, 0, 0.0f, 2);
    TextureOps::DirBlur(d, 0, 0.0f, 2);
    for (int x = 4; x <= 12; ++x) {
        // 255 / 5 = 51 = 0x33 and 255 / 3 = 85 = 0x55. The directional blur covers x 6..8, the
        // pixel and the two below it.
        EXPECT_EQ(m.Layers[0][size_t(m.WrapIndex(x, 8))], std::abs(x - 8) <= 2 ? 0x33333333u : 0u) << x;
        EXPECT_EQ(d.Layers[0][size_t(d.WrapIndex(x, 8))], (x >= 6 && x <= 8) ? 0x55555555u : 0u) << x;
    }
    LayeredTexture v(16, 16, 1);
    v.Layers[0][size_t(v.WrapIndex(8, 8))] = 0xFFFFFFFFu;
    TextureOps::MotionBlur(v, 0, 90.0f, 2); // vertical: the column gets it, the row does not
    EXPECT_EQ(v.Layers[0][size_t(v.WrapIndex(8, 10))], 0x33333333u);
    EXPECT_EQ(v.Layers[0][size_t(v.WrapIndex(10, 8))], 0u);
    LayeredTexture hostile(16, 16, 1);
    TextureOps::MotionBlur(hostile, 0, 33.0f, INT_MAX); // capped, finishes
    SUCCEED();
}

// ---- distortions ------------------------------------------------------------------------

TEST(TextureOpsTest, SineDistortWithoutAmplitudeAndTile) {
    LayeredTexture t(16, 16, 1);
    VeskRandom r(5);
    for (uint32_t& p : t.Layers[0]) p = r.NextRaw();
    const PixelArray src = t.Layers[0];
    // With these arguments the distortion moves nothing, so the layer must match its copy exactly.
    TextureOps::SineDistort(t, 0, 3.0f, 3.0f, 0.0f, 0.0f, 1.5f, 2.5f);
    EXPECT_EQ(t.Layers[0], src);

    struct Case {
        int rx, ry;
        uint32_t mulX, mulY; // expected effective repeat
    };
    // Repeat counts below 1 act as 1, and INT_MAX is used as is. Output (x, y) reads source (x ×
    // rx mod 16, y × ry mod 16), which the reference computes in 64 bits to avoid overflow.
    for (const Case& c : {Case{2, 2, 2, 2}, Case{0, 3, 1, 3}, Case{-7, 1, 1, 1}, Case{INT_MAX, 5, uint32_t(INT_MAX), 5}}) {
        LayeredTexture tile(16, 16, 1);
        tile.Layers[0] = src;
        TextureOps::Tile(tile, 0, c.rx, c.ry);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const uint64_t sx = (uint64_t(x) * c.mulX) % 16, sy = (uint64_t(y) * c.mulY) % 16;
                ASSERT_EQ(tile.Layers[0][size_t(y * 16 + x)], src[size_t(sy * 16 + sx)]) << c.rx << " " << c.ry;
            }
    }
}

// ---- convolutions -----------------------------------------------------------------------

TEST(TextureOpsTest, ConvolutionIdentityAndChannels) {
    LayeredTexture t(16, 16, 1);
    VeskRandom r(8);
    for (uint32_t& p : t.Layers[0]) p = r.NextRaw();
    const PixelArray src = t.Layers[0];
    auto identity = std::make_shared<const std::vector<float>>(std::vector<float>{0, 0, 0, 0, 1, 0, 0, 0, 0});
    TextureOps::Convolution(t, 0, identity, 0.0f, 0.0f, 0); // Div 0 counts as 1
    // An identity kernel must copy every colour byte, while channel 0 forces alpha to 0xFF.
    for (size_t i = 0; i < src.size(); ++i) EXPECT_EQ(t.Layers[0][i], src[i] | 0xFF000000u);

    LayeredTexture a(16, 16, 1), red(16, 16, 1);
    a.Layers[0] = red.Layers[0] = src;
    auto doubling = std::make_shared<const std::vector<float>>(std::vector<float>{0, 0, 0, 0, 2, 0, 0, 0, 0});
    // Channel 4 convolves only alpha and leaves the colours. Channel 1 convolves only red and
    // forces alpha opaque. Each result is 2 × byte + 1 clamped at 255, so 100 gives 201 and 200
    // gives 255.
    TextureOps::Convolution(a, 0, doubling, 1.0f, 1.0f, 4);
    TextureOps::Convolution(red, 0, doubling, 1.0f, 1.0f, 1);
    for (size_t i = 0; i < src.size(); ++i) {
        const uint32_t na = uint32_t(std::min(255, Ch(src[i], 24) * 2 + 1));
        const uint32_t nr = uint32_t(std::min(255, Ch(src[i], 16) * 2 + 1));
        EXPECT_EQ(a.Layers[0][i], (src[i] & 0x00FFFFFFu) | na << 24);
        EXPECT_EQ(red.Layers[0][i], (src[i] & 0x0000FFFFu) | nr << 16 | 0xFF000000u);
    }
    // No kernel or a short one: nothing happens.
    LayeredTexture n(16, 16, 1);
    n.Layers[0] = src;
    TextureOps::Convolution(n, 0, nullptr, 1.0f, 0.0f, 0);
    TextureOps::Convolution(n, 0, std::make_shared<const std::vector<float>>(8, 1.0f), 1.0f, 0.0f, 0);
    EXPECT_EQ(n.Layers[0], src);
}

TEST(TextureOpsTest, FixedKernelsOnFlatLayer) {
    struct Case {
        std::string name;
        void (*op)(LayeredTexture&, int);
        uint32_t expected; // on flat channel value 100
    };
    // On a flat layer every difference term is 0, so edge and sobel give black. Emboss and topleft
    // add 128, emboss on top of the value itself. Alpha starts at 0 and comes out opaque in every
    // row.
    const Case cases[] = {
        {"emboss", &TextureOps::Emboss, 0xFFE4E4E4u}, // 100 + 128
        {"topleft", &TextureOps::TopLeft, 0xFF808080u},
        {"edge", &TextureOps::Edge, 0xFF000000u},
        {"sobel", &TextureOps::Sobel, 0xFF000000u},
    };
    for (const Case& c : cases) {
        LayeredTexture t = Filled(16, 1, 0x00646464u);
        c.op(t, 0);
        for (uint32_t p : t.Layers[0]) ASSERT_EQ(p, c.expected) << c.name;
    }
    // Sobel of a vertical step: gx = 4 × 100 → clamped 255 at both sides of the step.
    LayeredTexture s(16, 16, 1);
    for (int y = 0; y < 16; ++y)
        for (int x = 8; x < 16; ++x) s.Layers[0][size_t(y * 16 + x)] = 0xFF646464u;
    TextureOps::Sobel(s, 0);
    EXPECT_EQ(s.Layers[0][size_t(3 * 16 + 7)], 0xFFFFFFFFu);
    // x = 4 is far from both steps (at 7/8 and the wrap at 15/0), so both gradients are 0.
    EXPECT_EQ(s.Layers[0][size_t(3 * 16 + 4)], 0xFF000000u);
}

// ---- drawing ----------------------------------------------------------------------------

TEST(TextureOpsTest, RectangleCornersInEitherOrderAndClamped) {
    struct Case {
        float x1, y1, x2, y2;
        int left, top, right, bottom;
    };
    // Corners are fractions of the edge, so 0.25 × 16 = 4 and 0.75 × 16 = 12. They may come in
    // either order, values outside [0, 1] clamp to 0 and 15, and both edges are inclusive, so
    // equal corners paint one pixel.
    const Case cases[] = {
        {0.25f, 0.25f, 0.75f, 0.75f, 4, 4, 12, 12},
        {0.75f, 0.75f, 0.25f, 0.25f, 4, 4, 12, 12},
        {0.5f, 0.5f, 2.0f, -1.0f, 8, 0, 15, 8},
        {0.5f, 0.5f, 0.5f, 0.5f, 8, 8, 8, 8},
    };
    for (const Case& c : cases) {
        LayeredTexture t(16, 16, 1);
        // Colour values are taken modulo 256 (257 gives 0x01, −1 gives 0xFF), as the expected
        // 0xFF0102FF shows.
        TextureOps::Rectangle(t, 0, c.x1, c.y1, c.x2, c.y2, 256 + 1, 2, -1, 0);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const bool in = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
                ASSERT_EQ(t.Layers[0][size_t(y * 16 + x)], in ? 0xFF0102FFu : 0u) << x << "," << y;
            }
    }
}

TEST(TextureOpsTest, BrushWrapsAndHardens) {
    // Hard disc of full opacity; at PosX 0 it wraps to the right edge.
    LayeredTexture t(32, 32, 1);
    // The centre is (0, 16) and the radius is 0.125 × 32 = 4. Only pixels strictly closer than 4
    // are painted, in opaque full red.
    TextureOps::Brush(t, 0, 0.0f, 0.5f, 0.125f, 1.0f, 1.0f, 255, 0, 0);
    const int cy = 16;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            int dx = std::abs(x - 0);
            // The horizontal distance wraps, so x = 31 is 1 from the centre rather than 31.
            if (dx > 16) dx = 32 - dx;
            const float d = std::sqrt(float(dx * dx + (y - cy) * (y - cy)));
            ASSERT_EQ(t.Layers[0][size_t(y * 32 + x)], d < 4.0f ? 0xFFFF0000u : 0u) << x << "," << y;
        }
    // Size 0 paints only the centre pixel (radius 1); a far-off position wraps like its remainder.
    LayeredTexture dot(32, 32, 1), far(32, 32, 1);
    TextureOps::Brush(dot, 0, 0.25f, 0.25f, 0.0f, 1.0f, 1.0f, 0, 255, 0);
    // PosY −3.75 wraps to 0.25 of the edge, which is row 8.
    TextureOps::Brush(far, 0, 1e9f + 0.25f, -3.75f, 0.0f, 1.0f, 1.0f, 0, 255, 0);
    int painted = 0;
    for (uint32_t p : dot.Layers[0]) painted += p != 0;
    EXPECT_EQ(painted, 1);
    EXPECT_EQ(dot.Layers[0][size_t(8 * 32 + 8)], 0xFF00FF00u);
    EXPECT_EQ(far.Layers[0][size_t(8 * 32 + 0)], 0xFF00FF00u); // 1e9 × 32 ≡ 0, −3.75 × 32 ≡ 8
    LayeredTexture extreme(32, 32, 1);
    // Huge and NaN inputs only have to return.
    TextureOps::Brush(extreme, 0, 3e38f, -3e38f, 1e30f, 0.5f, 1.0f, 1, 2, 3);
    TextureOps::Brush(extreme, 0, NAN, NAN, NAN, NAN, NAN, 1, 2, 3);
    SUCCEED();
}

namespace {
// Holds the arguments of the last FakeDrawer call; each test resets it with gDraw = {} before
// drawing.
struct DrawCall {
    int Calls = 0;
    float Size = 0, CenterX = 0, CenterY = 0;
    std::string Text, Font;
} gDraw;

// Has the drawer's signature and writes an opaque pixel at the centre with a 0x40-alpha pixel
// beside it, so the test sees how Text copies partly transparent output. The centre and the pixel
// to its right must lie inside the bitmap. The height argument is unused.
bool FakeDrawer(std::span<uint32_t> bitmap, int width, int, std::string_view text, std::string_view font, float size,
                float cx, float cy, uint32_t argb) {
    ++gDraw.Calls;
    gDraw.Size = size, gDraw.CenterX = cx, gDraw.CenterY = cy;
    gDraw.Text = std::string(text), gDraw.Font = std::string(font);
    bitmap[size_t(int(cy) * width + int(cx))] = argb;                   // a solid pixel
    bitmap[size_t(int(cy) * width + int(cx) + 1)] = (argb & 0x00FFFFFFu) | 0x40000000u; // an AA edge
    return true;
}
} // namespace

TEST(TextureOpsTest, TextGoesThroughTheDrawerSeam) {
    // The drawer is process-wide, so the one set before the test is saved here and put back at the
    // end.
    const auto previous = TextureOps::GetTextDrawer();
    TextureOps::SetTextDrawer(nullptr);
    LayeredTexture none(32, 32, 1);
    // With no drawer set, Text writes nothing.
    TextureOps::Text(none, 0, std::string("Hi"), std::string("Arial"), 0.3f, 0.5f, 0.5f, 255, 0, 0, 0);
    EXPECT_EQ(none.Layers[0], PixelArray(32 * 32, 0u));

    TextureOps::SetTextDrawer(&FakeDrawer);
    gDraw = {};
    LayeredTexture t(32, 32, 1);
    // A nullopt font reaches the drawer as an empty name. Position 0.25, 0.5 on 32 pixels gives
    // the centre (8, 16).
    TextureOps::Text(t, 0, std::string("Hi"), std::nullopt, 0.0f, 0.25f, 0.5f, 10, 20, 30, 0);
    EXPECT_EQ(gDraw.Calls, 1);
    EXPECT_EQ(gDraw.Size, 4.0f);       // FontSize 0 still draws at 4 px
    EXPECT_EQ(gDraw.CenterX, 8.0f);
    EXPECT_EQ(gDraw.CenterY, 16.0f);
    EXPECT_EQ(gDraw.Font, "");
    // Colour 10, 20, 30 gives 0x0A141E, and both the solid pixel and the 0x40-alpha pixel land
    // opaque.
    EXPECT_EQ(t.Layers[0][size_t(16 * 32 + 8)], 0xFF0A141Eu);
    EXPECT_EQ(t.Layers[0][size_t(16 * 32 + 9)], 0xFF0A141Eu); // AA edge written opaque

    struct Case {
        float fontSize;
        int colorR;
        std::optional<std::string> text;
        int calls;
        float size;
    };
    const Case cases[] = {
        {1e30f, 255, std::string("x"), 1, 64.0f}, // clamped to twice the height
        {NAN, 255, std::string("x"), 1, 4.0f},
        {0.5f, 256, std::string("x"), 0, 0.0f},   // out-of-byte colour: nothing
        {0.5f, 255, std::string(""), 0, 0.0f},
        {0.5f, 255, std::nullopt, 0, 0.0f},
    };
    // A huge size clamps to 64, twice the 32-pixel height, and a NaN size falls back to 4 px. When
    // no call is made, the layer must stay all zero.
    for (const Case& c : cases) {
        gDraw = {};
        LayeredTexture u(32, 32, 1);
        TextureOps::Text(u, 0, c.text, std::string("Arial"), c.fontSize, 0.5f, 0.5f, c.colorR, 0, 0, 0);
        EXPECT_EQ(gDraw.Calls, c.calls) << c.fontSize;
        if (c.calls) EXPECT_EQ(gDraw.Size, c.size);
        else EXPECT_EQ(u.Layers[0], PixelArray(32 * 32, 0u));
    }
    // Puts back whatever drawer was set before this test.
    TextureOps::SetTextDrawer(previous);
}

} // namespace TextureOpsTestFile
