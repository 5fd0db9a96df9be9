#include "rendering/TextRenderer.h"

#include "platform/BundledFonts.h"
#include "rendering/FrameBuffer.h"
#include "support/HangWatchdog.h"
#include "support/InkBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>

namespace TextRendererTestFile {

using namespace Orvanti::Platform;
using Orvanti::Core::BundledFonts;
using Orvanti::Rendering::FrameBuffer;

namespace {

constexpr uint32_t kTransparentWhite = 0x00FFFFFFu;

Font Anton(float px, FontStyle style = FontStyle::Regular) {
    const FontFamily* family = BundledFonts::FindFamily("Anton");
    if (!family) throw std::runtime_error("Anton missing from the collection");
    return Font::FromFamily(*family, px, style);
}

using Box = Orvanti::Tests::InkBounds;
using Orvanti::Tests::InkBox;

} // namespace

TEST(TextRendererTest, StringCentredInRectLandsCentred) {
    Font font = Anton(40.0f);
    FrameBuffer fb(400, 240);
    TextRenderer g(fb);
    g.Clear(kTransparentWhite);
    const RectF layout{50.0f, 20.0f, 200.0f, 160.0f}; // centre (150, 100), not the canvas centre
    g.DrawString("HH\nHHHH", font, 0xFF000000u, layout);

    // Two lines, the block centred: line k's baseline = top of block + ascent + k line heights.
    const float top = 100.0f - font.LineHeight(); // block of two lines
    const float baseline0 = top + font.Ascent();
    const float baseline1 = baseline0 + font.LineHeight();
    const Box line0 = InkBox(fb, 0, static_cast<int>(baseline0) + 1);
    const Box line1 = InkBox(fb, static_cast<int>(baseline0) + 2, fb.Height);
    ASSERT_FALSE(line0.Empty());
    ASSERT_FALSE(line1.Empty());
    EXPECT_NEAR(line0.CentreX(), 150.0f, 2.0f);
    EXPECT_NEAR(line1.CentreX(), 150.0f, 2.0f);
    EXPECT_NEAR(line0.MaxY + 1, baseline0, 2.0f);
    EXPECT_NEAR(line1.MaxY + 1, baseline1, 2.0f);
    EXPECT_GT(line1.MaxX - line1.MinX, line0.MaxX - line0.MinX); // four letters against two
}

TEST(TextRendererTest, TransformedStringLandsWhereTheTransformSays) {
    struct Case {
        float Degrees, ScaleX, ScaleY, Tolerance;
    };
    const Case cases[] = {{90, 1, 1, 2}, {180, 1, 1, 2}, {-90, 1, 1, 2}, {30, 1, 1, 2}, {90, 2, 1, 3}};
    Font font = Anton(32.0f);

    // The reference: the same string upright at (0, 0), seen through a plain translation.
    FrameBuffer upright(300, 300);
    TextRenderer reference(upright);
    reference.Clear(kTransparentWhite);
    reference.TranslateTransform(20, 20);
    reference.DrawString("HHH", font, 0xFF000000u, PointF{0, 0});
    const Box local = InkBox(upright);
    ASSERT_FALSE(local.Empty());
    const float lx0 = local.MinX - 20.0f, lx1 = local.MaxX + 1 - 20.0f;
    const float ly0 = local.MinY - 20.0f, ly1 = local.MaxY + 1 - 20.0f;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.Degrees);
        FrameBuffer fb(300, 300);
        TextRenderer g(fb);
        g.Clear(kTransparentWhite);
        g.TranslateTransform(150, 150);
        g.RotateTransform(c.Degrees);
        g.ScaleTransform(c.ScaleX, c.ScaleY);
        g.DrawString("HHH", font, 0xFF000000u, PointF{0, 0});
        const Box drawn = InkBox(fb);

