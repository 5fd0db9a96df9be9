#include "rendering/Blob2DRenderer.h"
#include "rendering/Blob2DFieldMotion.h"
#include "pipeline/RenderPipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "rendering/ParallelRender.h"
#include "support/TestFrames.h"

namespace Blob2DRendererTestFile {

using namespace Orvanti::Effects::Sources;
using Orvanti::Rendering::FrameBuffer;

using TestFrames::Solid;

namespace {
float FieldSum(const Blob2DRenderer& r) { return std::accumulate(r.FieldPlane.begin(), r.FieldPlane.end(), 0.0f); }
} // namespace

TEST(Blob2DRenderer, TooSmallOrWeakBlobsChangeNothing) {
    Blob2DRenderer r;
    r.Begin(32, 32);
    r.AddBlob(10, 10, 0.5f, 1.0f, 1.0f);
    r.AddBlob(10, 10, 5.0f, 0.0f, 1.0f);
    r.AddBlob(-50, -50, 5.0f, 1.0f, 1.0f); // reaches nothing
    EXPECT_FALSE(r.HasContent());
    EXPECT_EQ(FieldSum(r), 0.0f);
}

TEST(Blob2DRenderer, DirtyRectangleCoversTheBoundsNotJustTheField) {
    Blob2DRenderer r;
    r.Begin(32, 32);
    r.AddBlob(10, 10, 0.6f, 2.0f, 0.5f);
    EXPECT_EQ(r.DirtyMinX, 9);
    EXPECT_EQ(r.DirtyMinY, 9);
    EXPECT_EQ(r.DirtyMaxX, 12);
    EXPECT_EQ(r.DirtyMaxY, 12);
    EXPECT_FLOAT_EQ(r.FieldPlane[10 * 32 + 10], 2.0f);
    EXPECT_FLOAT_EQ(r.WeightPlane[10 * 32 + 10], 1.0f);
    EXPECT_FLOAT_EQ(FieldSum(r), 2.0f);
    // A blob centred outside whose radius reaches in adds only the inside part.
    Blob2DRenderer e;
    e.Begin(8, 8);
    e.AddBlob(-1.0f, 3.0f, 2.0f, 1.0f, 1.0f);
    EXPECT_EQ(e.DirtyMinX, 0);
    EXPECT_EQ(e.DirtyMaxX, 2);
    EXPECT_FLOAT_EQ(e.FieldPlane[3 * 8 + 0], std::pow(1.0f - 0.25f, 3.0f));
}

TEST(Blob2DRenderer, CompositeMaskAtAndAboveThreshold) {
    Blob2DRenderer r;
    const FrameBuffer white = Solid(16, 16, 0xFFFFFFFF);
    // Field exactly at the threshold is outside.
    r.Begin(16, 16);
    r.AddBlob(8, 8, 3.0f, 0.5f, 1.0f);
    FrameBuffer d = Solid(16, 16, 0xFF000000);
    r.CompositeMask(d, white, 0.5f, 0.06f, 1.0f);
    EXPECT_EQ(d.Pixels[8 * 16 + 8], 0xFF000000u);
    // Deep inside at opacity 1 the weight is 255, not 256.
    r.Begin(16, 16);
    r.AddBlob(8, 8, 3.0f, 10.0f, 1.0f);
    r.CompositeMask(d, white, 0.2f, 0.06f, 1.0f);
    EXPECT_EQ(d.Pixels[8 * 16 + 8], 0xFFFEFEFEu);
    EXPECT_EQ(d.Pixels[0], 0xFF000000u);
    // Transparent source pixels leave the destination alone.
    r.Begin(16, 16);
    r.AddBlob(8, 8, 3.0f, 10.0f, 1.0f);
    FrameBuffer d2 = Solid(16, 16, 0xFF112233);
    r.CompositeMask(d2, Solid(16, 16, 0x00FFFFFF), 0.2f, 0.06f, 1.0f);
    EXPECT_EQ(d2.Pixels[8 * 16 + 8], 0xFF112233u);
    // Buffers of another size: nothing drawn.
    r.Begin(16, 16);
    r.AddBlob(8, 8, 3.0f, 10.0f, 1.0f);
    FrameBuffer wrong = Solid(8, 8, 0xFF000000);
    r.CompositeMask(wrong, Solid(8, 8, 0xFFFFFFFF), 0.2f, 0.06f, 1.0f);
    EXPECT_EQ(wrong.Pixels[0], 0xFF000000u);
}

TEST(Blob2DRenderer, ResolveRecordsTheAreaTheNextBeginClears) {
    Blob2DRenderer r;
    r.Begin(16, 16);
    r.AddBlob(8, 8, 3.0f, 1.0f, 1.0f);
    Blob2DResolveStyle style{};
    style.Threshold = 0.1f; // Opacity 0: nothing drawn, rectangle still recorded
    FrameBuffer t = Solid(16, 16, 0xFF000000);
    r.Resolve(t, style);
    EXPECT_EQ(t.Pixels[8 * 16 + 8], 0xFF000000u);
    r.Begin(16, 16);
    EXPECT_EQ(FieldSum(r), 0.0f);
    // A new size discards everything.
    r.AddBlob(8, 8, 3.0f, 1.0f, 1.0f);
    r.Begin(12, 12);
    EXPECT_EQ(r.FieldPlane.size(), 144u);
    EXPECT_EQ(FieldSum(r), 0.0f);
}

TEST(Blob2DRenderer, FillReplacesAndOutlineDrawsOnlyTheBand) {
    Blob2DRenderer r;
    r.Begin(40, 40);
    r.AddBlob(20, 20, 12.0f, 1.0f, 1.0f);
    Blob2DResolveStyle fill{};
    fill.Threshold = 0.2f;
    fill.Softness = 0.01f;
    fill.EdgeR = fill.CoreR = 1.0f;
    fill.CoreRange = 1.0f;
    fill.Opacity = 1.0f;
    FrameBuffer t = Solid(40, 40, 0xFF000000);
    r.Resolve(t, fill);
    EXPECT_EQ(t.Pixels[20 * 40 + 20], 0xFFFF0000u);
    EXPECT_EQ(t.Pixels[0], 0xFF000000u);

    r.Begin(40, 40);
    r.AddBlob(20, 20, 12.0f, 1.0f, 1.0f);
    Blob2DResolveStyle outline{};
    outline.Threshold = 0.2f;
    outline.EdgeG = 1.0f;
    outline.Opacity = 1.0f;
    outline.OutlineWidth = 2.0f;
    outline.OutlineSoftness = 1.0f;
    FrameBuffer o = Solid(40, 40, 0xFF000000);
    r.Resolve(o, outline);
    EXPECT_EQ(o.Pixels[20 * 40 + 20], 0xFF000000u); // interior untouched with Fill 0
    // The iso line 0.2 crosses the x axis at d = r × sqrt(1 − 0.2^(1/3)) ≈ 7.6 pixels.
    EXPECT_EQ(o.Pixels[20 * 40 + 28] & 0x0000FF00u, 0x0000FF00u);
}

TEST(Blob2DFieldMotion, HashValues) {
    EXPECT_EQ(Blob2DFieldMotion::Hash01(0, 0), 0.0f);
    EXPECT_NEAR(Blob2DFieldMotion::Hash01(1, 0), 0.2631844f, 1e-6f);
    EXPECT_NEAR(Blob2DFieldMotion::Hash01(0, 1), 0.9930273f, 1e-6f);
    EXPECT_NEAR(Blob2DFieldMotion::Hash01(1, 1), 0.757725f, 1e-6f);
}

TEST(Blob2DFieldMotion, CountIsClampedToOneThrough256) {
    auto field = [](int count) {
        Blob2DRenderer r;
        r.Begin(64, 48);
        Blob2DFieldMotion::Emit(r, count, 0.05f, 0.4f, 0.1f, 0.5f, 1.0f, 7, 1.5f, 64, 48);
        return r.FieldPlane;
    };
    EXPECT_EQ(field(0), field(1));
    EXPECT_EQ(field(-3), field(1));
    EXPECT_EQ(field(1000), field(256));
    EXPECT_NE(field(255), field(256));
    EXPECT_NE(field(1), field(2));
}

TEST(Blob2DFieldMotion, StartPositionsAndBounds) {
    // At time 0 blob i sits at (ox + rx·h0, oy + ry·h1); with one blob the field peaks there.
    Blob2DRenderer r;
    r.Begin(200, 100);
    Blob2DFieldMotion::Emit(r, 1, 0.2f, 0.0f, 0.3f, 0.0f, 1.0f, 5, 0.0f, 200, 100);
    const float x = 200.0f * Blob2DFieldMotion::Hash01(0, 5), y = 100.0f * Blob2DFieldMotion::Hash01(0, 5 + 4177);
    const auto peak = std::max_element(r.FieldPlane.begin(), r.FieldPlane.end()) - r.FieldPlane.begin();
    EXPECT_NEAR(static_cast<float>(peak % 200), x, 1.0f);
    EXPECT_NEAR(static_cast<float>(peak / 200), y, 1.0f);
    // Bounds 0: centres stay in the central 5 % box (radius 1 pixel here).
    Blob2DRenderer c;
    c.Begin(200, 100);
    Blob2DFieldMotion::Emit(c, 256, 0.0f, 0.0f, 0.5f, 1.0f, 0.0f, 3, 12.3f, 200, 100);
    EXPECT_GE(c.DirtyMinX, 95 - 2);
    EXPECT_LE(c.DirtyMaxX, 105 + 3);
    EXPECT_GE(c.DirtyMinY, 47 - 2);
    EXPECT_LE(c.DirtyMaxY, 53 + 3);
}

TEST(Blob2DRenderer, FourLaneAndScalarFieldsAreIdentical) {
    auto field = [](bool simd) {
        const TestFrames::ScopedValue<std::atomic<bool>> mode(Orvanti::Rendering::RenderPipeline::UseSimd, simd);
        Blob2DRenderer r;
        r.Begin(101, 67); // odd width: every row ends in the scalar tail
        Blob2DFieldMotion::Emit(r, 16, 0.2f, 0.4f, 0.1f, 0.5f, 1.0f, 9, 3.25f, 101, 67);
        r.AddBlob(-3.3f, 20.7f, 9.1f, 0.7f, -2.0f);
        // Spans: swapped ends, cut by either edge, narrower than the ramp's 1e-4, a NaN end
        // (its ramp is NaN: the weights must carry it the same way), a radius past the frame.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        struct Span {
            int Row;
            float X0, X1, Radius, Strength, W0, W1;
        } spans[] = {{3, 40.2f, 12.7f, 5.5f, 0.8f, 0.1f, 0.9f},  {4, -7.0f, 20.0f, 3.0f, 1.2f, -1.0f, 2.0f},
                     {4, 90.0f, 130.0f, 6.0f, 0.5f, 0.3f, 0.3f},  {30, 50.0f, 50.00001f, 4.0f, 0.7f, 0.0f, 1.0f},
                     {31, nan, 60.0f, 4.0f, 0.7f, 0.0f, 1.0f},     {32, 20.0f, nan, 4.0f, 0.7f, 0.0f, 1.0f},
                     {40, 10.0f, 20.0f, 1e6f, 0.9f, 1.0f, 0.0f},   {40, 33.3f, 66.6f, 0.3f, 2.0f, 0.5f, 0.25f}};
        for (const Span& s : spans) r.AddSpanRow(s.Row, s.X0, s.X1, s.Radius, s.Strength, s.W0, s.W1);
        // Bit patterns, so that NaN cells compare too.
        std::vector<uint32_t> bits;
        for (const auto* plane : {&r.FieldPlane, &r.WeightPlane})
            for (float v : *plane) bits.push_back(std::bit_cast<uint32_t>(v));
        return bits;
    };
    EXPECT_EQ(field(true), field(false));
}

