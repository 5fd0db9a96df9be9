/*
 * Tests the image layer effect. A loader decodes the image, and it runs again only when the key
 * changes. The effect scales the image into a raster by mode and scale, then places, fits or tiles
 * that raster on the layer, blending Over a cleared ground with opacity as a weight out of 256. A
 * layered frame starts from transparent black and an unlayered one from opaque black. Expected
 * pixels are recomputed with reference forms of the blend, the tile hash and saturating
 * truncation, and BitmapLayout's rectangles are checked directly. HeapProbe shows that oversized
 * images are refused before pixel memory is taken and that steady frames allocate nothing.
 */
#include "effects/sources/bitmap/BitmapSourceEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/SourceEffectTestContext.h"
#include "effects/sources/bitmap/BitmapLayout.h"
#include "support/HeapProbe.h"
#include "support/PngHeader.h"
#include "support/TempDir.h"
#include "support/TestNumbers.h"

namespace BitmapSourceEffectTestFile {

using namespace Orvanti::Effects::Sources;
using Orvanti::Core::Effects::Params::BitmapAnchor;
using Orvanti::Core::Effects::Params::BitmapParams;
using Orvanti::Core::Effects::Params::BitmapScaleMode;
using Orvanti::Core::Effects::Params::MakeParams;
using Orvanti::Rendering::FrameBuffer;
using Orvanti::Tests::SourceContext;
using Orvanti::Tests::UnsetFrameParams;

namespace {

using TestNumbers::kNaN;
using TestNumbers::kInf;

// Wraps the params in a context with clip-local time fixed at 0, so only frame time and layering
// vary between calls.
void Render(BitmapSourceEffect& fx, const BitmapParams& p, FrameBuffer& fb, bool layered, float time = 0.0f) {
    fx.Render(SourceContext({.Time = time, .Params = MakeParams(p), .Layered = layered, .ClipLocal = 0.0f},
                            UnsetFrameParams::None),
              fb);
}

// An opaque w x h image whose pixels all differ and have no zero channel; counts its loads.
struct SyntheticImage {
    // Loads is shared, so every copy of the loader counts into the same decode total.
    int W, H;
    std::shared_ptr<int> Loads = std::make_shared<int>(0);
    // The lambda copies the size and the shared counter, so it keeps counting after the
    // SyntheticImage itself is gone.
    ImageLoader Loader() const {
        return [w = W, h = H, loads = Loads](const std::string&) -> std::optional<DecodedImage> {
            ++*loads;
            DecodedImage image;
            image.Width = w;
            image.Height = h;
            // Red, green and blue step by 1, 7 and 13 per pixel modulo 200, from bases 40, 30 and
            // 20. No channel is ever zero, and alpha is always 255.
            for (int i = 0; i < w * h; ++i)
                image.Pixels.push_back(0xFF000000u | static_cast<uint32_t>(40 + i % 200) << 16 |
                                       static_cast<uint32_t>(30 + (i * 7) % 200) << 8 | static_cast<uint32_t>(20 + (i * 13) % 200));
            return image;
        };
    }
};

// The blend as stated: weights out of 256, alpha summed and capped.
uint32_t OverRef(uint32_t d, uint32_t s, int o) {
    // k is the source alpha weighted by opacity o out of 256; e.g. alpha 0x80 at o 128 gives k =
    // 64.
    const int k = (o * static_cast<int>(s >> 24)) / 256;
    // A zero weight, which includes negative opacities, returns the destination unchanged.
    if (k <= 0) return d;
    // Alpha adds k to the destination's alpha and caps at 255, so 192 + 128 gives 255.
    uint32_t out = std::min<uint32_t>(255, (d >> 24) + k) << 24;
    for (int shift : {16, 8, 0}) {
        const int sc = (s >> shift) & 255, dc = (d >> shift) & 255;
        // Opaque white over black at o 256 has k = 255, so each channel is (255*255 + 0*1)/256 =
        // 254 = 0xFE, truncated.
        out |= static_cast<uint32_t>((sc * k + dc * (256 - k)) / 256) << shift;
    }
    return out;
}

// The test expects the effect's tile shifts to match this hash of a time step and an axis number
// (1 or 2).
float Hash01Ref(int32_t a, int32_t b) {
    uint32_t h = static_cast<uint32_t>(a) * 73856093u ^ static_cast<uint32_t>(b) * 19349663u;
    h ^= h >> 13;
    h *= 0x85EBCA6Bu;
    h ^= h >> 16;
    // The low 24 bits over 2^24 give a value in [0, 1) that float holds exactly.
    return static_cast<float>(h & 0xFFFFFFu) / 16777216.0f;
}

// Truncates toward zero, maps NaN to 0 and clamps to the int range. It predicts step counts and
// shifts for extreme times and jitters.
int TruncSat(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(v);
}

struct Box {
    // Starts inverted so that the first differing pixel sets all four edges through min and max.
    int X0 = 1 << 30, Y0 = 1 << 30, X1 = -1, Y1 = -1; // inclusive; X1 < 0 when empty
    bool operator==(const Box&) const = default;
};
// Returns the smallest box holding every pixel that differs from ground. A buffer that is all
// ground keeps the empty, inverted box.
Box CoveredBox(const FrameBuffer& fb, uint32_t ground) {
    Box b;
    for (int y = 0; y < fb.Height; ++y)
        for (int x = 0; x < fb.Width; ++x)
            if (fb.Pixels[static_cast<size_t>(y) * fb.Width + x] != ground) {
                b.X0 = std::min(b.X0, x); b.Y0 = std::min(b.Y0, y);
                b.X1 = std::max(b.X1, x); b.Y1 = std::max(b.Y1, y);
            }
    return b;
}

// Used to show that a layer was only cleared.
bool AllEqual(const FrameBuffer& fb, uint32_t value) {
    return std::all_of(fb.Pixels.begin(), fb.Pixels.end(), [&](uint32_t p) { return p == value; });
}

} // namespace

// Missing, blank or unreadable paths, and opacities that yield no weight, must leave only the
// cleared ground. This holds in each mode, layered or not.
TEST(BitmapSourceEffect, WithNothingToShowTheLayerIsOnlyCleared) {
    struct Case { const char* Path; float Opacity; };
    // Opacity 0.001 scaled by 256 truncates to zero weight, the same as 0, negative and NaN.
    const Case cases[] = {
        {"", 1.0f}, {"  \t ", 1.0f}, {"images/no-such-image.png", 1.0f},
        // The real grain image, but too faint to blend.
        {"images/grain.png", 0.001f}, {"images/grain.png", 0.0f}, {"images/grain.png", -3.0f}, {"images/grain.png", kNaN},
    };
    for (const Case& c : cases) {
        for (BitmapScaleMode mode : {BitmapScaleMode::Fit, BitmapScaleMode::Native, BitmapScaleMode::Tile}) {
            for (bool layered : {true, false}) {
                BitmapSourceEffect fx;
                FrameBuffer fb(64, 48);
                // The buffer is prefilled with a value that is never the ground, so any pixel the
                // effect leaves unwritten shows up.
                std::fill(fb.Pixels.begin(), fb.Pixels.end(), 0x12345678u);
                Render(fx, {.FilePath = c.Path, .ScaleMode = mode, .Opacity = c.Opacity}, fb, layered);
                EXPECT_TRUE(AllEqual(fb, layered ? 0x00000000u : 0xFF000000u))
                    << "'" << c.Path << "' opacity " << c.Opacity << " mode " << static_cast<int>(mode);
            }
        }
    }
    // No record at all: the defaults, an empty path.
    BitmapSourceEffect fx;
    FrameBuffer fb(8, 8);
    // A null params pointer falls back to the record defaults, whose empty path shows nothing.
    fx.Render(
        SourceContext({.Time = 0.0f, .Params = nullptr, .Layered = true, .ClipLocal = 0.0f}, UnsetFrameParams::None),
        fb);
    EXPECT_TRUE(AllEqual(fb, 0u));
}

// The effect's Over and the reference OverRef are held to the same table, so the reference used by
// later tests is itself checked.
TEST(BitmapSourceEffect, OverWeighsOutOf256AndSumsAlpha) {
    struct Case { uint32_t D, S; int O; uint32_t Expected; };
    // Row four traced: k = 256*255/256 = 255. Red is (0x20*255 + 0x10*1)/256 = 31 = 0x1F, and
    // alpha is 0x80 + 255, capped at 0xFF.
    const Case cases[] = {
        {0xFF000000u, 0xFFFFFFFFu, 256, 0xFFFEFEFEu}, // opaque white keeps 1/256 of the black below
        {0x00000000u, 0xFFFFFFFFu, 256, 0xFFFEFEFEu},
        {0x00000000u, 0x80C86432u, 128, 0x4032190Cu}, // k = 64: alpha k, channels s x 64 / 256
        {0x80102030u, 0xFF204060u, 256, 0xFF1F3F5Fu},
        {0x80102030u, 0x01FFFFFFu, 255, 0x80102030u}, // k = 0: unchanged
        {0xC0000000u, 0x80FFFFFFu, 256, 0xFF7F7F7Fu}, // alpha 192 + 128 capped
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BitmapSourceEffect::Over(c.D, c.S, c.O), c.Expected) << std::hex << c.D << " " << c.S << " " << c.O;
        EXPECT_EQ(OverRef(c.D, c.S, c.O), c.Expected);
    }
}