        // Scale, then rotate clockwise (y down), then translate each corner of the upright box.
        const double r = c.Degrees * 3.14159265358979 / 180.0;
        float ex0 = 1e9f, ex1 = -1e9f, ey0 = 1e9f, ey1 = -1e9f;
        for (float x : {lx0, lx1})
            for (float y : {ly0, ly1}) {
                const double sx = x * c.ScaleX, sy = y * c.ScaleY;
                const float px = static_cast<float>(150 + sx * std::cos(r) - sy * std::sin(r));
                const float py = static_cast<float>(150 + sx * std::sin(r) + sy * std::cos(r));
                ex0 = std::min(ex0, px), ex1 = std::max(ex1, px), ey0 = std::min(ey0, py), ey1 = std::max(ey1, py);
            }
        if (std::fmod(std::fabs(c.Degrees), 90.0f) != 0.0f) {
            // A turned box's corners bound it loosely; the centre still has to agree.
            EXPECT_NEAR(drawn.CentreX(), (ex0 + ex1) * 0.5f, c.Tolerance);
            EXPECT_NEAR(drawn.CentreY(), (ey0 + ey1) * 0.5f, c.Tolerance);
            continue;
        }
        EXPECT_NEAR(drawn.MinX, ex0, c.Tolerance);
        EXPECT_NEAR(drawn.MaxX + 1, ex1, c.Tolerance);
        EXPECT_NEAR(drawn.MinY, ey0, c.Tolerance);
        EXPECT_NEAR(drawn.MaxY + 1, ey1, c.Tolerance);
    }
}

TEST(TextRendererTest, StraightAlphaFillsKeepExactBytes) {
    // Worked by hand: a = sa + da(1 - sa); c = (cs sa + cd da (1 - sa)) / a, rounded.
    struct Case {
        uint32_t Destination, Brush, Expected;
    };
    const Case cases[] = {
        {0x00FFFFFFu, 0x80FF0000u, 0x80FF0000u}, // over transparent the colour stays exact
        {0xFF0000FFu, 0x80FF0000u, 0xFF80007Fu}, // 255 * 128/255 = 128, 255 * 127/255 = 127
        {0x800000FFu, 0x80FF0000u, 0xC0AA0055u}, // a = 191.75, r = 170.2, b = 84.8
        {0x00000000u, 0xFF123456u, 0xFF123456u},
        {0x40ABCDEFu, 0x00FF0000u, 0x40ABCDEFu}, // a clear brush changes nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Brush);
        FrameBuffer fb(8, 8);
        TextRenderer g(fb);
        g.Clear(c.Destination);
        g.FillRectangle(c.Brush, 2.0f, 2.0f, 4.0f, 4.0f);
        EXPECT_EQ(fb.Pixels[3 * 8 + 3], c.Expected);
        EXPECT_EQ(fb.Pixels[0], c.Destination);
        EXPECT_EQ(fb.Pixels[6 * 8 + 6], c.Destination);
    }

    // Half a pixel covered over transparent white: half alpha, colour bytes still exact.
    FrameBuffer fb(8, 8);
    TextRenderer g(fb);
    g.Clear(kTransparentWhite);
    g.FillRectangle(0xFF204060u, 2.5f, 2.0f, 3.0f, 4.0f);
    const uint32_t edge = fb.Pixels[3 * 8 + 2];
    EXPECT_NEAR(static_cast<int>(edge >> 24), 128, 1);
    EXPECT_EQ(edge & 0xFFFFFFu, 0x204060u);
    EXPECT_EQ(fb.Pixels[3 * 8 + 3], 0xFF204060u);
}

