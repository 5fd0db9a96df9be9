#include "effects/sources/rotozoom/RotoZoomSourceEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "support/SourceEffectTestSupport.h"
#include "effects/sources/tunnel/TunnelParams.h"
#include "support/TestFrames.h"

namespace RotoZoomSourceEffectTestFile {

using namespace SourceTest;
using Orvanti::Core::Effects::Params::MakeParams;
using Orvanti::Core::Effects::Params::RotoZoomParams;
using Orvanti::Core::Effects::Params::TunnelParams;
using Orvanti::Effects::Sources::RotoZoomSourceEffect;

namespace {
FrameBuffer Draw(const SourceSpec& spec, int w = 640, int h = 480) {
    FrameBuffer fb(w, h);
    RotoZoomSourceEffect effect;
    effect.Render(SourceContext(spec, UnsetFrameParams::Defaults), fb);
    return fb;
}

FrameBuffer Filled(int w, int h, uint32_t c) {
    FrameBuffer fb(w, h);
    std::fill(fb.Pixels.begin(), fb.Pixels.end(), c);
    return fb;
}
} // namespace

// 640×480, time 0: centre (320, 278.4), zoom 1.1. At (320, 278) u = 0 and v ≈ −0.00076:
// plasma hue just under 0.5 → (0.0825, 0.55, 0.549); checker: floor(8v) = −1 → dark. The
// exact path gives these bytes; the 4-lane plasma's hue table may move a channel by one level
// (here the blue, 140 by the exact path, is 139).
TEST(RotoZoomSourceEffectTest, ReferencePixels) {
    struct Case {
        int TextureType, X, Y, R, G, B;
    };
    for (const bool simd : {false, true}) {
        const TestFrames::ScopedValue<std::atomic<bool>> path(RotoZoomSourceEffect::UseSimd, simd);
        for (const Case& c : {Case{0, 320, 278, 21, 140, 140}, Case{1, 0, 0, 229, 229, 229}, Case{1, 320, 278, 25, 25, 25},
                              Case{7, 320, 278, 21, 140, 140}, Case{-1, 320, 278, 21, 140, 140}}) {
            RotoZoomParams p;
            p.TextureType = c.TextureType;
            const FrameBuffer fb = Draw({.Params = MakeParams(p)});
            const uint32_t got = fb.Row(c.Y)[c.X];
            const int slack = simd ? 1 : 0;
            EXPECT_LE(std::abs(Red(got) - c.R), slack) << "type " << c.TextureType << " simd " << simd;
            EXPECT_LE(std::abs(Green(got) - c.G), slack) << "type " << c.TextureType << " simd " << simd;
            EXPECT_LE(std::abs(Blue(got) - c.B), slack) << "type " << c.TextureType << " simd " << simd;
            EXPECT_EQ(got >> 24, 0xFFu) << "type " << c.TextureType << " simd " << simd;
        }
    }
}

TEST(RotoZoomSourceEffectTest, MissingOrForeignRecordDrawsTheDefaults) {
    const FrameBuffer reference = Draw({.Time = 2.0f, .Params = MakeParams(RotoZoomParams{})}, 64, 48);
    EXPECT_EQ(Draw({.Time = 2.0f}, 64, 48).Pixels, reference.Pixels);
    EXPECT_EQ(Draw({.Time = 2.0f, .Params = MakeParams(TunnelParams{})}, 64, 48).Pixels, reference.Pixels);
}

TEST(RotoZoomSourceEffectTest, MirrorHelpers) {
    struct IntCase { int64_t A, N, Expected; };
    for (const IntCase& c : {IntCase{-1, 4, 0}, IntCase{4, 4, 3}, IntCase{8, 4, 0}, IntCase{5, 4, 2}, IntCase{-9, 4, 0},
                             IntCase{2, 4, 2}, IntCase{0, 4, 0}, IntCase{3, 4, 3}, IntCase{7, 4, 0}, IntCase{15, 4, 0},
                             IntCase{-8, 4, 0}, IntCase{-5, 4, 3}})
        EXPECT_EQ(RotoZoomSourceEffect::MirrorInt(c.A, c.N), c.Expected) << c.A;
    EXPECT_FLOAT_EQ(RotoZoomSourceEffect::MirrorFloat(1.25f, 1.0f), 0.75f);
    EXPECT_FLOAT_EQ(RotoZoomSourceEffect::MirrorFloat(-0.25f, 1.0f), 0.25f);
    EXPECT_FLOAT_EQ(RotoZoomSourceEffect::MirrorFloat(2.5f, 2.0f), 1.5f);
}

// A 4 × 4 source: (0, 0) is its centre pixel (2, 2); half a pixel left of the left edge
// blends columns 3 and 0 when wrapping, column 0 twice when mirroring.
TEST(RotoZoomSourceEffectTest, LayerSamplingWrapsOrMirrors) {
    std::vector<uint32_t> src(16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) src[y * 4 + x] = Argb(x * 60, y * 60, 7);
    EXPECT_EQ(RotoZoomSourceEffect::SampleLayerArgb(0.0f, 0.0f, src.data(), 4, 4, false), Argb(120, 120, 7));
    const float leftEdge = -2.5f / 4.0f;  // sx = −0.5
    EXPECT_EQ(Red(RotoZoomSourceEffect::SampleLayerArgb(leftEdge, 0.0f, src.data(), 4, 4, false)), 90);  // (180 + 0) / 2
    EXPECT_EQ(Red(RotoZoomSourceEffect::SampleLayerArgb(leftEdge, 0.0f, src.data(), 4, 4, true)), 0);
    for (float c : {kNaN, kInf, -kInf, 3e38f, -3e38f})
        EXPECT_EQ(RotoZoomSourceEffect::SampleLayerArgb(c, c, src.data(), 4, 4, c < 0) >> 24, 0xFFu) << c;
}

TEST(RotoZoomSourceEffectTest, LayerSourceFallsBackInOrder) {
    RotoZoomParams p;
    p.UseLayerAsTexture = true;
    const FrameBuffer input = Filled(8, 8, Argb(200, 10, 10)), previous = Filled(64, 48, Argb(10, 200, 10));
    const FrameBuffer empty(0, 0);
    EXPECT_EQ(Draw({.Params = MakeParams(p), .Previous = &previous, .Input = &input}, 64, 48).Pixels[0], Argb(200, 10, 10));
    // a 0-sized render target counts as absent: the previous frame serves
    EXPECT_EQ(Draw({.Params = MakeParams(p), .Previous = &previous, .Input = &empty}, 64, 48).Pixels[0], Argb(10, 200, 10));
    // nothing at all: the procedural pattern, as without the flag
    EXPECT_EQ(Draw({.Params = MakeParams(p), .Input = &empty}, 64, 48).Pixels, Draw({}, 64, 48).Pixels);
}

TEST(RotoZoomSourceEffectTest, ChromaSplitTakesThreeSamplesFromThreshold) {
    std::vector<uint32_t> src(16, 0);
    FrameBuffer input(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) input.Row(y)[x] = Argb(x * 60, x * 60, x * 60);
    RotoZoomParams p;
    p.UseLayerAsTexture = true;
    p.ChromaShift = 0.0009f;
    const FrameBuffer gray = Draw({.Params = MakeParams(p), .Input = &input}, 32, 24);
    for (uint32_t px : gray.Pixels) EXPECT_TRUE(Red(px) == Green(px) && Green(px) == Blue(px));
    p.ChromaShift = 0.25f;  // one source pixel: red, green and blue read different columns
    const FrameBuffer split = Draw({.Params = MakeParams(p), .Input = &input}, 32, 24);
    int differing = 0;
    for (uint32_t px : split.Pixels) differing += Red(px) != Green(px) || Green(px) != Blue(px);
    EXPECT_GT(differing, 0);
}

TEST(RotoZoomSourceEffectTest, TrailBlendsWithTheTargetSizedPreviousFrame) {
    const FrameBuffer input = Filled(4, 4, Argb(200, 200, 200)), previous = Filled(16, 8, Argb(100, 0, 255));
    const FrameBuffer smaller = Filled(8, 8, Argb(100, 0, 255));
    struct Case {
        float Trail;
        const FrameBuffer* Previous;
        uint32_t Expected;
    };
    const Case cases[] = {
        {0.5f, &previous, Argb(150, 100, 227)},   // (c × 128 + p × 128) >> 8
        {0.001f, &previous, Argb(200, 200, 200)}, // off at 0.001 or less
        {0.5f, nullptr, Argb(200, 200, 200)},     // no previous frame, no trail
        {0.5f, &smaller, Argb(200, 200, 200)},    // a frame of another size is not blended
        {5.0f, &previous, Argb(100, 0, 255)},     // weight held at 256: all previous
        {-3.0f, &previous, Argb(200, 200, 200)},
    };
    for (const Case& c : cases) {
        RotoZoomParams p;
        p.UseLayerAsTexture = true;
        p.TrailBlend = c.Trail;
        const FrameBuffer fb = Draw({.Params = MakeParams(p), .Previous = c.Previous, .Input = &input}, 16, 8);
        for (uint32_t px : fb.Pixels) ASSERT_EQ(px, c.Expected) << c.Trail;
    }
}

// Every pixel of a textured frame under a trail is (c × (256 − w) + p × w) >> 8 per channel
// of the untrailed pixel c and the previous frame's p: an odd width (a tail after groups of
// four) and a previous frame whose channels differ from pixel to pixel.
TEST(RotoZoomSourceEffectTest, TrailBlendsEveryPixelByTheWeight) {
    const int w = 13, h = 7;
    FrameBuffer input(9, 5), previous(w, h);
    for (size_t i = 0; i < input.Pixels.size(); ++i) input.Pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u) >> 8;
    for (size_t i = 0; i < previous.Pixels.size(); ++i) previous.Pixels[i] = static_cast<uint32_t>(i * 40503u * 2654435761u);
    RotoZoomParams p;
    p.UseLayerAsTexture = true;
    p.RotationSpeed = 0.7f;
    const FrameBuffer plain = Draw({.Time = 1.1f, .Params = MakeParams(p), .Previous = &previous, .Input = &input}, w, h);
    p.TrailBlend = 0.375f;  // weight 96
    const FrameBuffer trailed = Draw({.Time = 1.1f, .Params = MakeParams(p), .Previous = &previous, .Input = &input}, w, h);
    for (size_t i = 0; i < plain.Pixels.size(); ++i) {
        const uint32_t c = plain.Pixels[i], q = previous.Pixels[i];
        uint32_t expected = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8)
            expected |= ((((c >> shift) & 255u) * 160u + ((q >> shift) & 255u) * 96u) >> 8) << shift;
        ASSERT_EQ(trailed.Pixels[i], expected) << "pixel " << i;
    }
}