// Each anchor puts the 36x36 raster at a corner, an edge midpoint or the centre, halving the space
// left over with integer division: (1280 - 36)/2 = 622. An unknown anchor value acts as Center.
TEST(BitmapSourceEffect, NativeImageSitsAtItsAnchorAndMovesByTheOffsets) {
    // 720 rows: the 10 x 10 image is shown 3.6 times as large, 36 x 36.
    constexpr int W = 1280, H = 720, S = 36;
    SyntheticImage image{10, 10};
    BitmapSourceEffect fx(image.Loader());
    FrameBuffer fb(W, H);
    struct Case { BitmapAnchor Anchor; float OffsetX, OffsetY; int X, Y; };
    // Offsets are fractions of the layer size added to the anchored position: from TopLeft, 0.25 x
    // 1280 = 320 and 0.5 x 720 = 360.
    const Case cases[] = {
        {BitmapAnchor::TopLeft, 0, 0, 0, 0},             {BitmapAnchor::Top, 0, 0, (W - S) / 2, 0},
        {BitmapAnchor::TopRight, 0, 0, W - S, 0},        {BitmapAnchor::Left, 0, 0, 0, (H - S) / 2},
        {BitmapAnchor::Center, 0, 0, (W - S) / 2, (H - S) / 2},
        {BitmapAnchor::Right, 0, 0, W - S, (H - S) / 2}, {BitmapAnchor::BottomLeft, 0, 0, 0, H - S},
        {BitmapAnchor::Bottom, 0, 0, (W - S) / 2, H - S}, {BitmapAnchor::BottomRight, 0, 0, W - S, H - S},
        {static_cast<BitmapAnchor>(42), 0, 0, (W - S) / 2, (H - S) / 2},
        // 4 % of 1280 is 51.2 and of 720 is 28.8, both truncated toward zero.
        {BitmapAnchor::BottomRight, -0.04f, -0.04f, W - S - 51, H - S - 28},
        {BitmapAnchor::TopLeft, 0.25f, 0.5f, 320, 360},
    };
    for (const Case& c : cases) {
        Render(fx, {.FilePath = "x.png", .ScaleMode = BitmapScaleMode::Native, .Anchor = c.Anchor,
                    .OffsetX = c.OffsetX, .OffsetY = c.OffsetY}, fb, true);
        ASSERT_EQ(fx.RasterWidth(), S);
        ASSERT_EQ(fx.RasterHeight(), S);
        const Box expected{c.X, c.Y, c.X + S - 1, c.Y + S - 1};
        EXPECT_EQ(CoveredBox(fb, 0u), expected) << "anchor " << static_cast<int>(c.Anchor) << " offsets " << c.OffsetX;
    }
    // One decode serves all twelve renders, because only the placement changed.
    EXPECT_EQ(*image.Loads, 1);
}

