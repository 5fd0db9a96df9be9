#include "rendering/TriangleRasterizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "support/RasterScenes.h"

namespace TriangleRasterizerTestFile {

using Orvanti::Rendering::FrameBuffer;
using Orvanti::Rendering::SurfaceMaterial;
using Orvanti::Rendering::TriangleRasterizer;

namespace {

using RasterScenes::kNoFog;

// Flat vertex arrays built corner by corner.
struct Tris {
    std::vector<float> X, Y, Z, NX, NY, NZ, U, V;
    void Add(float x, float y, float z, float nx = 0, float ny = 0, float nz = -1, float u = 0, float v = 0) {
        X.push_back(x), Y.push_back(y), Z.push_back(z);
        NX.push_back(nx), NY.push_back(ny), NZ.push_back(nz);
        U.push_back(u), V.push_back(v);
    }
    int Count() const { return static_cast<int>(X.size()); }
};

void Draw(TriangleRasterizer& r, FrameBuffer& fb, const Tris& t, const SurfaceMaterial& m, float lx = 0,
          float ly = 0, float lz = -1, float flash = 0, int count = -1) {
    r.RasterizeTriangles(fb, t.X, t.Y, t.Z, t.NX, t.NY, t.NZ, count < 0 ? t.Count() : count, m, lx, ly, lz, flash);
}

// With camera z −1, a 90° view and z = 0 (depth 1) on a 64 × 64 target, world x maps to
// column 32x + 32 and world y to row 32 − 32y, exactly.
float WX(float column) { return (column - 32.0f) / 32.0f; }
float WY(float row) { return (32.0f - row) / 32.0f; }

const SurfaceMaterial kWhite{.ColorR = 1, .ColorG = 1, .ColorB = 1, .Ambient = 1};

int CountWritten(const FrameBuffer& fb) {
    int n = 0;
    for (uint32_t p : fb.Pixels) n += p != 0;
    return n;
}

} // namespace

TEST(TriangleRasterizerTest, CoversRoundedRowsAndColumnsOfAHandWorkedTriangle) {
    TriangleRasterizer r(64, 64);
    FrameBuffer fb(64, 64);
    r.BeginFrame(-1, 90, kNoFog, kNoFog, 0, 0, 0);
    Tris t; // screen corners (16,16), (48,16), (16,48): row y spans columns 16 … 64 − y
    t.Add(WX(16), WY(16), 0);
    t.Add(WX(48), WY(16), 0);
    t.Add(WX(16), WY(48), 0);
    Draw(r, fb, t, kWhite);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool inside = y >= 16 && y <= 48 && x >= 16 && x <= 64 - y;
            ASSERT_EQ(fb.Pixels[y * 64 + x], inside ? 0xFFFFFFFFu : 0u) << x << "," << y;
            ASSERT_EQ(r.DepthAt(x, y), inside ? 1.0f : std::numeric_limits<float>::max());
        }
}

TEST(TriangleRasterizerTest, DrawsBothWindingsAlike) {
    Tris cw, ccw;
    cw.Add(-0.5f, 0.5f, 0), cw.Add(0.6f, 0.3f, 0.5f), cw.Add(-0.2f, -0.7f, 0.2f);
    ccw.Add(-0.5f, 0.5f, 0), ccw.Add(-0.2f, -0.7f, 0.2f), ccw.Add(0.6f, 0.3f, 0.5f);
    TriangleRasterizer r(96, 72);
    FrameBuffer a(96, 72), b(96, 72);
    r.BeginFrame(-2, 70, kNoFog, kNoFog, 0, 0, 0);
    Draw(r, a, cw, kWhite);
    r.BeginFrame(-2, 70, kNoFog, kNoFog, 0, 0, 0);
    Draw(r, b, ccw, kWhite);
    EXPECT_GT(CountWritten(a), 300);
    EXPECT_EQ(a.Pixels, b.Pixels);
}