TEST(RotoZoomSourceEffectTest, ZoomIsFlooredAndFlashBurstsIt) {
    // ZoomMin = ZoomMax = 0: zoom 0.01, so one pixel step is 100/H texture units.
    RotoZoomParams p;
    p.ZoomMin = p.ZoomMax = 0.0f;
    p.TextureType = 1;
    p.TextureFrequency = 1.0f;
    p.RotationSpeed = 0.0f;
    p.CenterDriftAmp = 0.0f;
    // At t = 0, (x − 50) / 100 / 0.01 = x − 50 texture units: checker cells alternate each half unit,
    // so x − 50 = 1 and x − 50 = 2 land on the same parity, x − 50 = 1.5 on the other.
    const FrameBuffer fb = Draw({.Params = MakeParams(p)}, 100, 100);
    const uint32_t a = fb.Row(50)[51], b = fb.Row(50)[52];
    EXPECT_EQ(a, b);
    for (uint32_t px : fb.Pixels) EXPECT_TRUE(Red(px) == 229 || Red(px) == 25);
    // A flash adds FlashZoomBurst to the zoom: the checker under flash 1 equals the checker
    // drawn without flash at that fixed zoom.
    RotoZoomParams flashed;
    flashed.TextureType = 1;
    const float zoom = flashed.ZoomMin + (flashed.ZoomMax - flashed.ZoomMin) * 0.5f + 1.0f * flashed.FlashZoomBurst;
    RotoZoomParams fixed = flashed;
    fixed.ZoomMin = fixed.ZoomMax = zoom;
    EXPECT_EQ(Draw({.Params = MakeParams(flashed), .Flash = 1.0f}, 64, 48).Pixels,
              Draw({.Params = MakeParams(fixed)}, 64, 48).Pixels);
}