TEST(TextRendererTest, TransformStackOrderAndSaveRestore) {
    struct Case {
        const char* Name;
        std::function<void(TextRenderer&)> Setup;
        RectF Rect;
        std::function<bool(float, float)> Inside; // the filled area on screen
    };
    const Case cases[] = {
        {"translate then scale", [](TextRenderer& g) { g.TranslateTransform(10, 5); g.ScaleTransform(2, 3); },
         {0, 0, 10, 10}, [](float x, float y) { return x >= 10 && x <= 30 && y >= 5 && y <= 35; }},
        {"scale then translate", [](TextRenderer& g) { g.ScaleTransform(2, 2); g.TranslateTransform(10, 0); },
         {0, 0, 5, 5}, [](float x, float y) { return x >= 20 && x <= 30 && y >= 0 && y <= 10; }},
        {"rotate 90 clockwise", [](TextRenderer& g) { g.TranslateTransform(30, 10); g.RotateTransform(90); },
         {0, 0, 10, 5}, [](float x, float y) { return x >= 25 && x <= 30 && y >= 10 && y <= 20; }},
        {"restore drops the translation",
         [](TextRenderer& g) { g.Save(); g.TranslateTransform(20, 20); g.Restore(); },
         {0, 0, 4, 4}, [](float x, float y) { return x >= 0 && x <= 4 && y >= 0 && y <= 4; }},
        {"restore keeps what was saved",
         [](TextRenderer& g) { g.TranslateTransform(5, 5); g.Save(); g.ScaleTransform(3, 3); g.Restore(); },
         {0, 0, 4, 4}, [](float x, float y) { return x >= 5 && x <= 9 && y >= 5 && y <= 9; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FrameBuffer fb(40, 40);
        TextRenderer g(fb);
        g.Clear(0);
        c.Setup(g);
        g.FillRectangle(0xFFFFFFFFu, c.Rect.X, c.Rect.Y, c.Rect.Width, c.Rect.Height);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const float cx = x + 0.5f, cy = y + 0.5f;
                const bool deepInside = c.Inside(cx - 0.6f, cy - 0.6f) && c.Inside(cx + 0.6f, cy + 0.6f);
                const bool farOutside = !c.Inside(cx - 0.6f, cy - 0.6f) && !c.Inside(cx + 0.6f, cy + 0.6f) &&
                                        !c.Inside(cx - 0.6f, cy + 0.6f) && !c.Inside(cx + 0.6f, cy - 0.6f);
                const uint32_t p = fb.Pixels[static_cast<size_t>(y) * 40 + x];
                if (deepInside) {
                    EXPECT_EQ(p, 0xFFFFFFFFu) << x << "," << y;
                }
                if (farOutside) {
                    EXPECT_EQ(p, 0u) << x << "," << y;
                }
            }
    }
}

TEST(TextRendererTest, FontsResolveByCollectionThenSystemName) {
    EXPECT_EQ(Anton(20).FamilyName(), "Anton");
    // Liberation Sans stands in for Arial through fontconfig's metric aliases.
    EXPECT_EQ(Font::FromName("Arial", 20, FontStyle::Regular).FamilyName(), "Arial");
    EXPECT_EQ(Font::FromName("Liberation Sans", 20, FontStyle::Regular).FamilyName(), "Liberation Sans");
    const Font unknown = Font::FromName("NoSuchFamilyQwerty", 20, FontStyle::Regular);
    EXPECT_NE(unknown.FamilyName(), "NoSuchFamilyQwerty");
    EXPECT_FALSE(unknown.FamilyName().empty());
    // A real bold face where one exists, synthetic emboldening where it does not.
    EXPECT_FALSE(Font::FromName("Arial", 20, FontStyle::Bold).IsSyntheticBold());
    Font bold = Anton(60, FontStyle::Bold);
    Font regular = Anton(60);
    EXPECT_TRUE(bold.IsSyntheticBold());
    EXPECT_FALSE(regular.IsSyntheticBold());

    FrameBuffer a(200, 120), b(200, 120);
    TextRenderer ga(a), gb(b);
    ga.Clear(kTransparentWhite);
    gb.Clear(kTransparentWhite);
    ga.DrawString("I", regular, 0xFF000000u, PointF{50, 0});
    gb.DrawString("I", bold, 0xFF000000u, PointF{50, 0});
    const Box thin = InkBox(a), thick = InkBox(b);
    EXPECT_GT(thick.MaxX - thick.MinX, thin.MaxX - thin.MinX);
}

TEST(TextRendererTest, SizesAreClampedAndBadPositionsDrawNothing) {
    struct Case {
        float In, Out;
    };
    const Case cases[] = {{12.5f, 12.5f}, {0.0f, 1.0f}, {-5.0f, 1.0f}, {NAN, 1.0f}, {1e9f, 16384.0f}, {INFINITY, 16384.0f}};
    for (const Case& c : cases) EXPECT_EQ(Font::ClampEmSize(c.In), c.Out) << c.In;

    Font huge = Anton(1e9f);
    EXPECT_EQ(huge.EmSize(), Font::kMaxEmPx);
    FrameBuffer fb(64, 64);
    TextRenderer g(fb);
    g.Clear(kTransparentWhite);
    g.DrawString("W", huge, 0xFF000000u, PointF{-3000, -20000}); // mostly off screen: must not hang
    g.RotateTransform(33);
    g.DrawString("W", huge, 0xFF000000u, PointF{-3000, -20000});

    FrameBuffer clean(64, 64);
    TextRenderer gc(clean);
    gc.Clear(kTransparentWhite);
    Font small = Anton(20);
    gc.DrawString("A", small, 0xFF000000u, PointF{NAN, 10});
    gc.FillRectangle(0xFF000000u, 10, 10, INFINITY, 5);
    gc.FillRectangle(0xFF000000u, 10, 10, -5, 5);
    for (uint32_t p : clean.Pixels) ASSERT_EQ(p, kTransparentWhite);
}

TEST(TextRendererTest, MeasureCountsTrailingSpacesAndLines) {
    Font font = Anton(30);
    const SizeF one = font.MeasureString("A");
    const SizeF spaced = font.MeasureString("A  ");
    EXPECT_GT(font.Advance(U' '), 0.0f);
    EXPECT_FLOAT_EQ(spaced.Width, one.Width + 2 * font.Advance(U' '));
    EXPECT_FLOAT_EQ(one.Height, font.LineHeight());
    const SizeF lines = font.MeasureString("A\nAAA");
    EXPECT_FLOAT_EQ(lines.Height, 2 * font.LineHeight());
    EXPECT_FLOAT_EQ(lines.Width, font.MeasureString("AAA").Width);
    EXPECT_EQ(font.MeasureString("").Width, 0.0f);
    EXPECT_GT(font.Ascent(), 0.0f);
    EXPECT_GE(font.LineHeight(), font.Ascent() + font.Descent());
}

namespace {

// Everything the callers do: collection and system fonts, bold, transforms, rectangles.
std::vector<uint32_t> DrawScene() {
    Font title = Anton(36);
    Font bold = Anton(24, FontStyle::Bold);
    Font system = Font::FromName("Arial", 18, FontStyle::Regular);
    FrameBuffer fb(320, 200);
    TextRenderer g(fb);
    g.Clear(kTransparentWhite);
    g.FillRectangle(0xC8336699u, 0, 10.25f, 320, 7.5f);
    g.DrawString("LOADING", title, 0xFFFFFFFFu, RectF{0, 0, 320, 100});
    g.DrawStringCentered("Tovrel 1.0", system, 0xB0FF8800u, PointF{160, 120});
    g.Save();
    g.TranslateTransform(40, 150);
    g.RotateTransform(-12);
    g.ScaleTransform(1.3f, 0.8f);
    g.DrawString("greets", bold, 0x80FFFFFFu, PointF{0, 0});
    g.Restore();
    return fb.Pixels;
}

} // namespace

TEST(TextRendererTest, TwoThreadsDrawingAtOnceMatchOneThread) {
    // The threads start first, so in a fresh process they also race to fill the collection.
    std::vector<uint32_t> results[2][6];
    auto worker = [&](int index) {
        for (auto& result : results[index]) result = DrawScene();
    };
    std::thread first(worker, 0), second(worker, 1);
    first.join();
    second.join();
    const std::vector<uint32_t> reference = DrawScene();
    for (const auto& perThread : results)
        for (const auto& result : perThread) EXPECT_TRUE(result == reference);
}

namespace {
// Worst channel difference (alpha included) between two pictures.
int WorstDifference(const FrameBuffer& a, const FrameBuffer& b) {
    int worst = 0;
    for (size_t i = 0; i < a.Pixels.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8)
            worst = std::max(worst, std::abs(static_cast<int>((a.Pixels[i] >> shift) & 0xFF) -
                                             static_cast<int>((b.Pixels[i] >> shift) & 0xFF)));
    return worst;
}
} // namespace

TEST(TextRendererTest, MergedCopiesMatchCopiesDrawnInTurn) {
    // A glow-like disc of copies in a half-transparent colour over a ground that already
    // holds ink, plain and under a scale and a rotation: merged into one mask, the picture
    // may differ from one blend per copy only by the per-copy 8-bit rounding.
    Font font = Anton(40.0f);
    std::vector<std::array<int, 2>> offsets;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            if (dx * dx + dy * dy <= 9) offsets.push_back({dx, dy});
    struct Case { float scaleX, scaleY, degrees; uint32_t ground; };
    for (const Case c : {Case{1, 1, 0, kTransparentWhite}, Case{1, 1, 0, 0xFF102030u}, Case{1.3f, 0.8f, 0, kTransparentWhite},
                         Case{1, 1, 90, 0xFF000000u}, Case{0.7f, 0.7f, 30, 0x80406080u}}) {
        FrameBuffer merged(120, 120), inTurn(120, 120);
        for (FrameBuffer* fb : {&merged, &inTurn}) {
            TextRenderer r(*fb);
            r.Clear(c.ground);
            r.DrawCodePoint(U'O', font, 0xFFFFFFFFu, {50, 30}); // ink already there
            r.TranslateTransform(40, 30);
            if (c.degrees != 0) r.RotateTransform(c.degrees);
            if (c.scaleX != 1 || c.scaleY != 1) r.ScaleTransform(c.scaleX, c.scaleY);
            if (fb == &merged) {
                r.DrawCodePointCopies(U'W', font, 0x8CC040A0u, {0, 0}, offsets);
            } else {
                for (const auto& o : offsets) {
                    r.Save();
                    r.ResetTransform();
                    r.TranslateTransform(40.0f + o[0], 30.0f + o[1]);
                    if (c.degrees != 0) r.RotateTransform(c.degrees);
                    if (c.scaleX != 1 || c.scaleY != 1) r.ScaleTransform(c.scaleX, c.scaleY);
                    r.DrawCodePoint(U'W', font, 0x8CC040A0u, {0, 0});
                    r.Restore();
                }
            }
        }
        EXPECT_LE(WorstDifference(merged, inTurn), 3) << c.scaleX << " " << c.degrees;
        EXPECT_NE(merged.Pixels, std::vector<uint32_t>(merged.Pixels.size(), c.ground));
    }
}

TEST(TextRendererTest, AGlyphStretchedFlatBeyondSpanColumnsDrawsInPlace) {
    // Scaled 2000 × 0.05 the glyph is about 40 000 pixels wide and two tall: small enough in
    // area to keep as a mask, too wide for FreeType's 16-bit span columns.
    Font font = Anton(30.0f);
    FrameBuffer fb(64, 64);
    TextRenderer g(fb);
    g.Clear(kTransparentWhite);
    g.TranslateTransform(-20000.0f, 30.0f);
    g.ScaleTransform(2000.0f, 0.05f);
    g.DrawCodePoint(U'W', font, 0xFF000000u, {0.0f, 0.0f});
    int drawn = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (fb.Pixels[static_cast<size_t>(y) * 64 + x] != kTransparentWhite) {
                ++drawn;
                EXPECT_TRUE(y >= 30 && y <= 33) << y; // the line box squashed to about 2 rows
            }
    EXPECT_GT(drawn, 0); // the middle of the stretched W crosses the surface
}

TEST(TextRendererTest, GlyphsReachingFarPastTheSurfaceDrawAsOnALargerOne) {
    // Stretched to thousands of pixels (too large to keep as masks), the glyphs reach more
    // than the rasteriser's slack past a small surface, so their outlines are cut there;
    // a larger surface holds them whole. The small one must show its window of the large
    // one, taken where an edge crosses it: straight edges move by rounding only, and
    // FreeType flattens the pieces of a cut curve a little apart from the whole curve.
    Font font = Anton(100.0f);
    struct Case {
        char32_t Glyph;
        float ScaleX, ScaleY, Degrees;
    };
    const Case cases[] = {{U'W', 80.0f, 3.0f, 0.0f}, {U'H', 3.0f, 80.0f, 0.0f}, {U'W', 80.0f, 3.0f, 10.0f},
                          {U'S', 3.0f, 120.0f, 0.0f}, {U'O', 120.0f, 3.0f, 2.0f}};
    constexpr int kW = 200, kH = 120, kMargin = 8;
    for (const Case& c : cases) {
        const std::string what = std::string(1, static_cast<char>(c.Glyph)) + " " + std::to_string(c.Degrees);
        // The glyph's box on the device, about the top-left corner it turns and scales around.
        const FontGlyph& glyph = font.Glyph(c.Glyph);
        const double radians = c.Degrees * 3.14159265358979 / 180.0, cs = std::cos(radians), sn = std::sin(radians);
        double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
        for (float gx : {glyph.MinX, glyph.MaxX})
            for (float gy : {glyph.MinY, glyph.MaxY}) {
                const double u = c.ScaleX * gx, v = c.ScaleY * (gy + font.Ascent());
                x0 = std::min(x0, u * cs - v * sn), x1 = std::max(x1, u * cs - v * sn);
                y0 = std::min(y0, u * sn + v * cs), y1 = std::max(y1, u * sn + v * cs);
            }
        const int bigW = std::max(kW, static_cast<int>(x1 - x0) + 2 * kMargin);
        const int bigH = std::max(kH, static_cast<int>(y1 - y0) + 2 * kMargin);
        ASSERT_GT(std::max(bigW - kW, bigH - kH), 2 * 2048 + 100) << what; // the middle window cuts
        const float tx = static_cast<float>(kMargin - std::floor(x0)) + 0.25f;
        const float ty = static_cast<float>(kMargin - std::floor(y0)) + 0.5f;
        FrameBuffer big(bigW, bigH);
        {
            TextRenderer g(big);
            g.Clear(kTransparentWhite);
            g.TranslateTransform(tx, ty);
            g.RotateTransform(c.Degrees);
            g.ScaleTransform(c.ScaleX, c.ScaleY);
            g.DrawCodePoint(c.Glyph, font, 0xFF000000u, {0.0f, 0.0f});
        }
        // A window near the middle that holds ink and ground.
        int windowX = -1, windowY = -1;
        for (int step = 0; step < 40 && windowX < 0; ++step) {
            const int wx = std::clamp((bigW - kW) / 2 + (step % 2 ? 1 : -1) * (step / 2) * 20, 0, bigW - kW);
            const int wy = std::clamp((bigH - kH) / 2 + (step % 2 ? -1 : 1) * (step / 2) * 20, 0, bigH - kH);
            int inked = 0;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) inked += (big.Pixels[static_cast<size_t>(y + wy) * bigW + x + wx] >> 24) == 255;
            if (inked > 0 && inked < kW * kH) windowX = wx, windowY = wy;
        }
        ASSERT_GE(windowX, 0) << what;
        FrameBuffer small(kW, kH);
        TextRenderer g(small);
        g.Clear(kTransparentWhite);
        g.TranslateTransform(tx - static_cast<float>(windowX), ty - static_cast<float>(windowY));
        g.RotateTransform(c.Degrees);
        g.ScaleTransform(c.ScaleX, c.ScaleY);
        g.DrawCodePoint(c.Glyph, font, 0xFF000000u, {0.0f, 0.0f});
        int worst = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint32_t a = small.Pixels[static_cast<size_t>(y) * kW + x];
                const uint32_t b = big.Pixels[static_cast<size_t>(y + windowY) * bigW + x + windowX];
                worst = std::max(worst, std::abs(static_cast<int>(a >> 24) - static_cast<int>(b >> 24)));
            }
        EXPECT_LE(worst, 4) << what; // 0 measured for the straight edges, up to 4 for curves
    }
}

