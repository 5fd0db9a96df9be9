#include "rendering/WireRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace WireRendererTestFile {

using Orvanti::Rendering::FrameBuffer;
using Orvanti::Rendering::WireRenderer;
using Orvanti::Rendering::WireStyle;

namespace {

// Camera z −1, 90° view, 64 × 64, segments at z = 0 (depth 1) unless given: world x maps
// to column 32x + 32 and world y to row 32 − 32y exactly.
float WX(float column) { return (column - 32.0f) / 32.0f; }
float WY(float row) { return (32.0f - row) / 32.0f; }

struct Segment {
    float c0, r0, c1, r1;
    float z0 = 0, z1 = 0;
    uint32_t colour = 0xFFFFFF;
    float intensity = 1;
};

void Draw(WireRenderer& w, FrameBuffer& fb, const std::vector<Segment>& segs, const WireStyle& s) {
    std::vector<float> x0, y0, z0, x1, y1, z1, in;
    std::vector<uint32_t> col;
    for (const Segment& g : segs) {
        x0.push_back(WX(g.c0)), y0.push_back(WY(g.r0)), z0.push_back(g.z0);
        x1.push_back(WX(g.c1)), y1.push_back(WY(g.r1)), z1.push_back(g.z1);
        col.push_back(g.colour), in.push_back(g.intensity);
    }
    w.DrawSegments(fb, {x0, y0, z0, x1, y1, z1, col, in, static_cast<int>(segs.size())}, s);
}

int Blue(const FrameBuffer& fb, int x, int y) { return static_cast<int>(fb.Pixels[y * 64 + x] & 255u); }

} // namespace

TEST(WireRendererTest, CoverageIsFullInTheCoreAndFadesAcrossTheFeather) {
    for (bool additive : {true, false}) {
        WireRenderer w(64, 64);
        FrameBuffer fb(64, 64);
        w.BeginFrame(-1, 90);
        // Row 20.5: rows 19 and 22 lie 1.5 from it (coverage 0.5), rows 18 and 23 2.5.
        Draw(w, fb, {{10, 20.5f, 50, 20.5f}}, {.Additive = additive});
        EXPECT_EQ(Blue(fb, 30, 20), 255);
        EXPECT_EQ(Blue(fb, 30, 19), 127);
        EXPECT_EQ(Blue(fb, 30, 22), 127);
        EXPECT_EQ(fb.Pixels[18 * 64 + 30], 0u);
        EXPECT_EQ(fb.Pixels[30 * 64 + 30], 0u);
        EXPECT_EQ(fb.Pixels[20 * 64 + 30] >> 24, 255u);
    }
    // Row 20 exactly: distance 2 from row 22 equals the outer radius, so nothing there.
    WireRenderer w(64, 64);
    FrameBuffer fb(64, 64);
    w.BeginFrame(-1, 90);
    Draw(w, fb, {{10, 20, 50, 20}}, {});
    EXPECT_EQ(Blue(fb, 30, 21), 255);
    EXPECT_EQ(fb.Pixels[22 * 64 + 30], 0u);
    // Thickness and glow 0 behave as 0.5 each: outer radius 1.
    FrameBuffer thin(64, 64);
    Draw(w, thin, {{10, 20, 50, 20}}, {.Thickness = 0, .Glow = 0});
    EXPECT_EQ(Blue(thin, 30, 20), 255);
    EXPECT_EQ(thin.Pixels[21 * 64 + 30], 0u);
}

TEST(WireRendererTest, DropsSegmentsBehindTheCameraOrTooFaint) {
    struct Case {
        const char* name;
        Segment seg;
        bool drawn;
    };
    const Case cases[] = {
        {"end at depth 0.01", {10, 20, 50, 20, 0, -0.99f}, false},
        {"end behind the camera", {10, 20, 50, 20, -3, 0}, false},
        {"end at depth 0.02", {10, 20, 50, 20, 0, -0.98f}, true},
        {"intensity 0.002", {10, 20, 50, 20, 0, 0, 0xFFFFFF, 0.002f}, false},
        {"intensity 0.0025 stays under the coverage floor", {10, 20, 50, 20, 0, 0, 0xFFFFFF, 0.0025f}, false},
        {"intensity 0.004", {10, 20, 50, 20, 0, 0, 0xFFFFFF, 0.004f}, true},
    };
    for (const Case& c : cases) {
        WireRenderer w(64, 64);
        FrameBuffer fb(64, 64);
        w.BeginFrame(-1, 90);
        Draw(w, fb, {c.seg}, {.Additive = false});
        bool any = false;
        for (uint32_t p : fb.Pixels) any |= p != 0;
        EXPECT_EQ(any, c.drawn) << c.name;
    }
}