// Every pixel is compared with the reference blend of the raster at the position
// BitmapLayout::Placement reports. Clipping at each edge must therefore be exact, also for huge,
// NaN and infinite offsets.
TEST(BitmapSourceEffect, PlacedImageIsClippedPixelExactAtTheLayerEdges) {
    constexpr int W = 200, H = 100; // 100 rows: the image shows at half its size
    SyntheticImage image{30, 20};
    BitmapSourceEffect fx(image.Loader());
    FrameBuffer fb(W, H);
    struct Case { BitmapAnchor Anchor; float OffsetX, OffsetY, Opacity; bool Layered; };
    const Case cases[] = {
        {BitmapAnchor::TopLeft, 0.96f, 0.0f, 1.0f, true},      // only 8 columns left inside
        {BitmapAnchor::BottomRight, 0.0f, 0.05f, 0.5f, false}, // pushed down past the bottom edge
        {BitmapAnchor::TopLeft, -0.05f, -0.05f, 0.7f, true},   // cut on the left and the top
        {BitmapAnchor::Center, 1.0f, 0.0f, 1.0f, true},        // entirely outside
        {BitmapAnchor::Center, 0.0f, -2.0f, 1.0f, false},
        {BitmapAnchor::Center, 3e9f, -3e9f, 1.0f, true},       // offsets far past any int
        {BitmapAnchor::BottomRight, kNaN, kInf, 1.0f, true},
    };
    for (const Case& c : cases) {
        const BitmapParams p{.FilePath = "x.png", .ScaleMode = BitmapScaleMode::Native, .Anchor = c.Anchor,
                             .OffsetX = c.OffsetX, .OffsetY = c.OffsetY, .Opacity = c.Opacity};
        Render(fx, p, fb, c.Layered);
        const int iw = fx.RasterWidth(), ih = fx.RasterHeight();
        ASSERT_EQ(iw, 15);
        ASSERT_EQ(ih, 10);
        // Placement returns 64-bit coordinates, so positions from offsets like 3e9 x 200 are
        // compared without being narrowed to int.
        const int64_t x = BitmapLayout::Placement(p, W, H, iw, ih).X, y = BitmapLayout::Placement(p, W, H, iw, ih).Y;
        const uint32_t ground = c.Layered ? 0u : 0xFF000000u;
        // Opacity becomes the weight out of 256 by truncation; 0.7 gives 179.
        const int o = static_cast<int>(c.Opacity * 256.0f);
        for (int row = 0; row < H; ++row)
            for (int col = 0; col < W; ++col) {
                // The inside test runs in 64 bits, so a far-off x cannot wrap around into the
                // layer.
                const bool inside = col >= x && col < x + iw && row >= y && row < y + ih;
                const uint32_t expected =
                    inside ? OverRef(ground, fx.Raster()[static_cast<size_t>((row - y) * iw + (col - x))], o) : ground;
                ASSERT_EQ(fb.Pixels[static_cast<size_t>(row) * W + col], expected)
                    << col << "," << row << " offsets " << c.OffsetX << "," << c.OffsetY;
            }
    }
}