TEST(Blob2DRenderer, FourLaneAndScalarMaskCompositesAreIdentical) {
    const FrameBuffer source = TestFrames::Random(101, 67, 3);
    const FrameBuffer base = TestFrames::Random(101, 67, 4);
    for (float opacity : {1.0f, 0.37f, 0.004f}) {
        auto composite = [&](bool simd) {
            const TestFrames::ScopedValue<std::atomic<bool>> mode(Orvanti::Rendering::RenderPipeline::UseSimd, simd);
            Blob2DRenderer r;
            r.Begin(101, 67);
            Blob2DFieldMotion::Emit(r, 16, 0.2f, 0.4f, 0.1f, 0.5f, 1.0f, 9, 3.25f, 101, 67);
            FrameBuffer d = base;
            r.CompositeMask(d, source, 0.2f, 0.3f, opacity);
            return d.Pixels;
        };
        const auto vector = composite(true);
        EXPECT_EQ(vector, composite(false)) << opacity;
        if (opacity > 0.3f) {
            EXPECT_NE(vector, base.Pixels);
        }
    }
}

TEST(Blob2DRenderer, FourLaneAndScalarOutlinesAreIdentical) {
    const FrameBuffer base = TestFrames::Random(101, 67, 5);
    struct Case {
        float fill;
        bool additive;
        float width;
    } cases[] = {{0.0f, false, 2.0f}, {0.6f, false, 1.0f}, {1.0f, true, 3.5f}, {0.0f, true, 0.01f}};
    for (const Case& c : cases) {
        auto outline = [&](bool simd) {
            const TestFrames::ScopedValue<std::atomic<bool>> mode(Orvanti::Rendering::RenderPipeline::UseSimd, simd);
            Blob2DRenderer r;
            r.Begin(101, 67);
            Blob2DFieldMotion::Emit(r, 12, 0.15f, 0.4f, 0.1f, 0.5f, 1.0f, 4, 2.0f, 101, 67);
            Blob2DResolveStyle style{};
            style.Threshold = 0.3f;
            style.EdgeR = 0.9f;
            style.FillB = 0.7f;
            style.Fill = c.fill;
            style.Opacity = 0.8f;
            style.Additive = c.additive;
            style.OutlineWidth = c.width;
            style.OutlineSoftness = 1.5f;
            FrameBuffer t = base;
            r.Resolve(t, style);
            return t.Pixels;
        };
        const auto vector = outline(true);
        EXPECT_EQ(vector, outline(false)) << c.fill << " " << c.width;
        EXPECT_NE(vector, base.Pixels);
    }
}