TEST(TextRendererTest, GlyphsStretchedThousandsFoldFillOnlyNearTheSurface) {
    // The rasteriser walks every cell an outline's edges cross: a glyph 8000 times taller
    // than wide once took seconds as a mask 240 000 pixels tall, and a glyph stretched on
    // both axes as long filled in place. Each must stay near the surface's own cost.
    Font font = Anton(30.0f);
    FrameBuffer fb(320, 180);
    TextRenderer g(fb);
    g.Clear(kTransparentWhite);
    Orvanti::Testing::HangWatchdog watchdog(std::chrono::seconds(5));
    const struct {
        float X, Y, ScaleX, ScaleY;
    } cases[] = {{100, -20000, 0.0001f, 8000}, {100, 60, 0.0001f, 8000}, {-60000, -50000, 3000, 3000},
                 {-30000, 60, 3000, 0.7f}, {-30000, -40000, 0.7f, 3000}};
    for (const auto& c : cases) {
        watchdog.Arm("glyph scaled " + std::to_string(c.ScaleX) + " x " + std::to_string(c.ScaleY));
        g.Save();
        g.TranslateTransform(c.X, c.Y);
        g.ScaleTransform(c.ScaleX, c.ScaleY);
        for (char32_t glyph : {U'Z', U'O', U'W'}) g.DrawCodePoint(glyph, font, 0x80000000u, {0.0f, 0.0f});
        g.Restore();
        watchdog.Disarm();
    }
    SUCCEED();
}