// Checks DestRect field by field. Fit keeps the whole image inside the layer, Fill covers the
// layer, and Stretch drops the aspect ratio. The scale factor then shrinks the rectangle about its
// centre.
TEST(BitmapSourceEffect, FitFillAndStretchRectangles) {
    using M = BitmapScaleMode;
    struct Case { int Iw, Ih, W, H; M Mode; float S; BitmapRect Expected; };
    // Fit of 200x100 into 400x400 gives 400x200; scale 0.5 halves that to 200x100 at (100, 150).
    // Mode 9 acts as Fit, a huge scale caps at kMaxDrawSide, and NaN gives 1x1.
    const Case cases[] = {
        {200, 100, 400, 400, M::Fit, 1.0f, {0, 100, 400, 200}},      // whole image, bands above and below
        {200, 100, 400, 400, M::Fill, 1.0f, {-200, 0, 800, 400}},    // covers, cut left and right
        {200, 100, 400, 400, M::Stretch, 0.5f, {100, 100, 200, 200}},
        {200, 100, 400, 400, M::Fit, 0.5f, {100, 150, 200, 100}},
        {200, 100, 400, 400, M::Fit, 0.0001f, {199, 199, 1, 1}},     // never below one pixel
        {100, 300, 400, 300, M::Fit, 1.0f, {150, 0, 100, 300}},      // bands beside
        {100, 300, 400, 300, M::Fill, 1.0f, {0, -450, 400, 1200}},
        {200, 100, 400, 400, static_cast<M>(9), 1.0f, {0, 100, 400, 200}},
        {200, 100, 400, 400, M::Fill, 1e30f,
         {(400 - BitmapLayout::kMaxDrawSide) / 2, (400 - BitmapLayout::kMaxDrawSide) / 2, BitmapLayout::kMaxDrawSide,
          BitmapLayout::kMaxDrawSide}},
        {200, 100, 400, 400, M::Stretch, kNaN, {199, 199, 1, 1}},
    };
    for (const Case& c : cases) {
        const BitmapRect r = BitmapLayout::DestRect(c.Iw, c.Ih, c.W, c.H, c.Mode, c.S);
        EXPECT_EQ(r.X, c.Expected.X) << static_cast<int>(c.Mode) << " s " << c.S;
        EXPECT_EQ(r.Y, c.Expected.Y) << static_cast<int>(c.Mode) << " s " << c.S;
        EXPECT_EQ(r.Width, c.Expected.Width) << static_cast<int>(c.Mode) << " s " << c.S;
        EXPECT_EQ(r.Height, c.Expected.Height) << static_cast<int>(c.Mode) << " s " << c.S;
    }

    // Rendered: the fitted image leaves the cleared bands; the filled one covers the layer.
    SyntheticImage image{200, 100};
    BitmapSourceEffect fx(image.Loader());
    FrameBuffer fb(400, 400);
    Render(fx, {.FilePath = "x.png", .ScaleMode = M::Fit, .OffsetX = 0.1f}, fb, true);
    // Fit builds a raster the size of the layer, with the image in its middle band, so only rows
    // 100 to 299 differ from the ground.
    EXPECT_EQ(fx.RasterWidth(), 400);
    EXPECT_EQ(fx.RasterHeight(), 400);
    EXPECT_EQ(CoveredBox(fb, 0u), (Box{40, 100, 399, 299})); // the layer-sized raster shifted by 40 columns
    Render(fx, {.FilePath = "x.png", .ScaleMode = M::Fill}, fb, true);
    EXPECT_EQ(CoveredBox(fb, 0u), (Box{0, 0, 399, 399}));
    // Fill covers every pixel and the synthetic image is opaque, so every alpha is 255.
    for (uint32_t p : fb.Pixels) ASSERT_EQ(p >> 24, 255u);
}