TEST(RotoZoomSourceEffectTest, HostileValuesStillDrawAnOpaqueFrame) {
    const FrameBuffer input(5, 3);
    const std::vector<std::function<void(RotoZoomParams&)>> hostile = {
        [](auto& p) { p.RotationSpeed = kNaN; },
        [](auto& p) { p.ZoomMin = kInf; p.ZoomMax = -kInf; },
        [](auto& p) { p.ZoomMax = kInf; },
        [](auto& p) { p.CenterX = kNaN; p.UseLayerAsTexture = true; },
        [](auto& p) { p.CenterDriftAmp = 3e38f; p.UseLayerAsTexture = true; p.MirrorTiling = true; },
        [](auto& p) { p.TextureFrequency = kInf; p.TextureType = 3; p.ChromaShift = kNaN; },
        [](auto& p) { p.TextureType = 2; p.ColorCycleSpeed = kNaN; p.MirrorTiling = true; p.ChromaShift = 1e30f; },
        [](auto& p) { p.TrailBlend = kInf; },
        [](auto& p) { p.TrailBlend = kNaN; },
    };
    const FrameBuffer previous = Filled(16, 70, Argb(1, 2, 3));
    for (size_t i = 0; i < hostile.size(); ++i) {
        RotoZoomParams p;
        hostile[i](p);
        for (float t : {0.0f, kNaN, 1e30f})
            EXPECT_TRUE(AllOpaque(Draw({.Time = t, .Params = MakeParams(p), .Previous = &previous, .Input = &input}, 16, 70)))
                << i;
    }
}