namespace {
// Blobs of mixed weights (negative and above 1 too, so the shade clamps both ways) and a
// few spans, on a 101-pixel width so that every row ends in a scalar tail.
void FillField(Blob2DRenderer& r, float shift) {
    r.Begin(101, 67);
    Blob2DFieldMotion::Emit(r, 12, 0.15f, 0.4f, 0.1f, 0.5f, 1.0f, 4, 2.0f + shift, 101, 67);
    r.AddBlob(30.5f + shift, 20.0f, 14.0f, 0.9f, -0.7f);
    r.AddBlob(70.0f, 45.5f - shift, 11.0f, 1.3f, 2.5f);
    for (int y = 5; y < 60; y += 3)
        r.AddSpanRow(y, 10.0f + static_cast<float>(y), 50.0f - shift, 3.0f, 0.6f, -0.5f, 1.5f);
}

Blob2DResolveStyle FillStyle(float threshold, float shadeMin, float rim, bool additive, float opacity) {
    Blob2DResolveStyle s{};
    s.Threshold = threshold;
    s.Softness = 0.3f;
    s.EdgeR = 0.9f;
    s.EdgeG = 0.1f;
    s.EdgeB = 0.4f;
    s.CoreR = 0.2f;
    s.CoreG = 1.3f; // past 1: the bytes clamp
    s.CoreB = -0.2f;
    s.CoreRange = 0.5f;
    s.Rim = rim;
    s.RimRange = 0.35f;
    s.ShadeMin = shadeMin;
    s.Opacity = opacity;
    s.Additive = additive;
    return s;
}
} // namespace