TEST(TriangleRasterizerTest, SkipsTrianglesTouchingTheNearLimitOrTooSmall) {
    struct Case {
        const char* name;
        float nearCornerZ; // depth = z + 1
        float spread;      // corner spacing in world units
        bool drawn;
    };
    const Case cases[] = {
        {"corner at depth 0.001", -0.999f, 0.5f, false},
        {"corner behind the camera", -1.5f, 0.5f, false},
        {"corner at depth 0.002", -0.998f, 0.5f, true},
        {"doubled area below 0.001", 0.0f, 0.0004f, false},
    };
    for (const Case& c : cases) {
        TriangleRasterizer r(64, 64);
        FrameBuffer fb(64, 64);
        r.BeginFrame(-1, 90, kNoFog, kNoFog, 0, 0, 0);
        Tris t;
        t.Add(-c.spread, -c.spread, 0), t.Add(c.spread, -c.spread, 0);
        t.Add(0.0f, c.spread * 0.001f, c.nearCornerZ);
        Draw(r, fb, t, kWhite);
        EXPECT_EQ(CountWritten(fb) > 0, c.drawn) << c.name;
    }
}

// Columns round like rows: a triangle whose nearest corner lies less than half a pixel
// beyond the outermost column still lights that column, one lying further out nothing. Both
// switch settings, as the fast path culls triangles beside the frame before the span walk.
TEST(TriangleRasterizerTest, TrianglesBesideTheFrameLightTheEdgeColumnOnlyWithinHalfAPixel) {
    struct Case {
        const char* name;
        float nearColumn, farColumn; // the corner nearest the frame and the two far ones
        int litColumn;               // −1: nothing drawn
    };
    const Case cases[] = {
        {"left, 0.4 beyond column 0", -0.4f, -20.0f, 0},
        {"left, 0.6 beyond column 0", -0.6f, -20.0f, -1},
        {"right, 0.4 beyond column 63", 63.4f, 90.0f, 63},
        {"right, 0.6 beyond column 63", 63.6f, 90.0f, -1},
        {"far left", -5000.0f, -90000.0f, -1},
    };
    for (bool lanes : {false, true})
        for (const Case& c : cases) {
            TriangleRasterizer::UseSimd = lanes;
            TriangleRasterizer r(64, 64);
            FrameBuffer fb(64, 64);
            r.BeginFrame(-1, 90, kNoFog, kNoFog, 0, 0, 0);
            Tris t;
            t.Add(WX(c.nearColumn), WY(30), 0), t.Add(WX(c.farColumn), WY(10), 0), t.Add(WX(c.farColumn), WY(50), 0);
            Draw(r, fb, t, kWhite);
            TriangleRasterizer::UseSimd = true;
            for (int x = 0; x < 64; ++x)
                EXPECT_EQ(fb.Pixels[30 * 64 + x] != 0, x == c.litColumn) << c.name << " column " << x << " lanes " << lanes;
        }
}

TEST(TriangleRasterizerTest, StrictDepthTestKeepsTheFirstOfEqualDepths) {
    TriangleRasterizer r(64, 64);
    FrameBuffer fb(64, 64);
    auto quad = [](float z) {
        Tris t;
        t.Add(-0.5f, -0.5f, z), t.Add(0.5f, -0.5f, z), t.Add(-0.5f, 0.5f, z);
        return t;
    };
    const SurfaceMaterial red{.ColorR = 1, .Ambient = 1}, green{.ColorG = 1, .Ambient = 1},
        blue{.ColorB = 1, .Ambient = 1};
    r.BeginFrame(-1, 90, kNoFog, kNoFog, 0, 0, 0);
    Draw(r, fb, quad(0.5f), red);
    Draw(r, fb, quad(0.5f), green); // equal depth: loses
    EXPECT_EQ(fb.Pixels[30 * 64 + 24], 0xFFFF0000u);
    Draw(r, fb, quad(0.2f), blue); // nearer: wins
    EXPECT_EQ(fb.Pixels[30 * 64 + 24], 0xFF0000FFu);
    Draw(r, fb, quad(0.8f), green); // farther: loses
    EXPECT_EQ(fb.Pixels[30 * 64 + 24], 0xFF0000FFu);
}