// The plasma plane (alone, mirror tiled, chroma split, both) and the rings plane four pixels
// at a time against the exact path: odd widths (scalar tails), flash, a far-on time and a
// high frequency; no channel moves by more than one level and under one pixel in a thousand
// moves at all (most at the far-on time, where the exact path's angles, rounded after each
// step, are coarsest) — but for the plain plasma, whose colours come from a per-frame table
// of 4096 hue steps (a step is ≈ 0.3 of a level): there one pixel in twelve may move (one in
// sixteen measured with flash, where the value, so the slope, is highest). The checker and
// grid take the exact path in both.
TEST(RotoZoomSourceEffectTest, FourLanePlasmaAndRingsAgreeWithTheExactPathWithinOneLevel) {
    struct Case {
        int Type;
        float Time, Flash, Frequency;
        int Width, Height;
        bool Mirror = false;
        float Chroma = 0.0f;
        bool HueTable() const { return Type == 0 && !Mirror && Chroma == 0.0f; }
    };
    for (const Case& c : {Case{0, 0.0f, 0.0f, 4.0f, 640, 480}, Case{0, 3.7f, 0.6f, 4.0f, 643, 361},
                          Case{0, 900.0f, 0.0f, 11.0f, 322, 181}, Case{2, 1.0f, 0.0f, 2.5f, 640, 480},
                          Case{2, 3.7f, 0.6f, 4.0f, 643, 361}, Case{2, 900.0f, 0.0f, 11.0f, 322, 181},
                          Case{0, 1.3f, 0.0f, 4.0f, 643, 361, true}, Case{0, 2.1f, 0.5f, 4.0f, 643, 361, false, 0.02f},
                          Case{0, 37.0f, 0.0f, 7.0f, 322, 181, true, 0.05f}}) {
        RotoZoomParams p;
        p.TextureType = c.Type;
        p.TextureFrequency = c.Frequency;
        p.MirrorTiling = c.Mirror;
        p.ChromaShift = c.Chroma;
        if (c.Mirror) p.ZoomMin = 0.3f;  // zoomed out: several mirror tiles in view
        const SourceSpec spec{.Time = c.Time, .Params = MakeParams(p), .Flash = c.Flash};
        const FrameBuffer fast = Draw(spec, c.Width, c.Height);
        const FrameBuffer exact = [&] {
            const TestFrames::ScopedValue<std::atomic<bool>> scalar(RotoZoomSourceEffect::UseSimd, false);
            return Draw(spec, c.Width, c.Height);
        }();
        int differing = 0;
        for (size_t i = 0; i < fast.Pixels.size(); ++i) {
            const uint32_t a = exact.Pixels[i], b = fast.Pixels[i];
            differing += a != b;
            ASSERT_LE(std::max({std::abs(Red(a) - Red(b)), std::abs(Green(a) - Green(b)), std::abs(Blue(a) - Blue(b))}), 1)
                << "type " << c.Type << " time " << c.Time << " pixel " << i;
        }
        EXPECT_LT(differing, c.Width * c.Height / (c.HueTable() ? 12 : 1000) + 1) << "type " << c.Type << " time " << c.Time;
    }
}

