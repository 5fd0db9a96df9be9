// Outlines cut to a box: inside the box the cut outline must fill as the whole one does
// (lines, conics, cubics, contours around or beside the box, even-odd), outside it nothing
// may be left, and outlines FreeType refuses are refused. References are the whole
// outlines rastered by FreeType on a canvas that holds them; both sides are first walked
// by FreeType's own outline decomposition into fine polygons, so its curve flattening
// (coarser for a whole curve than for a piece of it) does not hide or fake a difference.
#include "platform/OutlineClipper.h"

#include "platform/OutlineRaster.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace OutlineClipperTestFile {

using namespace Orvanti::Platform;

namespace {

// Point tags in FreeType's convention: on the curve, conic (second-order) control, cubic
// (third-order) control.
constexpr char kOn = 1, kConic = 0, kCubic = 2;
// Side of the square coverage canvas that every raster in this file draws on, in pixels.
constexpr int kCanvas = 300;
// The cut box shared by the tests. The checks below count x from Left up to, but not including,
// Right, and y from Top up to, but not including, Bottom, as inside.
const OutlineBox kBox{100, 100, 200, 180};

// An outline in the parallel-array form the clipper and FreeType take. Ends holds the index of
// each contour's last point, and EvenOdd picks the fill rule.
struct Outline {
    std::string Name;
    std::vector<float> Xs, Ys;
    std::vector<char> Tags;
    std::vector<short> Ends;
    bool EvenOdd = false;
};

struct Pt {
    float X, Y;
    char Tag;
};

// Appends the contours one after another and records the running last index as each contour's end.
// For example, contours of 4 and 3 points give Ends {3, 6}.
Outline Make(std::string name, std::vector<std::vector<Pt>> contours, bool evenOdd = false) {
    Outline o{std::move(name)};
    for (const auto& contour : contours) {
        for (const Pt& p : contour) {
            o.Xs.push_back(p.X);
            o.Ys.push_back(p.Y);
            o.Tags.push_back(p.Tag);
        }
        o.Ends.push_back(static_cast<short>(o.Xs.size() - 1));
    }
    o.EvenOdd = evenOdd;
    return o;
}

// The outline as polygons: every curve in 512 chords, through FT_Outline_Decompose.
struct Polygons {
    std::vector<float> Xs, Ys;
    std::vector<char> Tags;
    std::vector<short> Ends;
};
// Turns pixel coordinates into 26.6 fixed point, lets FT_Outline_Decompose walk the outline, and
// gathers the segments into polygons whose points are all on-curve, back in pixel units. Both the
// whole and the cut outline pass through here before rastering.
Polygons Flatten(const float* xs, const float* ys, const char* tags, const short* ends, int points, int contours) {
    std::vector<FT_Vector> fixed(static_cast<size_t>(points));
    // Multiplying by 64 and rounding gives the 26.6 units FreeType expects, so 1.5 pixels becomes
    // 96.
    for (int i = 0; i < points; ++i) fixed[static_cast<size_t>(i)] = {std::lround(xs[i] * 64.0), std::lround(ys[i] * 64.0)};
    // Tags and ends are copied because FT_Outline holds non-const pointers to them.
    std::vector<char> t(tags, tags + points);
    std::vector<short> e(ends, ends + contours);
    FT_Outline outline{};
    outline.n_points = static_cast<short>(points);
    outline.n_contours = static_cast<short>(contours);
    outline.points = fixed.data();
    outline.tags = t.data();
    outline.contours = e.data();
    // Keeps the current point in 26.6 units. Curve starts each Bézier from that point, and every
    // Add moves it.
    struct Walk {
        Polygons Out;
        double X = 0, Y = 0;
        void Add(double x, double y) {
            Out.Xs.push_back(static_cast<float>(x / 64.0));
            Out.Ys.push_back(static_cast<float>(y / 64.0));
            Out.Tags.push_back(kOn);
            X = x, Y = y;
        }
        void Curve(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to) {
            const double x0 = X, y0 = Y;
            // The loop starts at k = 1 because the start point was already added. At k = 512, t is
            // exactly 1, so the last point is the curve's end point.
            for (int k = 1; k <= 512; ++k) {
                const double t = k / 512.0, u = 1.0 - t;
                // A null second control marks a conic, which is evaluated as a quadratic Bézier;
                // otherwise the cubic formula is used.
                if (!c2)
                    Add(u * u * x0 + 2 * u * t * c1->x + t * t * to->x, u * u * y0 + 2 * u * t * c1->y + t * t * to->y);
                else
                    Add(u * u * u * x0 + 3 * u * u * t * c1->x + 3 * u * t * t * c2->x + t * t * t * to->x,
                        u * u * u * y0 + 3 * u * u * t * c1->y + 3 * u * t * t * c2->y + t * t * t * to->y);
            }
        }
    } walk;
    FT_Outline_Funcs funcs{};
    funcs.move_to = [](const FT_Vector* to, void* w) {
        auto& self = *static_cast<Walk*>(w);
        // Starting a new contour closes the previous one at the last point added. The check skips
        // this before the first move_to.
        if (!self.Out.Xs.empty()) self.Out.Ends.push_back(static_cast<short>(self.Out.Xs.size() - 1));
        self.Add(static_cast<double>(to->x), static_cast<double>(to->y));
        return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* w) {
        static_cast<Walk*>(w)->Add(static_cast<double>(to->x), static_cast<double>(to->y));
        return 0;
    };
    funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* w) {
        static_cast<Walk*>(w)->Curve(c, nullptr, to);
        return 0;
    };
    funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* w) {
        static_cast<Walk*>(w)->Curve(c1, c2, to);
        return 0;
    };
    // The decomposition returns 0 when it walks the whole outline, since every callback here
    // returns 0.
    EXPECT_EQ(FT_Outline_Decompose(&outline, &funcs, &walk), 0);
    // The last contour gets no following move_to, so its end is recorded here.
    if (!walk.Out.Xs.empty()) walk.Out.Ends.push_back(static_cast<short>(walk.Out.Xs.size() - 1));
    return walk.Out;
}