TEST(TriangleRasterizerTest, LightingFollowsTheHandWorkedIntensity) {
    // Colour 1: each channel is trunc(255 × I), I = Diffuse·max(0, n·L) + Ambient
    // + Specular·max(0, n·H)^power + 0.25·flash.
    struct Case {
        const char* name;
        float nz, lz, power, flash;
        int expected;
    };
    const Case cases[] = {
        {"facing the light", -1, -1, 8, 0, 229},          // 0.6 + 0.1 + 0.2 = 0.9
        {"flash adds a quarter", -1, -1, 8, 0.4f, 255},   // 1.0
        {"back-facing normal turned", 1, -1, 8, 0, 229},  // fixed path always turns it
        {"light from behind: H is zero", -1, 1, 8, 0, 25}, // ambient only
        {"power 0 lights everywhere", -1, 1, 0, 0, 76},    // ambient + specular
    };
    for (const Case& c : cases) {
        TriangleRasterizer r(64, 64);
        FrameBuffer fb(64, 64);
        r.BeginFrame(-1, 90, kNoFog, kNoFog, 0, 0, 0);
        Tris t;
        t.Add(-0.5f, -0.5f, 0, 0, 0, c.nz), t.Add(0.5f, -0.5f, 0, 0, 0, c.nz), t.Add(-0.5f, 0.5f, 0, 0, 0, c.nz);
        const SurfaceMaterial m{.ColorR = 1, .ColorG = 1, .ColorB = 1, .Ambient = 0.1f, .Diffuse = 0.6f,
                                .Specular = 0.2f, .SpecularPower = c.power};
        Draw(r, fb, t, m, 0, 0, c.lz, c.flash);
        const uint32_t p = fb.Pixels[30 * 64 + 24];
        EXPECT_EQ(static_cast<int>(p & 255u), c.expected) << c.name;
        EXPECT_EQ(p >> 24, 255u) << c.name;
    }
}

TEST(TriangleRasterizerTest, FogMixesTowardItsColourOnlyWhenFarExceedsNear) {
    struct Case {
        float fogNear, fogFar;
        uint32_t expected;
    };
    // Surface colour 0.8 red at depth 1; fog colour (0, 0, 1).
    const Case cases[] = {
        {0.0f, 2.0f, 0xFF66007Fu},  // f = 0.5: red 0.4 → 102, blue 0.5 → 127
        {0.0f, 1.0f, 0xFF0000FFu},  // at fog far: all fog
        {2.0f, 2.0f, 0xFFCC0000u},  // far = near: off
        {3.0f, 1.0f, 0xFFCC0000u},  // far < near: off
    };
    for (const Case& c : cases) {
        TriangleRasterizer r(64, 64);
        FrameBuffer fb(64, 64);
        r.BeginFrame(-1, 90, c.fogNear, c.fogFar, 0, 0, 1);
        Tris t;
        t.Add(-0.5f, -0.5f, 0), t.Add(0.5f, -0.5f, 0), t.Add(-0.5f, 0.5f, 0);
        Draw(r, fb, t, SurfaceMaterial{.ColorR = 0.8f, .Ambient = 1});
        EXPECT_EQ(fb.Pixels[30 * 64 + 24], c.expected) << c.fogNear << ".." << c.fogFar;
    }
}