// Tile mode repeats the 7x5 raster from a shift chosen per step of frame time. The expected shift
// is recomputed with Hash01Ref and TruncSat, and every pixel is compared.
TEST(BitmapSourceEffect, TileJitterShiftsWithTheFrameTime) {
    constexpr int W = 97, H = 61;
    SyntheticImage image{7, 5};
    BitmapSourceEffect fx(image.Loader());
    FrameBuffer fb(W, H);
    struct Case { float Jitter, Rate, Time; };
    const Case cases[] = {
        {96, 24, 0.0f}, {96, 24, 0.02f}, {96, 24, 0.05f}, {96, 24, 1.0f}, {96, 24, 1.01f}, {96, 24, 2.5f},
        {0, 24, 3.3f},      // still: always from the top-left corner
        {0.01f, 24, 3.3f},  // still as well: jitter counts only above 0.01
        {96, 0.0f, 3.3f},   // rate below 0.1 counts as 0.1
        {96, kNaN, 3.3f},
        {1e12f, 24, 1e9f},  // shifts far past any int, reduced before they are added
        {-500, 24, 7.0f},
    };
    int distinctShifts = 0;
    int lastX = -1, lastY = -1;
    for (const Case& c : cases) {
        const BitmapParams p{.FilePath = "x.png", .ScaleMode = BitmapScaleMode::Tile, .Opacity = 0.75f,
                             .GrainJitter = c.Jitter, .GrainJitterRate = c.Rate};
        Render(fx, p, fb, true, c.Time);
        ASSERT_EQ(fx.RasterWidth(), 7);
        ASSERT_EQ(fx.RasterHeight(), 5);
        int64_t shiftX = 0, shiftY = 0;
        // Jitter moves the tiles only above 0.01, so 0, 0.01 and -500 all tile from the corner
        // unshifted.
        if (c.Jitter > 0.01f) {
            // A NaN rate stays NaN, and TruncSat turns the resulting step into 0; other rates are
            // raised to at least 0.1.
            const float rate = std::isnan(c.Rate) ? kNaN : std::max(0.1f, c.Rate);
            // The step is trunc(time x rate). At 24 per second, 0.0 and 0.02 s share step 0, 0.05
            // s is step 1, and 1.0 and 1.01 s are both step 24.
            const int n = TruncSat(static_cast<double>(c.Time * rate));
            // Each shift is the hash times the jitter. With jitter 96 it stays below 96; with 1e12
            // it saturates at the int limit.
            shiftX = TruncSat(Hash01Ref(n, 1) * c.Jitter);
            shiftY = TruncSat(Hash01Ref(n, 2) * c.Jitter);
            if (c.Jitter == 96.0f) {
                EXPECT_TRUE(shiftX >= 0 && shiftX < 96 && shiftY >= 0 && shiftY < 96);
                if (shiftX != lastX || shiftY != lastY) ++distinctShifts;
                lastX = static_cast<int>(shiftX);
                lastY = static_cast<int>(shiftY);
            }
        }
        for (int row = 0; row < H; ++row)
            for (int col = 0; col < W; ++col) {
                // The double modulo keeps the source column in 0..6 and the row in 0..4, even for
                // negative shifted coordinates.
                const int64_t sx = ((col + shiftX) % 7 + 7) % 7, sy = ((row + shiftY) % 5 + 5) % 5;
                // Opacity 0.75 is a weight of 192 out of 256.
                ASSERT_EQ(fb.Pixels[static_cast<size_t>(row) * W + col], OverRef(0u, fx.Raster()[sy * 7 + sx], 192))
                    << col << "," << row << " jitter " << c.Jitter << " t " << c.Time;
            }
    }
    EXPECT_GE(distinctShifts, 4); // 0, 0.05, 1.0 and 2.5 s are different steps; 1.0 and 1.01 s one
    EXPECT_EQ(*image.Loads, 1);

    // The same frame time gives the same frame, whatever the clip-local time says.
    FrameBuffer again(W, H);
    const BitmapParams p{.FilePath = "x.png", .ScaleMode = BitmapScaleMode::Tile, .GrainJitter = 96};
    fx.Render(SourceContext({.Time = 4.2f, .Params = MakeParams(p), .Layered = false, .ClipLocal = 0.0f},
                            UnsetFrameParams::None),
              fb);
    fx.Render(SourceContext({.Time = 4.2f, .Params = MakeParams(p), .Layered = false, .ClipLocal = 99.0f},
                            UnsetFrameParams::None),
              again);
    // Clip-local times of 0 and 99 with the same frame time give identical pixels, so the jitter
    // step follows frame time only.
    EXPECT_EQ(fb.Pixels, again.Pixels);
}