// Rasters the flattened outline with OutlineRaster onto a kCanvas-square coverage map, one byte
// per pixel, in row-major order.
std::vector<uint8_t> Raster(OutlineRaster& raster, const float* xs, const float* ys, const char* tags,
                            const short* ends, int points, int contours, bool evenOdd) {
    const Polygons p = Flatten(xs, ys, tags, ends, points, contours);
    // The parameters are repointed at the polygons. p outlives the Fill call, so the pointers stay
    // valid for it.
    xs = p.Xs.data(), ys = p.Ys.data(), tags = p.Tags.data(), ends = p.Ends.data();
    points = static_cast<int>(p.Xs.size()), contours = static_cast<int>(p.Ends.size());
    struct Target {
        std::vector<uint8_t> Coverage = std::vector<uint8_t>(kCanvas * kCanvas, 0);
        // Writes one run of equal coverage into pixels x to x + length − 1 of a row. A later span
        // for the same pixel overwrites the earlier one.
        static void Span(void* self, int row, int x, int length, uint8_t coverage) {
            auto& c = static_cast<Target*>(self)->Coverage;
            for (int i = 0; i < length; ++i) c[static_cast<size_t>(row) * kCanvas + x + i] = coverage;
        }
    } target;
    raster.Fill(xs, ys, tags, ends, points, contours, evenOdd, kCanvas, kCanvas, &Target::Span, &target);
    return target.Coverage;
}

std::vector<Outline> Cases() {
    return {
        Make("triangle over two sides", {{{60, 120, kOn}, {250, 90, kOn}, {150, 250, kOn}}}),
        Make("conic ring crossing the right side",
             {{{190, 110, kOn}, {260, 110, kConic}, {260, 140, kOn}, {260, 175, kConic}, {190, 175, kOn},
               {150, 140, kConic}}}),
        Make("contour that starts on conics", {{{150, 60, kConic}, {280, 150, kConic}, {150, 260, kConic},
                                                {20, 150, kConic}}}),
        Make("cubic over the top and left",
             {{{40, 170, kOn}, {40, 20, kCubic}, {190, 20, kCubic}, {190, 150, kOn}, {120, 150, kOn}}}),
        Make("cubic wiggling across a side three times",
             {{{150, 130, kOn}, {400, 135, kCubic}, {-100, 145, kCubic}, {250, 150, kOn}, {150, 170, kOn}}}),
        Make("square around the box and one beside it",
             {{{20, 20, kOn}, {280, 20, kOn}, {280, 280, kOn}, {20, 280, kOn}},
              {{210, 30, kOn}, {260, 30, kOn}, {260, 60, kOn}}}),
        Make("even-odd rings crossing the corner",
             {{{80, 80, kOn}, {170, 80, kOn}, {170, 150, kOn}, {80, 150, kOn}},
              {{90, 90, kOn}, {160, 90, kOn}, {160, 140, kOn}, {90, 140, kOn}}},
             true),
    };
}

} // namespace