TEST(WireRendererTest, DepthFadeFallsToItsFloor) {
    struct Case {
        float depth, fadeFar;
        int expected; // core pixel of a white additive line on black
    };
    // Fade from depth 2 to 4, floor 0.25.
    const Case cases[] = {{1.0f, 4, 255}, {3.0f, 4, 127}, {3.8f, 4, 63}, {6.0f, 4, 63}, {6.0f, 2.001f, 255}};
    for (const Case& c : cases) {
        WireRenderer w(64, 64);
        FrameBuffer fb(64, 64);
        w.BeginFrame(-1, 90);
        // Scale x and y with depth so the segment lands on the same screen row at any depth.
        std::vector<float> x0{WX(10) * c.depth}, y0{WY(20) * c.depth}, z{c.depth - 1}, x1{WX(50) * c.depth};
        std::vector<uint32_t> col{0xFFFFFF};
        std::vector<float> in{1};
        w.DrawSegments(fb, {x0, y0, z, x1, y0, z, col, in, 1}, {.FadeNear = 2, .FadeFar = c.fadeFar, .FadeFloor = 0.25f});
        EXPECT_EQ(Blue(fb, 30, 20), c.expected) << c.depth << " " << c.fadeFar;
    }
}

TEST(WireRendererTest, AdditiveSaturatesAndBlendedStrongPixelsOcclude) {
    WireRenderer w(64, 64);
    w.BeginFrame(-1, 90);
    FrameBuffer white(64, 64);
    for (uint32_t& p : white.Pixels) p = 0xFFFFFFFFu;
    Draw(w, white, {{10, 20, 50, 20, 0, 0, 0x808080}}, {});
    for (uint32_t p : white.Pixels) ASSERT_EQ(p, 0xFFFFFFFFu);

    // Near red horizontal (depth 1), far green vertical (depth 2) crossing at (30, 20):
    // whatever the order, the crossing keeps the near line's colour.
    const Segment nearRed{10, 20, 50, 20, 0, 0, 0xFF0000};
    for (bool nearFirst : {true, false}) {
        WireRenderer wr(64, 64);
        wr.BeginFrame(-1, 90);
        FrameBuffer fb(64, 64);
        // World coordinates of the far line are doubled to land on the same screen column.
        std::vector<float> x0{WX(30) * 2}, y0{WY(5) * 2}, y1{WY(40) * 2}, z{1};
        std::vector<uint32_t> green{0x00FF00};
        std::vector<float> one{1};
        auto drawFar = [&] { wr.DrawSegments(fb, {x0, y0, z, x0, y1, z, green, one, 1}, {.Additive = false}); };
        if (!nearFirst) drawFar();
        Draw(wr, fb, {nearRed}, {.Additive = false});
        if (nearFirst) drawFar();
        EXPECT_EQ(fb.Pixels[20 * 64 + 30], 0xFFFF0000u) << nearFirst;
        EXPECT_EQ(fb.Pixels[30 * 64 + 30], 0xFF00FF00u) << nearFirst;
        EXPECT_EQ(wr.Depth[20 * 64 + 30], 1.0f);
    }
}

TEST(WireRendererTest, ShortArraysAndForeignTargetsAreNotOverrun) {
    WireRenderer w(64, 64);
    w.BeginFrame(-1, 90);
    FrameBuffer fb(64, 64), other(32, 32);
    const std::vector<float> a{WX(10)}, b{WY(20)}, z{0}, c{WX(50)};
    const std::vector<uint32_t> col{0xFFFFFF};
    const std::vector<float> in{1};
    w.DrawSegments(fb, {a, b, z, c, b, z, col, in, 50}, {}); // count beyond the arrays
    EXPECT_EQ(Blue(fb, 30, 20), 255);
    w.DrawSegments(other, {a, b, z, c, b, z, col, in, 1}, {});
    for (uint32_t p : other.Pixels) ASSERT_EQ(p, 0u);
}

TEST(WireRendererTest, EveryPixelNearASegmentIsReachedWhateverItsSlope) {
    // Slow reference: the distance of each pixel to the projected segment, over the whole
    // frame. Pixels clearly inside the outer radius must be lit, those clearly outside dark.
    const Segment segs[] = {{5, 5, 58, 58},   {60, 3, 4, 61},   {31, 2, 33, 62},  {2, 30, 62, 34},
                            {10, 50, 12, 49}, {20, 20, 20.3f, 60}, {50, 10, 49, 10.2f}, {7.5f, 40, 56, 3}};
    for (const Segment& g : segs) {
        for (const WireStyle& style : {WireStyle{}, WireStyle{.Thickness = 3, .Glow = 4}}) {
            WireRenderer w(64, 64);
            FrameBuffer fb(64, 64);
            w.BeginFrame(-1, 90);
            Draw(w, fb, {g}, style);
            const float outer = style.Thickness + style.Glow;
            const float dx = g.c1 - g.c0, dy = g.r1 - g.r0;
            for (int y = 0; y < 64; ++y) {
                for (int x = 0; x < 64; ++x) {
                    const double fx = x - g.c0, fy = y - g.r0;
                    const double t = std::clamp((fx * dx + fy * dy) / (double(dx) * dx + double(dy) * dy), 0.0, 1.0);
                    const double d = std::hypot(fx - t * dx, fy - t * dy);
                    if (d < outer - 0.05) { EXPECT_NE(fb.Pixels[y * 64 + x], 0u) << x << "," << y; }
                    if (d > outer + 0.05) { EXPECT_EQ(fb.Pixels[y * 64 + x], 0u) << x << "," << y; }
                }
            }
        }
    }
}