TEST(TriangleRasterizerTest, MendsCountsArraysVerticesAndTargetSize) {
    Tris t;
    t.Add(-0.5f, -0.5f, 0), t.Add(0.5f, -0.5f, 0), t.Add(-0.5f, 0.5f, 0);
    t.Add(0.1f, 0.1f, 0), t.Add(0.6f, 0.1f, 0); // trailing partial triangle
    TriangleRasterizer r(64, 64);
    r.BeginFrame(-1, 90, kNoFog, kNoFog, 0, 0, 0);
    FrameBuffer whole(64, 64);
    Draw(r, whole, t, kWhite, 0, 0, -1, 0, 3);
    const int oneTriangle = CountWritten(whole);
    ASSERT_GT(oneTriangle, 0);

    // A count that is no multiple of 3, or larger than the arrays, draws whole triangles only.
    for (int count : {5, 4, 300}) {
        FrameBuffer fb(64, 64);
        r.BeginFrame(-1, 90, kNoFog, kNoFog, 0, 0, 0);
        Draw(r, fb, t, kWhite, 0, 0, -1, 0, count);
        EXPECT_EQ(fb.Pixels, whole.Pixels) << count;
    }

    // A non-finite corner drops its triangle only.
    Tris bad = t;
    bad.X.resize(3), bad.Y.resize(3), bad.Z.resize(3), bad.NX.resize(3), bad.NY.resize(3), bad.NZ.resize(3);
    for (float poison : {std::nanf(""), std::numeric_limits<float>::infinity()}) {
        Tris both = bad;
        both.Add(poison, 0.2f, 0), both.Add(0.9f, 0.2f, 0), both.Add(0.3f, 0.9f, 0);
        FrameBuffer fb(64, 64);
        r.BeginFrame(-1, 90, kNoFog, kNoFog, 0, 0, 0);
        Draw(r, fb, both, kWhite);
        EXPECT_EQ(fb.Pixels, whole.Pixels);
    }

    // A target of another size is left alone.
    FrameBuffer small(32, 32);
    r.BeginFrame(-1, 90, kNoFog, kNoFog, 0, 0, 0);
    Draw(r, small, t, kWhite);
    r.DrawWireframeEdges(small, t.X, t.Y, t.Z, 3, 1, 1, 1, 3);
    EXPECT_EQ(CountWritten(small), 0);
}

TEST(TriangleRasterizerTest, NothingPassesBeforeTheFirstBeginFrame) {
    TriangleRasterizer r(64, 64);
    FrameBuffer fb(64, 64);
    Tris t;
    t.Add(-0.5f, -0.5f, 0), t.Add(0.5f, -0.5f, 0), t.Add(-0.5f, 0.5f, 0);
    Draw(r, fb, t, kWhite);
    EXPECT_EQ(CountWritten(fb), 0);
}

// A cloud of random triangles, overlapping at many depths, with ragged normals.
Tris RandomMesh(int triangles, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(-1.2f, 1.2f), depth(-0.5f, 2.0f), jitter(-0.3f, 0.3f),
        normal(-1.0f, 1.0f), uv(-2.0f, 2.0f);
    Tris t;
    for (int i = 0; i < triangles; ++i) {
        const float cx = pos(rng), cy = pos(rng), cz = depth(rng);
        for (int c = 0; c < 3; ++c)
            t.Add(cx + jitter(rng), cy + jitter(rng), cz + jitter(rng), normal(rng), normal(rng), normal(rng), uv(rng),
                  uv(rng));
    }
    return t;
}

