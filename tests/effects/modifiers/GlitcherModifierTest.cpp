/*
 * Checks each GlitcherModifier mode against pixels recomputed in the test from the modifier's own
 * public helpers (Hash2, Hash3, BlockEdge). Every case goes through Glitch, which wraps a fresh
 * modifier in a context built from the params, time and optional history frame. The expected
 * values come from the step index n. Per the worked comments, n is floor of time × Frequency. Mode
 * 0 blinks, 1 tears bands, 2 alters blocks, 3 splits chroma, 4 takes colours from history, 5
 * crushes bits, and every other mode copies the source.
 */
#include "effects/modifiers/GlitcherModifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/ModifierTestSupport.h"

namespace GlitcherModifierTestFile {

using namespace ModifierTestSupport;
using Orvanti::Core::Effects::Params::GlitcherParams;
using Orvanti::Effects::Modifiers::GlitcherModifier;

namespace {

// A new modifier per call, so no state carries from one case to the next; previous becomes the
// context's history frame, and the flash argument is fixed at 0.
FrameBuffer Glitch(const GlitcherParams& p, const FrameBuffer& src, float time = 0.0f,
                   const FrameBuffer* previous = nullptr) {
    GlitcherModifier modifier;
    return ApplyTo(modifier, ContextWith(p, time, 0.0f, previous), src);
}

// Uses floor rather than truncation, so a negative input still lands in [0, 1): -0.25 gives 0.75.
double Fract(double v) { return v - std::floor(v); }

} // namespace

TEST(GlitcherModifierTest, HashesAreTheFractionOfAScaledSine) {
    // sin(0) is 0, so the hash of the origin is exactly 0 with no rounding to tolerate.
    EXPECT_EQ(GlitcherModifier::Hash2(0, 0), 0.0f);
    // The angle is formed in float on purpose; sine and scaling in double. The float sine
    // and product may differ by an ulp, a few thousandths after the × 43758 scale.
    const float args[][3] = {{1, 0, 0}, {3, 7, 0}, {-2, 5, 9}, {0.37f, 12, 4}};
    for (const auto& a : args) {
        // The weighted sum is built in float with the same products and order as the modifier, so
        // only the sine and scaling can differ.
        const float angle2 = 127.1f * a[0] + 311.7f * a[1];
        const float angle3 = 127.1f * a[0] + 311.7f * a[1] + 74.7f * a[2];
        const double two = Fract(std::sin(double(angle2)) * 43758.547);
        const double three = Fract(std::sin(double(angle3)) * 43758.547);
        const float h2 = GlitcherModifier::Hash2(a[0], a[1]);
        const float h3 = GlitcherModifier::Hash3(a[0], a[1], a[2]);
        EXPECT_NEAR(h2, two, 0.02);
        EXPECT_NEAR(h3, three, 0.02);
        // Only Hash2's range is checked here; it must stay within [0, 1] for the kinds and offsets
        // derived from it below.
        EXPECT_GE(h2, 0.0f);
        EXPECT_LE(h2, 1.0f);
    }
}

TEST(GlitcherModifierTest, BlinkIsDarkForTheStrengthShareOfEachPeriod) {
    const FrameBuffer src = RandomFrame(5, 4, 1);
    // The default-constructed frame is the dark reference that blinking output must equal exactly.
    const FrameBuffer black(5, 4);
    struct Case {
        float Strength, Frequency, Time;
        bool Dark;
    };
    const Case cases[] = {
        {0.5f, 4.0f, 0.1f, true},    // phase 0.4
        {0.5f, 4.0f, 0.2f, false},   // phase 0.8
        {1.0f, 4.0f, 0.2f, true},    // always
        {0.0f, 4.0f, 0.0f, false},   // never
        {-1.0f, 4.0f, 0.0f, false},
        {0.01f, 0.0f, 9.0f, true},   // frequency 0: phase 0 for ever
    };
    for (const Case& c : cases) {
        // Unnamed fields keep the GlitcherParams defaults, so Seed and BlockSize do not vary
        // between cases.
        const FrameBuffer out = Glitch({.Mode = 0, .Strength = c.Strength, .Frequency = c.Frequency}, src, c.Time);
        EXPECT_EQ(out.Pixels, c.Dark ? black.Pixels : src.Pixels) << c.Strength << " " << c.Time;
    }
}

TEST(GlitcherModifierTest, TearShiftsWholeBandsByTheHashedOffset) {
    // 720 rows: s = 3.6, bands of trunc(10.8) = 10 rows; Strength 4 shifts every band by
    // trunc((Hash2(1.37 k, n + 17) − 0.5) × 2 × 4 × 48 × 3.6) pixels.
    const int w = 700, h = 720;
    const FrameBuffer src = RandomFrame(w, h, 3);
    const GlitcherParams p{.Mode = 1, .Strength = 4.0f, .Frequency = 4.0f};
    const float t = 1.3f;
    const int n = 5;  // floor(1.3 × 4)
    const FrameBuffer out = Glitch(p, src, t);
    int shiftedBands = 0;
    for (int k = 0; k < 72; ++k) {
        // Recomputed in float in the modifier's operation order; int() truncates toward zero, so a
        // hash within 1/(2·4·48·3.6·2) of 0.5 gives d = 0 and leaves that band in place.
        const int d = int((GlitcherModifier::Hash2(1.37f * float(k), float(n + 17)) - 0.5f) * 2.0f * (4.0f * 48.0f * 3.6f));
        shiftedBands += d != 0;
        for (int y = k * 10; y < k * 10 + 10; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(out.Pixels[y * w + x], src.Pixels[y * w + std::clamp(x - d, 0, w - 1)]) << k << " " << x;
    }
    // More than 60 of the 72 bands moving shows the hash is spread, not stuck near 0.5.
    EXPECT_GT(shiftedBands, 60);
    // Strength 0 never tears; frequency 0 freezes the pattern at step floor(Seed).
    EXPECT_EQ(Glitch({.Mode = 1, .Strength = 0.0f}, src, t).Pixels, src.Pixels);
    const GlitcherParams frozen{.Mode = 1, .Strength = 1.0f, .Frequency = 0.0f, .Seed = 2.5f};
    EXPECT_EQ(Glitch(frozen, src, 0.0f).Pixels, Glitch(frozen, src, 100.0f).Pixels);
}

TEST(GlitcherModifierTest, CompressionBlocksFollowTheirHashedKind) {
    // 150 rows: s = 1, BlockSize 12 → edge 12; the last block row and column are cut.
    const int w = 50, h = 150, b = 12;
    const FrameBuffer src = RandomFrame(w, h, 8);
    const float t = 0.6f;
    const int n = 2;  // floor(0.6 × 4)
    // BlockEdge truncates BlockSize × s: 12 × 3.6 = 43.2 gives 43, while BlockSize 0.1 still
    // yields an edge of 2.
    EXPECT_EQ(GlitcherModifier::BlockEdge({}, 1.0f), 12);
    EXPECT_EQ(GlitcherModifier::BlockEdge({}, 3.6f), 43);
    EXPECT_EQ(GlitcherModifier::BlockEdge({.BlockSize = 0.1f}, 1.0f), 2);

    EXPECT_EQ(Glitch({.Mode = 2, .Strength = 0.0f}, src, t).Pixels, src.Pixels);
    const FrameBuffer out = Glitch({.Mode = 2, .Strength = 1.0f}, src, t);
    int kinds[3] = {0, 0, 0};
    // The loop condition admits partial blocks: 150 = 12 × 12 + 6 and 50 = 4 × 12 + 2, so the last
    // block row is 6 tall and the last column 2 wide.
    for (int j = 0; j * b < h; ++j)
        for (int i = 0; i * b < w; ++i) {
            const int x0 = i * b, y0 = j * b, bw = std::min(b, w - x0), bh = std::min(b, h - y0);
            const float fi = float(i), fj = float(j);
            // The % 3 keeps a hash of exactly 1.0 from giving kind 3.
            const int kind = int(GlitcherModifier::Hash3(fi + 1, fj + 1, float(13 * n + 7)) * 3.0f) % 3;
            ++kinds[kind];
            // Kind 1 copies from one block up or down by hash; off the top it falls back to below,
            // and if that then runs past the bottom it stays on its own rows. The order matters,
            // e.g. for a single block row.
            int r = GlitcherModifier::Hash3(fi, fj + 2, float(7 * n)) > 0.5f ? y0 - b : y0 + b;
            if (r < 0) r = y0 + b;
            if (r + bh > h) r = y0;
            // ox and oy lie in [0, bw) and [0, bh); kind 2 rotates the block's contents by them,
            // wrapping inside the clipped block.
            const int ox = int(GlitcherModifier::Hash3(fi, fj, float(n + 3)) * float(bw)) % bw;
            const int oy = int(GlitcherModifier::Hash3(fi + 5, fj, float(n + 11)) * float(bh)) % bh;
            for (int k = 0; k < bh; ++k)
                for (int l = 0; l < bw; ++l) {
                    const uint32_t here = src.Pixels[(y0 + k) * w + x0 + l];
                    uint32_t want;
                    // Kind 0 swaps bytes 0 and 2 and keeps alpha and green.
                    if (kind == 0) want = (here & 0xFF00FF00u) | (here >> 16 & 0xFFu) | (here & 0xFFu) << 16;
                    else if (kind == 1) want = src.Pixels[(r + k) * w + x0 + l];
                    else want = src.Pixels[(y0 + (k + oy) % bh) * w + x0 + (l + ox) % bw];
                    ASSERT_EQ(out.Pixels[(y0 + k) * w + x0 + l], want) << i << "," << j << " kind " << kind;
                }
        }
    // The product is non-zero only if all three kinds occur in this frame.
    EXPECT_GT(kinds[0] * kinds[1] * kinds[2], 0);
}

TEST(GlitcherModifierTest, ChromaSplitMovesRedAndBlueApart) {
    const FrameBuffer src = RandomFrame(9, 3, 5);
    // sin(π/2) = 1: d = trunc(1 × 1 × 2 × 1) = 2 pixels (3 rows: s = 1).
    const FrameBuffer out = Glitch({.Mode = 3, .Strength = 1.0f, .ChromaShift = 2.0f, .Seed = 1.5707964f}, src);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 9; ++x) {
            const uint32_t got = out.Pixels[y * 9 + x], here = src.Pixels[y * 9 + x];
            // Alpha and green pass through; red is read 2 pixels left and blue 2 pixels right,
            // clamped at the row ends.
            EXPECT_EQ(got & 0xFF00FF00u, here & 0xFF00FF00u);
            EXPECT_EQ(R(got), R(src.Pixels[y * 9 + std::max(x - 2, 0)]));
            EXPECT_EQ(B(got), B(src.Pixels[y * 9 + std::min(x + 2, 8)]));
        }
    EXPECT_EQ(Glitch({.Mode = 3, .Strength = 0.0f}, src, 0.3f).Pixels, src.Pixels);
}

TEST(GlitcherModifierTest, DataMoshTakesHistoryColoursUnderSourceAlpha) {
    FrameBuffer src = RandomFrame(20, 14, 6);
    // Clears the alpha byte, so this pixel must come out as 0 whatever the history holds.
    src.Pixels[3] &= 0x00FFFFFFu;  // one transparent pixel
    const FrameBuffer history = RandomFrame(20, 14, 7);
    auto expectColoursFrom = [&](const FrameBuffer& out, const FrameBuffer& colours) {
        for (size_t i = 0; i < src.Pixels.size(); ++i) {
            const uint32_t a = src.Pixels[i] & 0xFF000000u;
            // Alpha always comes from the source; a fully transparent source pixel gives 0 even in
            // its colour bits.
            EXPECT_EQ(out.Pixels[i], a == 0 ? 0u : a | (colours.Pixels[i] & 0x00FFFFFFu)) << i;
        }
    };
    expectColoursFrom(Glitch({.Mode = 4, .Strength = 1.0f}, src, 0.5f, &history), history);
    expectColoursFrom(Glitch({.Mode = 4, .Strength = 0.0f}, src, 0.5f, &history), src);
    // First frame: no history, or one of another size.
    expectColoursFrom(Glitch({.Mode = 4, .Strength = 1.0f}, src, 0.5f, nullptr), src);
    const FrameBuffer transposed = RandomFrame(14, 20, 7);
    // 14 × 20 holds as many pixels as 20 × 14 but is rejected as history, so the check is on width
    // and height, not count.
    expectColoursFrom(Glitch({.Mode = 4, .Strength = 1.0f}, src, 0.5f, &transposed), src);
}

TEST(GlitcherModifierTest, BitCrushKeepsRoundedBitDepth) {
    // Every pixel is the same, so checking pixel 11 (the last of 4 × 3) stands for the frame.
    const FrameBuffer src = FilledFrame(4, 3, Argb(0x7F, 200, 100, 255));
    struct Case {
        float Bits, Strength;
        uint32_t Expected;
    };
    const Case cases[] = {
        {8.0f, 1.0f, Argb(0x7F, 200, 100, 255)},
        {0.4f, 1.0f, Argb(0x7F, 128, 0, 128)},    // 1 bit, mask 128
        {2.5f, 1.0f, Argb(0x7F, 192, 64, 192)},   // ties to even: 2 bits, mask 192
        {3.5f, 1.0f, Argb(0x7F, 192, 96, 240)},   // 4 bits, mask 240
        {0.4f, 0.5f, Argb(0x7F, 164, 50, 191)},   // 200 + (128 − 200)/2; 255 − 127/2 = 191.5
        {-9.0f, 7.0f, Argb(0x7F, 128, 0, 128)},   // clamped to 1 bit and mix 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(Glitch({.Mode = 5, .Strength = c.Strength, .BitDepth = c.Bits}, src).Pixels[11], c.Expected)
            << c.Bits;
}

TEST(GlitcherModifierTest, UnknownModesCopy) {
    const FrameBuffer src = RandomFrame(7, 7, 2);
    // Negative, just past the last mode, and far out: each leaves the frame unchanged even at full
    // strength.
    for (int mode : {-1, 6, 1000}) EXPECT_EQ(Glitch({.Mode = mode, .Strength = 1.0f}, src, 2.0f).Pixels, src.Pixels);
}

} // namespace GlitcherModifierTestFile