TEST(WireRendererTest, LineWidthIsHeldWithinTheCallsBudget) {
    // Limit = max(8, (sqrt(16 W H / drawable) − 1) / 2); wider lines shrink core and feather
    // by one factor. 10 080 segments at 1280 × 720: sqrt(1462.86) = 38.247, limit 18.624;
    // at 320 × 180: sqrt(91.43) = 9.56, so the floor of 8; one segment at 64 × 64: 127.5.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float thickness, glow;
        int drawable, width, height;
        float core, outer;
    };
    const Case cases[] = {
        {"defaults untouched", 0.9f, 0.9f, 10080, 1280, 720, 0.9f, 0.9f + 0.9f},
        {"widest shipped glow on a tiny frame", 0.9f, 1.4f, 10080, 33, 17, 0.9f, 0.9f + 1.4f},
        {"zero and NaN as the minimum", 0.0f, nan, 10080, 1280, 720, 0.5f, 1.0f},
        {"100 and 100 halve the limit", 100, 100, 10080, 1280, 720, 9.312f, 18.624f},
        {"glow 1e30 keeps the core's share", 0.9f, 1e30f, 10080, 1280, 720, 0.8587f, 18.624f},
        {"1e4 at 320 x 180 meets the floor", 1e4f, 0.9f, 10080, 320, 180, 7.191f, 8.0f},
        {"infinities at one segment", inf, inf, 1, 64, 64, 63.75f, 127.5f},
        {"no drawable segment counts as one", inf, inf, 0, 64, 64, 63.75f, 127.5f},
    };
    for (const Case& c : cases) {
        const WireRenderer::Radii r = WireRenderer::HeldRadii(c.thickness, c.glow, c.drawable, c.width, c.height);
        EXPECT_NEAR(r.Core, c.core, 1e-3f) << c.name;
        EXPECT_NEAR(r.Outer, c.outer, 1e-3f) << c.name;
    }
    // Within the budget the radii are the plain ones, bit for bit.
    const WireRenderer::Radii plain = WireRenderer::HeldRadii(0.9f, 1.4f, 10080, 1280, 720);
    EXPECT_EQ(plain.Core, 0.9f);
    EXPECT_EQ(plain.Outer, 0.9f + 1.4f);
}

TEST(WireRendererTest, AHugeWidthVisitsABoundedNumberOfPixels) {
    // 2000 short segments on a 256 × 256 frame: unbounded, each would visit the whole frame
    // (2000 frames of work). Held to an outer radius of about 11, each visits at most
    // (2 × 11 + 5)² pixels, under 23 frames in all.
    constexpr int kSize = 256, kCount = 2000;
    std::vector<float> x0, y0, x1, z;
    for (int i = 0; i < kCount; ++i) {
        const float column = 8.0f + static_cast<float>(i % 50) * 5.0f, row = 8.0f + static_cast<float>(i / 50) * 6.0f;
        x0.push_back(column / 128.0f - 1.0f);
        x1.push_back((column + 2.0f) / 128.0f - 1.0f);
        y0.push_back(1.0f - row / 128.0f);
        z.push_back(0.0f);
    }
    const std::vector<uint32_t> colours(kCount, 0x406080);
    const std::vector<float> intensities(kCount, 1.0f);
    for (bool additive : {true, false}) {
        WireRenderer w(kSize, kSize);
        FrameBuffer fb(kSize, kSize);
        w.BeginFrame(-1, 90);
        w.DrawSegments(fb, {x0, y0, z, x1, y0, z, colours, intensities, kCount},
                       {.Thickness = 1e4f, .Glow = 1e4f, .Additive = additive});
        EXPECT_GT(w.LastPixelVisits(), 0);
        EXPECT_LE(w.LastPixelVisits(), int64_t{23} * kSize * kSize) << additive;
        EXPECT_EQ(fb.Pixels[128 * kSize + 128] >> 24, 255u); // the held lines still cover the middle
    }
}

} // namespace WireRendererTestFile