TEST(Blob2DRenderer, FourLaneAndScalarFillsAreIdentical) {
    const FrameBuffer base = TestFrames::Random(101, 67, 6);
    struct Case {
        float threshold, shadeMin, rim;
        bool additive;
        float opacity;
    } cases[] = {
        {0.3f, 0.65f, 0.25f, false, 1.0f}, // the twister bar's kind: shaded, rim
        {0.3f, 0.0f, 0.0f, true, 0.8f},    // no shade, no rim, added
        {0.2f, 0.3f, -0.4f, true, 1.0f},   // a darkening rim, added onto bright pixels
        {-0.1f, 0.5f, 0.3f, false, 0.6f},  // every pixel inside; empty cells give weight 0 / 0
        {0.05f, 0.9f, 0.2f, false, 0.01f}, // so faint that most pixels stay as they were
    };
    for (const Case& c : cases) {
        auto fill = [&](bool simd) {
            const TestFrames::ScopedValue<std::atomic<bool>> mode(Orvanti::Rendering::RenderPipeline::UseSimd, simd);
            Blob2DRenderer r;
            FillField(r, 0.0f);
            FrameBuffer t = base;
            r.Resolve(t, FillStyle(c.threshold, c.shadeMin, c.rim, c.additive, c.opacity));
            return t.Pixels;
        };
        const auto vector = fill(true);
        EXPECT_EQ(vector, fill(false)) << c.threshold << " " << c.rim << " " << c.additive;
        EXPECT_NE(vector, base.Pixels);
    }
}