// The plasma's per-column sines are scratch of the frame being drawn: one effect drawing
// frames of changing sizes and times draws each as a fresh one.
TEST(RotoZoomSourceEffectTest, OneEffectAcrossFrameSizesDrawsAsFreshOnes) {
    RotoZoomSourceEffect effect;
    const int sizes[][3] = {{64, 48, 0}, {30, 17, 1}, {64, 48, 2}, {48, 64, 3}, {5, 3, 4}};
    for (const auto& size : sizes) {
        const SourceSpec spec{.Time = 0.7f * static_cast<float>(size[2])};
        FrameBuffer fb(size[0], size[1]);
        effect.Render(SourceContext(spec, UnsetFrameParams::Defaults), fb);
        EXPECT_EQ(fb.Pixels, Draw(spec, size[0], size[1]).Pixels) << size[0] << "x" << size[1];
    }
}

// The 4-lane layer sampling does the scalar float operations per lane and leaves groups that
// reach outside the texture's first period to the scalar form, so the two paths agree to the
// bit: wrapped and mirrored, zoomed in and far out (many periods), a texture of another size.
TEST(RotoZoomSourceEffectTest, FourLaneLayerSamplingEqualsTheExactPath) {
    FrameBuffer texture(97, 61);
    for (size_t i = 0; i < texture.Pixels.size(); ++i)
        texture.Pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u) >> 8;
    struct Case {
        bool Mirror;
        float ZoomMin, ZoomMax, Time;
    };
    for (const Case& c : {Case{false, 1.0f, 1.0f, 0.0f}, Case{true, 0.5f, 1.3f, 2.3f}, Case{false, 0.05f, 0.1f, 7.0f},
                          Case{true, 3.0f, 6.0f, 11.0f}, Case{true, 1e-3f, 1e-3f, 1.0f}}) {
        RotoZoomParams p;
        p.UseLayerAsTexture = true;
        p.MirrorTiling = c.Mirror;
        p.ZoomMin = c.ZoomMin;
        p.ZoomMax = c.ZoomMax;
        p.RotationSpeed = 0.6f;
        const SourceSpec spec{.Time = c.Time, .Params = MakeParams(p), .Input = &texture};
        const FrameBuffer fast = Draw(spec, 203, 117);
        const FrameBuffer exact = [&] {
            const TestFrames::ScopedValue<std::atomic<bool>> scalar(RotoZoomSourceEffect::UseSimd, false);
            return Draw(spec, 203, 117);
        }();
        EXPECT_TRUE(fast.Pixels == exact.Pixels) << "mirror " << c.Mirror << " zoom " << c.ZoomMin << " t " << c.Time;
    }
}

} // namespace RotoZoomSourceEffectTestFile