TEST(OutlineClipperTest, CutOutlineFillsTheBoxAsTheWholeOneAndNothingOutside) {
    OutlineRaster raster;
    OutlineClipper clipper;
    for (const Outline& o : Cases()) {
        const int points = static_cast<int>(o.Xs.size()), contours = static_cast<int>(o.Ends.size());
        ASSERT_TRUE(clipper.Cut(o.Xs.data(), o.Ys.data(), o.Tags.data(), o.Ends.data(), points, contours, kBox))
            << o.Name;
        for (int i = 0; i < clipper.PointCount(); ++i) { // controls of kept curve pieces may stand outside
            const size_t k = static_cast<size_t>(i);
            // Only on-curve points are held to the box; control points may lie outside it.
            if (clipper.Tags()[k] == kOn) {
                EXPECT_TRUE(OutlineClipper::Within(&clipper.Xs()[k], &clipper.Ys()[k], 1, kBox)) << o.Name;
            }
        }
        // The whole outline reaches outside the box. The canvas holds it, so its pixels inside the
        // box serve as the reference.
        const auto whole = Raster(raster, o.Xs.data(), o.Ys.data(), o.Tags.data(), o.Ends.data(), points, contours,
                                  o.EvenOdd);
        const auto cut = Raster(raster, clipper.Xs().data(), clipper.Ys().data(), clipper.Tags().data(),
                                clipper.ContourEnds().data(), clipper.PointCount(), clipper.ContourCount(), o.EvenOdd);
        int worst = 0, covered = 0;
        for (int y = 0; y < kCanvas; ++y) {
            for (int x = 0; x < kCanvas; ++x) {
                const size_t i = static_cast<size_t>(y) * kCanvas + x;
                // Inside the box, the largest coverage gap is tracked. Outside it, the cut outline
                // must leave every pixel at zero.
                if (x >= kBox.Left && x < kBox.Right && y >= kBox.Top && y < kBox.Bottom) {
                    worst = std::max(worst, std::abs(whole[i] - cut[i]));
                    covered += whole[i] != 0;
                } else {
                    ASSERT_EQ(cut[i], 0) << o.Name << " at " << x << ", " << y;
                }
            }
        }
        EXPECT_GT(covered, 0) << o.Name; // the case does reach into the box
        // Control points of split curves are rounded to 1/64 pixel: an edge moves by up to
        // 1/128 pixel, 2 of 255 in the pixels it crosses, 4 where two edges share one.
        EXPECT_LE(worst, 4) << o.Name;
    }
    // A contour wholly outside one side is dropped; the one around the box is kept.
    const Outline beside = Cases()[5];
    // Case 5 is cut again: its square encloses the box, and its triangle lies wholly above the
    // box's top.
    clipper.Cut(beside.Xs.data(), beside.Ys.data(), beside.Tags.data(), beside.Ends.data(),
                static_cast<int>(beside.Xs.size()), 2, kBox);
    EXPECT_EQ(clipper.ContourCount(), 1);
}

TEST(OutlineClipperTest, PointsThatAreNotFiniteCountAsFarOutside) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // A band reaching to +∞ covers the box's right part; a sliver from a NaN point (far up
    // and to the left) ends at the box's bottom edge.
    const Outline o = Make("", {{{150, 110, kOn}, {inf, 110, kOn}, {inf, 170, kOn}, {150, 170, kOn}},
                                 {{nan, nan, kOn}, {120, 175, kOn}, {110, 175, kOn}}});
    OutlineClipper clipper;
    // 7 points in 2 contours: the four-point band and the three-point sliver.
    ASSERT_TRUE(clipper.Cut(o.Xs.data(), o.Ys.data(), o.Tags.data(), o.Ends.data(), 7, 2, kBox));
    // Here every point is on-curve, so all output points, not just the on-curve ones, must lie
    // within the box.
    EXPECT_TRUE(OutlineClipper::Within(clipper.Xs().data(), clipper.Ys().data(), clipper.PointCount(), kBox));
    OutlineRaster raster;
    const auto cut = Raster(raster, clipper.Xs().data(), clipper.Ys().data(), clipper.Tags().data(),
                            clipper.ContourEnds().data(), clipper.PointCount(), clipper.ContourCount(), false);
    // Pixel (190, 140) lies inside the band, which spans x from 150 on and y from 110 to 170, so
    // it is fully covered. Pixel (140, 140) is left of the band's edge at x 150, so it is empty.
    EXPECT_EQ(cut[140 * kCanvas + 190], 255);
    EXPECT_EQ(cut[140 * kCanvas + 140], 0);
}

TEST(OutlineClipperTest, OutlinesFreeTypeRefusesAreRefused) {
    struct Case {
        const char* Name;
        std::vector<char> Tags;
        std::vector<short> Ends;
    };
    const Case cases[] = {
        {"starts on a cubic control", {kCubic, kCubic, kOn, kOn}, {3}},
        {"lone cubic control", {kOn, kCubic, kOn, kOn}, {3}},
        {"contour ends out of order", {kOn, kOn, kOn, kOn}, {2, 1}},
        {"contour end past the points", {kOn, kOn, kOn, kOn}, {4}},
        {"points after the last contour", {kOn, kOn, kOn, kOn}, {2}},
    };
    // A 400-pixel square that encloses the box; only the tags and contour ends vary between cases.
    const float xs[4] = {0, 400, 400, 0}, ys[4] = {0, 0, 400, 400};
    OutlineClipper clipper;
    for (const Case& c : cases)
        EXPECT_FALSE(clipper.Cut(xs, ys, c.Tags.data(), c.Ends.data(), 4, static_cast<int>(c.Ends.size()), kBox))
            << c.Name;
    // An on-point, two cubic controls and an on-point make one valid cubic, which the clipper
    // accepts with the same points.
    const char good[4] = {kOn, kCubic, kCubic, kOn};
    const short end[1] = {3};
    EXPECT_TRUE(clipper.Cut(xs, ys, good, end, 4, 1, kBox));
}

} // namespace OutlineClipperTestFile