// Counts decodes to pin down the cache key. Changes to placement, opacity and jitter reuse the
// decoded image, while scale, mode, layer size and path decode again.
TEST(BitmapSourceEffect, OnlyKeyChangesDecodeAgain) {
    SyntheticImage image{16, 8};
    BitmapSourceEffect fx(image.Loader());
    FrameBuffer fb(320, 200);
    BitmapParams p{.FilePath = "a.png", .ScaleMode = BitmapScaleMode::Native};
    Render(fx, p, fb, true);
    ASSERT_EQ(*image.Loads, 1);
    // Placement, opacity and jitter never reload.
    for (BitmapAnchor a : {BitmapAnchor::TopLeft, BitmapAnchor::BottomRight}) {
        p.Anchor = a;
        Render(fx, p, fb, true);
    }
    p.OffsetX = 0.3f; Render(fx, p, fb, true);
    p.OffsetY = -0.2f; Render(fx, p, fb, false);
    p.Opacity = 0.4f; Render(fx, p, fb, true);
    p.GrainJitter = 50; p.GrainJitterRate = 3; Render(fx, p, fb, true, 2.0f);
    EXPECT_EQ(*image.Loads, 1);

    struct Step { const char* What; BitmapParams P; int W, H; };
    const Step steps[] = {
        {"scale", {.FilePath = "a.png", .ScaleMode = BitmapScaleMode::Native, .Scale = 2}, 320, 200},
        {"scale within the key's four decimals", {.FilePath = "a.png", .ScaleMode = BitmapScaleMode::Native, .Scale = 2.00001f}, 320, 200},
        {"mode", {.FilePath = "a.png", .ScaleMode = BitmapScaleMode::Tile, .Scale = 2}, 320, 200},
        {"layer size", {.FilePath = "a.png", .ScaleMode = BitmapScaleMode::Tile, .Scale = 2}, 160, 100},
        {"path", {.FilePath = "b.png", .ScaleMode = BitmapScaleMode::Tile, .Scale = 2}, 160, 100},
        {"back to the first path", {.FilePath = "a.png", .ScaleMode = BitmapScaleMode::Tile, .Scale = 2}, 160, 100},
    };
    // Loads expected after each step. A scale within four decimals (2 to 2.00001) reuses the
    // decode, and returning to a.png decodes again, so only the latest key is kept.
    const int expectedLoads[] = {2, 2, 3, 4, 5, 6};
    for (size_t i = 0; i < std::size(steps); ++i) {
        FrameBuffer target(steps[i].W, steps[i].H);
        Render(fx, steps[i].P, target, true);
        // A second render at another time must not decode again.
        Render(fx, steps[i].P, target, true, 1.0f);
        EXPECT_EQ(*image.Loads, expectedLoads[i]) << steps[i].What;
    }

    // A failed load is tried once per key, not every frame.
    int failures = 0;
    // The loader throws on every call. The render has to absorb this, clear the unlayered layer to
    // opaque black, and not retry the same key.
    BitmapSourceEffect broken([&failures](const std::string&) -> std::optional<DecodedImage> {
        ++failures;
        throw std::runtime_error("unreadable");
    });
    for (int i = 0; i < 5; ++i) Render(broken, {.FilePath = "bad.png"}, fb, false, i * 0.1f);
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(AllEqual(fb, 0xFF000000u));
}