// The 4-lane spans use reciprocals and a polynomial highlight; the one-pixel loop is the
// exact form. They may differ by one channel step where a value sits on a byte boundary,
// on a few pixels, and by a few float steps of depth; a lane or tail mistake shows as
// many wrong pixels.
TEST(TriangleRasterizerTest, FourLaneSpansGiveTheScalarLoopsPixelsWithinAStep) {
    const Tris mesh = RandomMesh(400, 7);
    const SurfaceMaterial materials[] = {
        {.ColorR = 0.9f, .ColorG = 0.5f, .ColorB = 0.2f, .Ambient = 0.15f, .Diffuse = 0.7f, .Specular = 0.6f,
         .SpecularPower = 12},
        {.ColorR = 0.3f, .ColorG = 0.8f, .ColorB = 1.2f, .Ambient = 0.05f, .Diffuse = 1.1f, .Specular = 1.5f,
         .SpecularPower = 0.5f, .EnvBlend = 0.6f,
         .EnvBlendMode = Orvanti::Core::Effects::Params::SurfaceEnvBlendMode::Additive, .TwoSided = true},
        {.ColorR = 0.3f, .ColorG = 0.8f, .ColorB = 0.4f, .Ambient = 0.2f, .Diffuse = 0.9f, .Specular = 0.3f,
         .SpecularPower = 30, .TwoSided = false},
    };
    for (const SurfaceMaterial& m : materials)
        for (bool uvPath : {false, true}) {
            FrameBuffer frames[2] = {FrameBuffer(160, 120), FrameBuffer(160, 120)};
            std::vector<float> depths[2];
            for (int simd = 0; simd < 2; ++simd) {
                TriangleRasterizer::UseSimd = simd == 1;
                TriangleRasterizer r(160, 120);
                r.BeginFrame(-2.5f, 65, 1.0f, 4.0f, 0.1f, 0.2f, 0.3f);
                if (uvPath)
                    r.RasterizeTriangles(frames[simd], mesh.X, mesh.Y, mesh.Z, mesh.NX, mesh.NY, mesh.NZ, mesh.U,
                                         mesh.V, mesh.Count(), m, 0.4f, 0.7f, -0.6f, 0.3f);
                else
                    Draw(r, frames[simd], mesh, m, 0.4f, 0.7f, -0.6f, 0.3f);
                for (int y = 0; y < 120; ++y)
                    for (int x = 0; x < 160; ++x) depths[simd].push_back(r.DepthAt(x, y));
            }
            TriangleRasterizer::UseSimd = true;
            EXPECT_GT(CountWritten(frames[0]), 5000);
            int differing = 0;
            for (size_t i = 0; i < frames[0].Pixels.size(); ++i) {
                const uint32_t a = frames[0].Pixels[i], b = frames[1].Pixels[i];
                differing += a != b;
                for (int shift : {0, 8, 16, 24})
                    EXPECT_LE(std::abs(int(a >> shift & 255u) - int(b >> shift & 255u)), 1) << i;
                EXPECT_NEAR(depths[1][i], depths[0][i], 1e-6f * depths[0][i]) << i;
            }
            EXPECT_LE(differing, 20);
        }
}

// The 4-lane form draws rows up to a few pixels wide four rows side by side, with lanes
// for rows past a triangle's last and columns past a row's end masked off. Thin triangles
// of every width around that limit, across all four borders and ending on every row of a
// group of four, must cover exactly the exact loop's pixels, with its colours within a
// step; a lane that writes outside its row or misses a pixel changes the coverage.
TEST(TriangleRasterizerTest, NarrowTrianglesCoverTheExactLoopsPixelsAtEveryBorder) {
    Tris t;
    const float widths[] = {0.4f, 1.0f, 2.5f, 4.0f, 7.5f, 8.0f, 9.0f, 13.0f};
    int k = 0;
    for (float w : widths)
        for (float height : {3.0f, 4.0f, 5.0f, 6.0f, 21.0f}) {
            // One upright (x spans w) and one wedge per case, placed over a border in turn.
            const float x = k % 4 == 0 ? -w / 2 : k % 4 == 1 ? 64 - w / 2 : 8.0f + static_cast<float>(k % 7) * 7;
            const float y = k % 4 == 2 ? -height / 2 : k % 4 == 3 ? 64 - height / 2 : 5.0f + static_cast<float>(k % 5) * 11;
            const float z = 0.01f * static_cast<float>(k);
            t.Add(WX(x), WY(y), z, 0.2f, 0.3f, -1), t.Add(WX(x + w), WY(y + 0.3f), z, -0.3f, 0.1f, -1);
            t.Add(WX(x + 0.5f * w), WY(y + height), z, 0.1f, -0.4f, -1);
            t.Add(WX(x + 1), WY(y), z + 0.3f, 0, 0, -1), t.Add(WX(x + 1 + w), WY(y + height), z + 0.3f, 0.5f, 0, -1);
            t.Add(WX(x + 1), WY(y + height), z + 0.3f, 0, 0.5f, -1);
            ++k;
        }
    const SurfaceMaterial m{.ColorR = 0.9f, .ColorG = 0.6f, .ColorB = 0.3f, .Ambient = 0.2f, .Diffuse = 0.7f,
                            .Specular = 0.5f, .SpecularPower = 16};
    FrameBuffer frames[2] = {FrameBuffer(64, 64), FrameBuffer(64, 64)};
    for (int simd = 0; simd < 2; ++simd) {
        TriangleRasterizer::UseSimd = simd == 1;
        TriangleRasterizer r(64, 64);
        r.BeginFrame(-1, 90, kNoFog, kNoFog, 0, 0, 0);
        Draw(r, frames[simd], t, m, 0.3f, 0.4f, -0.8f);
    }
    TriangleRasterizer::UseSimd = true;
    EXPECT_GT(CountWritten(frames[0]), 1000);
    for (size_t i = 0; i < frames[0].Pixels.size(); ++i) {
        const uint32_t a = frames[0].Pixels[i], b = frames[1].Pixels[i];
        ASSERT_EQ(a != 0, b != 0) << "pixel " << i % 64 << ", " << i / 64;
        for (int shift : {0, 8, 16})
            EXPECT_LE(std::abs(int(a >> shift & 255u) - int(b >> shift & 255u)), 1) << i;
    }
}