TEST(TextRendererTest, TransformedGlyphsAreRasteredOncePerShapeAndPosition) {
    Font font = Anton(30.0f);
    FrameBuffer fb(200, 100);
    TextRenderer r(fb);
    r.Clear(kTransparentWhite);
    r.ScaleTransform(1.25f, 1.25f);
    for (int i = 0; i < 10; ++i) r.DrawCodePoint(U'A', font, 0xFFFFFFFFu, {static_cast<float>(i * 10), 5});
    const auto counts = r.Counts();
    EXPECT_EQ(counts.GlyphCopies, 10);
    // Whole-pixel steps of 12.5 device pixels leave two sub-pixel phases: two rasters, eight reuses.
    EXPECT_EQ(counts.CacheMisses, 2);
    EXPECT_EQ(counts.CacheHits, 8);
    // A merged set of copies is kept too: the second letter of the same colour reuses it.
    const std::array<int, 2> ring[4] = {{-2, 0}, {2, 0}, {0, -2}, {0, 2}};
    r.ResetTransform();
    r.DrawCodePointCopies(U'B', font, 0x80FFFFFFu, {10, 50}, ring);
    const auto before = r.Counts();
    r.DrawCodePointCopies(U'B', font, 0x80FFFFFFu, {60, 50}, ring);
    EXPECT_EQ(r.Counts().CacheHits - before.CacheHits, 1);
    EXPECT_EQ(r.Counts().CacheMisses, before.CacheMisses);
}

TEST(TextRendererTest, CopiesFarApartStillDrawEachInItsPlace) {
    Font font = Anton(30.0f);
    struct Case { int dx, dy; };
    for (const Case c : {Case{2100, 0}, Case{30000, 30000}}) { // a sparse mask, and one too large to keep
        FrameBuffer both(2200, 60), single(2200, 60);
        TextRenderer r(both), s(single);
        r.Clear(kTransparentWhite);
        s.Clear(kTransparentWhite);
        const std::array<int, 2> far[2] = {{0, 0}, {c.dx, c.dy}};
        r.DrawCodePointCopies(U'I', font, 0xFFFFFFFFu, {10, 10}, far);
        s.DrawCodePoint(U'I', font, 0xFFFFFFFFu, {10, 10});
        s.DrawCodePoint(U'I', font, 0xFFFFFFFFu, {10.0f + c.dx, 10.0f + c.dy});
        EXPECT_EQ(both.Pixels, single.Pixels) << c.dx;
    }
}

} // namespace TextRendererTestFile