// Files holding only a PNG header claim large sizes. The effect must refuse each one without ever
// taking a 1 MiB block, leaving an empty raster and a cleared layer.
TEST(BitmapSourceEffect, OversizedImagesAndCanvasesAreRefusedBeforeAnyPixelMemory) {
    namespace Probe = Orvanti::Testing::HeapProbe;
    // Compared with Probe::Largest, the largest allocation the probe saw during the render.
    constexpr size_t kSmall = 1 << 20; // far below any refused image
    Orvanti::Testing::TempDir dir;
    struct Header { uint32_t W, H; };
    for (Header h : {Header{16384, 8192}, Header{20000, 10}, Header{100000, 100000}}) {
        const std::vector<uint8_t> png = Orvanti::Testing::PngHeaderOnly(h.W, h.H);
        const auto file = dir.Write("big.png", std::string(png.begin(), png.end()));
        for (BitmapScaleMode mode : {BitmapScaleMode::Fit, BitmapScaleMode::Tile}) {
            BitmapSourceEffect fx;
            FrameBuffer fb(64, 64);
            Probe::Start();
            Render(fx, {.FilePath = file.string(), .ScaleMode = mode}, fb, true);
            Probe::Stop();
            EXPECT_LT(Probe::Largest.load(), kSmall) << h.W << "x" << h.H;
            EXPECT_TRUE(fx.Raster().empty());
            EXPECT_TRUE(AllEqual(fb, 0u));
        }
    }

    // A small image scaled to a canvas beyond the caps, or by a scale that is no number.
    SyntheticImage image{10, 10};
    // Scales of 1e6 and 3e4 push the 10x10 image past the caps, and infinity and NaN give no
    // usable size; none may allocate a large block. Fit's raster is not checked here, while Native
    // and Tile must end empty or at 1x1.
    for (float scale : {1e6f, 3e4f, kInf, kNaN}) {
        for (BitmapScaleMode mode : {BitmapScaleMode::Native, BitmapScaleMode::Tile, BitmapScaleMode::Fit}) {
            BitmapSourceEffect fx(image.Loader());
            FrameBuffer fb(64, 64);
            Probe::Start();
            Render(fx, {.FilePath = "x.png", .ScaleMode = mode, .Scale = scale}, fb, true);
            Probe::Stop();
            EXPECT_LT(Probe::Largest.load(), kSmall) << scale << " mode " << static_cast<int>(mode);
            if (mode != BitmapScaleMode::Fit) {
                EXPECT_LE(fx.Raster().size(), 1u) << scale; // refused, or NaN's 1 x 1
            }
        }
    }
}

