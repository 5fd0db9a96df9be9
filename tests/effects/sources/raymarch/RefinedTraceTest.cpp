// The refined trace: which pixels it blends and which it traces (smooth shading, a surface
// edge, a near miss, the tolerance), that every pixel of any size is written, and that a
// negative tolerance traces every pixel; the same from a first pass at every fourth pixel.
#include "effects/sources/raymarch/RefinedTrace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

namespace RefinedTraceTestFile {

using namespace Orvanti::Effects::Sources;

struct Picture {
    std::function<uint32_t(int, int)> Colour;
    std::function<uint8_t(int, int)> Tag = [](int, int) { return uint8_t{1}; };
};

struct Result {
    std::vector<uint32_t> Pixels;
    std::vector<uint8_t> Traced;  // 1 where the pixel went through the tracer
    int64_t TracedCount = 0;
};

Result Draw(RefinedTrace& trace, int w, int h, int tolerance, const Picture& picture, int coarseTolerance = -1) {
    Result r{std::vector<uint32_t>(static_cast<size_t>(w) * h, 0x12345678u), std::vector<uint8_t>(static_cast<size_t>(w) * h, 0)};
    trace.Render(w, h, r.Pixels.data(), tolerance, [&](TraceBatch& b) {
        for (int i = 0; i < b.Count; ++i) {
            b.Colours[i] = picture.Colour(b.Xs[i], b.Ys[i]);
            b.Tags[i] = picture.Tag(b.Xs[i], b.Ys[i]);
            r.Traced[static_cast<size_t>(b.Ys[i]) * w + b.Xs[i]]++;  // distinct pixels: no race
        }
    }, coarseTolerance);
    r.TracedCount = trace.TracedLastFrame();
    return r;
}

uint32_t Grey(int v) {
    const uint32_t c = static_cast<uint32_t>(std::clamp(v, 0, 255));
    return 0xFF000000u | c << 16 | c << 8 | c;
}

TEST(RefinedTraceTest, SmoothShadingIsBlendedFromAQuarterOfTheRays) {
    // A ramp of one level a pixel: every blended pixel is the exact value (means of a linear ramp).
    RefinedTrace trace;
    const int w = 101, h = 61;
    const Picture ramp{[](int x, int y) { return Grey(x + y); }};
    const Result r = Draw(trace, w, h, 4, ramp);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ASSERT_EQ(r.Pixels[y * w + x], Grey(x + y)) << x << "," << y;
    // Odd sizes: every pixel between traced ones has all its neighbours, so only the first pass traces.
    EXPECT_EQ(r.TracedCount, static_cast<int64_t>((w + 1) / 2) * ((h + 1) / 2));
    for (uint8_t t : r.Traced) EXPECT_LE(t, 1);
    // From every fourth pixel (the ramp spreads 8 levels over a diagonal there): a sixteenth.
    const Result c = Draw(trace, w, h, 4, ramp, 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ASSERT_EQ(c.Pixels[y * w + x], Grey(x + y)) << "coarse " << x << "," << y;
    EXPECT_EQ(c.TracedCount, static_cast<int64_t>((w + 3) / 4) * ((h + 3) / 4));
    for (uint8_t t : c.Traced) EXPECT_LE(t, 1);
    // A coarse tolerance under the ramp's spread traces every other pixel of every other row.
    EXPECT_EQ(Draw(trace, w, h, 4, ramp, 3).TracedCount, static_cast<int64_t>((w + 1) / 2) * ((h + 1) / 2));
}

TEST(RefinedTraceTest, TracesWhereTheNeighboursDisagree) {
    RefinedTrace trace;
    const int w = 40, h = 20;
    struct Case {
        const char* name;
        Picture picture;
        int tolerance;
        std::function<bool(int, int)> mustTrace;
    };
    const Case cases[] = {
        // Another surface from x = 17 on, in the same colour: the tag alone sends x = 16..18 to the tracer.
        {"surface edge", {[](int, int) { return Grey(100); }, [](int x, int) { return uint8_t(x >= 17 ? 2 : 1); }}, 8,
         [](int x, int) { return x == 17; }},
        // A colour step of 9 levels over the tolerance of 8.
        {"colour step", {[](int x, int) { return Grey(x >= 17 ? 109 : 100); }}, 8, [](int x, int) { return x == 17; }},
        // A near miss at the traced x = 16: its neighbours cannot be blended through it.
        {"near miss", {[](int, int) { return Grey(100); }, [](int x, int) { return uint8_t(x == 16 ? 1 | kTagNearMiss : 1); }}, 8,
         [](int x, int y) { return x == 15 || x == 17 || (x == 16 && y % 2 == 1); }},
    };
    for (const int coarse : {-1, 8})
        for (const Case& c : cases) {
            const Result r = Draw(trace, w, h, c.tolerance, c.picture, coarse);
            for (int y = 0; y < h - 1; ++y)
                for (int x = 0; x < w - 1; ++x) {
                    if (c.mustTrace(x, y)) {
                        EXPECT_EQ(r.Traced[y * w + x], 1) << c.name << coarse << " " << x << "," << y;
                    }
                    EXPECT_EQ(r.Pixels[y * w + x], c.picture.Colour(x, y)) << c.name << coarse << " " << x << "," << y;
                }
            // Away from the edge the blend still applies.
            EXPECT_EQ(r.Traced[4 * w + 5], 0) << c.name << coarse;
        }
    // The colour step blends once the tolerance covers it, to the rounded mean.
    const Result r = Draw(trace, w, h, 9, cases[1].picture);
    EXPECT_EQ(r.Traced[2 * w + 17], 0);
    EXPECT_EQ(r.Pixels[2 * w + 17], Grey(105));
}

TEST(RefinedTraceTest, WritesEveryPixelOfAnySizeAndTracesAllBelowZeroTolerance) {
    RefinedTrace trace;
    const Picture noise{[](int x, int y) { return 0xFF000000u | static_cast<uint32_t>((x * 7919 + y * 104729) % 0xFFFFFF); }};
    const Picture flat{[](int, int) { return 0xFF203040u; }};
    for (auto [w, h] : {std::pair{1, 1}, {2, 2}, {1, 7}, {8, 1}, {3, 5}, {64, 33}, {130, 2}}) {
        for (int tolerance : {-1, 0, 255})
            for (int coarse : {-1, 0, 255}) {
                const Result r = Draw(trace, w, h, tolerance, flat, coarse);
                for (size_t i = 0; i < r.Pixels.size(); ++i) ASSERT_EQ(r.Pixels[i], 0xFF203040u) << w << "x" << h;
                if (tolerance < 0) {
                    EXPECT_EQ(r.TracedCount, static_cast<int64_t>(w) * h);
                }
            }
        // Noise never blends at tolerance 0 (neighbours differ), so the result is the traced picture.
        for (int coarse : {-1, 0}) {
            const Result r = Draw(trace, w, h, 0, noise, coarse);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (!r.Traced[y * w + x]) {
                        // Blended only where the neighbours were equal, which this noise never is across a pixel.
                        ADD_FAILURE() << "blended " << x << "," << y << " of " << w << "x" << h;
                    }
        }
    }
}

} // namespace RefinedTraceTestFile