TEST(TriangleRasterizerTest, WireframeEdgesAreTruncatedWidenedAndDepthTested) {
    struct Case {
        const char* name;
        float column, row; // where all three corners of a degenerate triangle land
        int thickness;
        std::vector<std::pair<int, int>> lit;
    };
    const Case cases[] = {
        {"zero length widens along y", 20.5f, 20.5f, 3, {{20, 19}, {20, 20}, {20, 21}}},
        {"thickness -1 plots one pixel", 20.5f, 20.5f, -1, {{20, 20}}},
        {"thickness -2 plots nothing", 20.5f, 20.5f, -2, {}},
        {"truncated, not rounded", -0.7f, 10.9f, 1, {{0, 10}}},
    };
    for (const Case& c : cases) {
        TriangleRasterizer r(64, 64);
        FrameBuffer fb(64, 64);
        r.BeginFrame(-1, 90, kNoFog, kNoFog, 0, 0, 0);
        const std::vector<float> x(3, WX(c.column)), y(3, WY(c.row)), z(3, 0.0f);
        r.DrawWireframeEdges(fb, x, y, z, 3, 1, 0.5f, 0, c.thickness);
        FrameBuffer expected(64, 64);
        for (auto [px, py] : c.lit) expected.Pixels[py * 64 + px] = 0xFFFF7F00u;
        EXPECT_EQ(fb.Pixels, expected.Pixels) << c.name;
    }

    // A horizontal edge of thickness 2 is three rows tall; behind a filled triangle it is hidden.
    TriangleRasterizer r(64, 64);
    FrameBuffer fb(64, 64);
    r.BeginFrame(-1, 90, kNoFog, kNoFog, 0, 0, 0);
    Tris front;
    front.Add(WX(30), WY(0), -0.5f), front.Add(WX(63), WY(0), -0.5f), front.Add(WX(30), WY(63), -0.5f);
    Draw(r, fb, front, SurfaceMaterial{.ColorB = 1, .Ambient = 1});
    const std::vector<float> x{WX(10), WX(50), WX(10)}, y{WY(40), WY(40), WY(40)}, z{0, 0, 0};
    r.DrawWireframeEdges(fb, x, y, z, 3, 1, 1, 1, 2);
    for (int row = 38; row <= 42; ++row) {
        const bool onWire = row >= 39 && row <= 41;
        EXPECT_EQ(fb.Pixels[row * 64 + 15], onWire ? 0xFFFFFFFFu : 0u) << row;
        EXPECT_EQ(fb.Pixels[row * 64 + 45], 0xFF0000FFu) << row; // the nearer triangle keeps it
    }
}

} // namespace TriangleRasterizerTestFile