// Zero, negative and tiny scales give a 1x1 raster. In Tile mode, that single pixel blended at
// full weight over opaque black fills the whole layer.
TEST(BitmapSourceEffect, TinyScalesCollapseToOnePixel) {
    SyntheticImage image{10, 10};
    for (float scale : {0.0f, -5.0f, 0.0004f}) {
        for (BitmapScaleMode mode : {BitmapScaleMode::Native, BitmapScaleMode::Tile}) {
            BitmapSourceEffect fx(image.Loader());
            FrameBuffer fb(50, 720);
            Render(fx, {.FilePath = "x.png", .ScaleMode = mode, .Scale = scale}, fb, false);
            EXPECT_EQ(fx.RasterWidth(), 1);
            EXPECT_EQ(fx.RasterHeight(), 1);
            if (mode == BitmapScaleMode::Tile) { // one pixel repeated everywhere
                const uint32_t only = OverRef(0xFF000000u, fx.Raster()[0], 256);
                EXPECT_TRUE(AllEqual(fb, only));
            }
        }
    }
}

// The 256x256 grain asset in Tile mode without jitter repeats every 256 pixels across and down,
// starting at the top-left corner.
TEST(BitmapSourceEffect, GrainAssetTilesOneToOneFromTheTopLeftCorner) {
    BitmapSourceEffect fx;
    FrameBuffer fb(640, 360);
    Render(fx, {.FilePath = "images/grain.png", .ScaleMode = BitmapScaleMode::Tile}, fb, true);
    ASSERT_EQ(fx.RasterWidth(), 256);
    ASSERT_EQ(fx.RasterHeight(), 256);
    for (int y : {0, 100, 255})
        for (int x : {0, 17, 255}) {
            const uint32_t p = fb.Pixels[static_cast<size_t>(y) * 640 + x];
            EXPECT_EQ(p, OverRef(0u, fx.Raster()[static_cast<size_t>(y) * 256 + x], 256));
            EXPECT_EQ(fb.Pixels[static_cast<size_t>(y) * 640 + x + 256], p);
            // Copies past column 639 or row 359 are skipped; e.g. 255 + 512 and 255 + 256 fall
            // outside.
            if (x + 512 < 640) {
                EXPECT_EQ(fb.Pixels[static_cast<size_t>(y) * 640 + x + 512], p);
            }
            if (y + 256 < 360) {
                EXPECT_EQ(fb.Pixels[static_cast<size_t>(y + 256) * 640 + x], p);
            }
        }
}

// After the first render loads the image, 19 further frames must not allocate. This is checked
// both tiled with jitter and filled with an offset. The path is long enough that copying it into a
// std::string would normally allocate.
TEST(BitmapSourceEffect, SteadyFramesAllocateNothing) {
    namespace Probe = Orvanti::Testing::HeapProbe;
    SyntheticImage image{64, 64};
    BitmapSourceEffect fx(image.Loader());
    FrameBuffer fb(320, 180);
    const auto tile = MakeParams(BitmapParams{.FilePath = "images/some/long/folder/grain-image.png",
                                              .ScaleMode = BitmapScaleMode::Tile, .Opacity = 0.6f, .GrainJitter = 96});
    const auto placed = MakeParams(BitmapParams{.FilePath = "images/some/long/folder/grain-image.png",
                                                .ScaleMode = BitmapScaleMode::Fill, .OffsetX = 0.1f});
    for (const auto& params : {tile, placed}) {
        // The contexts are built before Start, so making them is not counted.
        std::vector<Orvanti::Rendering::EffectContext> frames;
        for (int i = 0; i < 20; ++i)
            frames.push_back(SourceContext({.Time = i / 60.0f, .Params = params, .Layered = true, .ClipLocal = 0.0f},
                                           UnsetFrameParams::None));
        fx.Render(frames[0], fb); // loads
        Probe::Start();
        for (int i = 1; i < 20; ++i) fx.Render(frames[static_cast<size_t>(i)], fb);
        Probe::Stop();
        EXPECT_EQ(Probe::Count.load(), 0);
    }
}

} // namespace BitmapSourceEffectTestFile