// A filled resolve clears the planes behind it; a renderer used frame after frame must
// still draw every frame as a fresh one would, whatever the previous frame covered or
// however it ended (filled, outlined, masked, or not resolved at all).
TEST(Blob2DRenderer, ReusedRendererDrawsEachFrameAsAFreshOne) {
    const FrameBuffer base = TestFrames::Random(101, 67, 7);
    enum class End { Fill, Outline, Mask, Unresolved, Invisible };
    const auto frame = [&](Blob2DRenderer& r, float shift, End end) {
        FillField(r, shift);
        FrameBuffer t = base;
        Blob2DResolveStyle style = FillStyle(0.25f, 0.6f, 0.2f, false, 1.0f);
        switch (end) {
            case End::Fill: r.Resolve(t, style); break;
            case End::Outline:
                style.OutlineWidth = 2.0f;
                style.OutlineSoftness = 1.0f;
                r.Resolve(t, style);
                break;
            case End::Mask: r.CompositeMask(t, TestFrames::Random(101, 67, 8), 0.25f, 0.2f, 1.0f); break;
            case End::Unresolved: break;
            case End::Invisible:
                style.Opacity = 0.0f;
                r.Resolve(t, style);
                break;
        }
        return t.Pixels;
    };
    const End ends[] = {End::Fill, End::Outline, End::Mask, End::Unresolved, End::Invisible};
    for (bool simd : {true, false}) {
        const TestFrames::ScopedValue<std::atomic<bool>> mode(Orvanti::Rendering::RenderPipeline::UseSimd, simd);
        Blob2DRenderer reused;
        for (int i = 0; i < 12; ++i) {
            const End end = ends[i % 5];
            const float shift = static_cast<float>((i * 7) % 5) * 9.0f - 18.0f; // large and small frames
            Blob2DRenderer fresh;
            EXPECT_EQ(frame(reused, shift, end), frame(fresh, shift, end)) << simd << " frame " << i;
        }
        // The planes of a filled frame are left clear.
        FillField(reused, 0.0f);
        FrameBuffer t = base;
        reused.Resolve(t, FillStyle(0.25f, 0.6f, 0.2f, false, 1.0f));
        EXPECT_EQ(FieldSum(reused), 0.0f);
        EXPECT_EQ(std::accumulate(reused.WeightPlane.begin(), reused.WeightPlane.end(), 0.0f), 0.0f);
        EXPECT_FALSE(reused.HasContent());
    }
}

TEST(Blob2DRenderer, HugeAndNonFiniteExtentsStayInsideTheFrame) {
    // The end column is ceil(edge) + 1: for an edge of 1e30 that sum overflowed int and the
    // blob or span vanished (or worse). Saturated, a radius of 1e30 covers the whole frame
    // with the field's centre value, since 1 / radius² is 0 in float.
    constexpr int kSize = 16;
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* Name;
        float X, Y, Radius;
        float Everywhere; // the field value expected in every pixel
    };
    const Case blobs[] = {
        {"radius 1e30", 8, 8, 1e30f, 1.0f},
        {"radius inf", 8, 8, inf, 1.0f},
        {"centre 1e30 away", 1e30f, 8, 1e30f, 0.0f}, // distance² is inf: inf * 0 adds nothing
        {"centre far below", -1e30f, -1e30f, 1e30f, 0.0f},
        {"centre NaN", nan, 8, 5, 0.0f},
    };
    const auto expectInsideAndEverywhere = [&](const Blob2DRenderer& r, float value) {
        EXPECT_GE(r.DirtyMinX, 0);
        EXPECT_GE(r.DirtyMinY, 0);
        EXPECT_LE(r.DirtyMaxX, kSize);
        EXPECT_LE(r.DirtyMaxY, kSize);
        for (float f : r.FieldPlane) ASSERT_EQ(f, value);
    };
    for (const Case& c : blobs) {
        SCOPED_TRACE(c.Name);
        Blob2DRenderer r;
        r.Begin(kSize, kSize);
        r.AddBlob(c.X, c.Y, c.Radius, 1.0f, 1.0f);
        expectInsideAndEverywhere(r, c.Everywhere);
    }

    // Spans: the whole row at the centre value; the weight ramps from 0 to 1 over 2e30, so
    // every column on screen sits at its middle.
    Blob2DRenderer r;
    r.Begin(kSize, 1);
    r.AddSpanRow(0, -1e30f, 1e30f, 1e30f, 1.0f, 0.0f, 1.0f);
    expectInsideAndEverywhere(r, 1.0f);
    for (float w : r.WeightPlane) EXPECT_EQ(w, 0.5f);
    Blob2DRenderer infinite;
    infinite.Begin(kSize, 1);
    infinite.AddSpanRow(0, 2.0f, 4.0f, inf, 1.0f, 1.0f, 1.0f);
    expectInsideAndEverywhere(infinite, 1.0f);

    // A moving-blob mask with the same values: four blobs of radius 1e30 * height give 4
    // everywhere; bounds of 1e30 throw them far off screen without writing outside.
    Blob2DRenderer mask;
    mask.Begin(kSize, kSize);
    Blob2DFieldMotion::Emit(mask, 4, 1e30f, 0.0f, 1.0f, 0.0f, 1.0f, 7, 3.0f, kSize, kSize);
    expectInsideAndEverywhere(mask, 4.0f);
    Blob2DRenderer scattered;
    scattered.Begin(kSize, kSize);
    Blob2DFieldMotion::Emit(scattered, 4, 0.2f, 0.5f, 1.0f, 0.5f, 1e30f, 7, 3.0f, kSize, kSize);
    for (float f : scattered.FieldPlane) ASSERT_TRUE(std::isfinite(f));
    EXPECT_LE(scattered.DirtyMaxX, kSize);
    EXPECT_LE(scattered.DirtyMaxY, kSize);
}

// Rows added on the pool must give the planes (bit for bit, overlapping bars summed in bar
// order) and the dirty rectangle of the same spans added one by one on the calling thread.
TEST(Blob2DRenderer, SpanRowsOnThePoolEqualSpansAddedOneByOne) {
    constexpr int kW = 200, kH = 150, kBars = 3, kFirst = 10, kRows = 130;
    std::vector<Blob2DRenderer::SpanRow> spans(static_cast<size_t>(kBars) * kRows);
    for (int j = 0; j < kBars; ++j)
        for (int i = 0; i < kRows; ++i) {
            const float c = 60.0f + 40.0f * static_cast<float>(j) + 10.0f * std::sin(0.1f * static_cast<float>(i));
            const float hw = 30.0f * std::cos(0.07f * static_cast<float>(i + 9 * j)); // negative: swapped ends
            const float strength = (i + j) % 17 == 0 ? 0.0f : 0.3f + 0.01f * static_cast<float>(i % 50);
            spans[static_cast<size_t>(j) * kRows + i] = {c - hw, c + hw, 4.0f + static_cast<float>(i % 7), strength,
                                                         0.2f, 0.9f};
        }
    spans[5] = {-1e30f, 1e30f, 1e30f, 1.0f, 0.0f, 1.0f}; // the whole row
    Blob2DRenderer one, pooled;
    one.Begin(kW, kH);
    pooled.Begin(kW, kH);
    for (int j = 0; j < kBars; ++j)
        for (int i = 0; i < kRows; ++i) {
            const auto& s = spans[static_cast<size_t>(j) * kRows + i];
            one.AddSpanRow(kFirst + i, s.X0, s.X1, s.Radius, s.Strength, s.Weight0, s.Weight1);
        }
    const bool was = Orvanti::Rendering::ParallelRender::UseParallel.exchange(true);
    pooled.AddSpanRows(kFirst, kRows, kBars, spans.data());
    Orvanti::Rendering::ParallelRender::UseParallel = was;
    EXPECT_TRUE(one.FieldPlane == pooled.FieldPlane);
    EXPECT_TRUE(one.WeightPlane == pooled.WeightPlane);
    EXPECT_EQ(std::vector<int>({one.DirtyMinX, one.DirtyMinY, one.DirtyMaxX, one.DirtyMaxY}),
              std::vector<int>({pooled.DirtyMinX, pooled.DirtyMinY, pooled.DirtyMaxX, pooled.DirtyMaxY}));
    EXPECT_EQ(pooled.DirtyMinY, kFirst);
}

} // namespace Blob2DRendererTestFile
