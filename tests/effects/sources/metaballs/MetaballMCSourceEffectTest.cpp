// The marching-tetrahedra metaball effect: grid sizes, ball paths, field agreement of the
// two kernels, mesh invariants, rotation, texture coordinates, texture cache, wireframe
// and the context members it reads.
#include "effects/sources/metaballs/MetaballMCSourceEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "support/MetaballsTestContext.h"
#include "support/TestFrames.h"
#include "textures/TextureProgram.h"
#include "support/TestNumbers.h"

namespace MetaballMCSourceEffectTestFile {

using namespace MetaballsTest;
using Orvanti::Core::Effects::Params::MakeParams;
using Orvanti::Core::Effects::Params::MetaballParams;
using Orvanti::Core::Effects::Params::RippleMode;
using Orvanti::Core::Effects::Params::SurfaceTextureMode;
using Orvanti::Effects::Sources::MetaballMCSourceEffect;
using Orvanti::Rendering::FrameBuffer;
using Orvanti::Rendering::MetaballMesher;
using Orvanti::Tests::SourceContext;
using Orvanti::Tests::UnsetFrameParams;

namespace {

constexpr int kW = 160, kH = 120;
using TestNumbers::kNaN;
using TestNumbers::kInf;

// Sets the mesher's shared SIMD flag on construction; the braces in the field test limit each
// setting to one draw.
struct SimdSwitch : TestFrames::ScopedValue<std::atomic<bool>> {
    explicit SimdSwitch(bool on) : ScopedValue(MetaballMesher::UseSimd, on) {}
};

// Each call renders into a fresh buffer at frame time t, so the pixels depend only on this call
// and on the effect's own state.
FrameBuffer Draw(MetaballMCSourceEffect& effect, const MetaballParams& p, float t = 1.3f) {
    FrameBuffer fb(kW, kH);
    effect.Render(SourceContext({.Time = t, .Params = MakeParams(p)}, UnsetFrameParams::None), fb);
    return fb;
}

// The field in double precision with the same ball paths, from the formula.
double ReferenceField(const MetaballParams& p, double t, double x, double y, double z) {
    // The float product is 0.64000005, not 0.64; keeping it makes the reference agree with the
    // effect below 2e-5.
    const double r2 = 0.8f * 0.8f; // the effect's single-precision constant
    double sum = 0;
    for (int i = 0; i < 5; ++i) {
        // Each ball's angle grows linearly with Speed × t at its own rate, 0.3 + 0.13 i, and the
        // golden-ratio phase spreads the five balls apart.
        const double phase = 1.6180339 * i, w = (0.13 * i + 0.3) * p.Speed * t;
        const double cx = 0.65 * p.BallScale * std::sin(w + 2.1 * phase);
        const double cy = 0.65 * p.BallScale * std::cos(0.79 * w + 1.7 * phase);
        const double cz = 0.4 * p.BallScale * std::sin(0.61 * w + 3.3 * phase);
        const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy) + (z - cz) * (z - cz);
        // A ball adds nothing beyond its radius, and its weight (1 - d²/r²)³ falls smoothly to 0
        // at the edge.
        if (d2 < r2) sum += std::pow(1 - d2 / r2, 3);
    }
    return sum;
}

} // namespace

TEST(MetaballMCSourceEffectTest, GridFollowsResolutionWithinItsLimits) {
    struct Case {
        int Resolution;
        float Threshold;
        int Nx, Nyz;
        float UsedThreshold;
    };
    // Nx is held to 10..64 and the threshold to 0.01..1; in every case Ny = Nz = trunc(0.75 Nx),
    // for example 30 gives 22 and 11 gives 8.
    const Case cases[] = {{30, 0.2f, 30, 22, 0.2f}, {11, 0.0f, 11, 8, 0.01f},       {5, 3.0f, 10, 7, 1.0f},
                          {64, 0.5f, 64, 48, 0.5f}, {100, -1.0f, 64, 48, 0.01f},    {-7, 0.01f, 10, 7, 0.01f},
                          {std::numeric_limits<int>::max(), 1.0f, 64, 48, 1.0f}};
    // One instance serves every case, so each frame's grid must follow its own parameters and not
    // the previous case's.
    MetaballMCSourceEffect effect(kW, kH);
    for (const Case& c : cases) {
        MetaballParams p;
        p.GridResolution = c.Resolution;
        p.Threshold = c.Threshold;
        Draw(effect, p);
        const auto g = effect.LastGrid();
        EXPECT_EQ(g.Nx, c.Nx) << c.Resolution;
        EXPECT_EQ(g.Ny, c.Nyz) << c.Resolution;
        EXPECT_EQ(g.Nz, c.Nyz) << c.Resolution;
        EXPECT_EQ(g.Threshold, c.UsedThreshold) << c.Threshold;
    }
}

TEST(MetaballMCSourceEffectTest, BallsFollowTheirPeriodicPaths) {
    std::array<float, 5> x{}, y{}, z{};
    MetaballParams p;
    MetaballMCSourceEffect::BallCentres(p, 0.0f, x, y, z);
    // At t = 0 every angle is 0, so ball 0 sits at (0.65 sin 0, 0.65 cos 0, 0) = (0, 0.65, 0).
    EXPECT_EQ(x[0], 0.0f);
    EXPECT_FLOAT_EQ(y[0], 0.65f);
    EXPECT_EQ(z[0], 0.0f);

    p.BallScale = 1.7f;
    p.Speed = 0.8f;
    const float t = 12.5f;
    MetaballMCSourceEffect::BallCentres(p, t, x, y, z);
    for (int i = 0; i < 5; ++i) {
        const double phase = 1.6180339 * i, w = (0.13 * i + 0.3) * 0.8 * 12.5;
        EXPECT_NEAR(x[i], 0.65 * 1.7 * std::sin(w + 2.1 * phase), 2e-5) << i;
        EXPECT_NEAR(y[i], 0.65 * 1.7 * std::cos(0.79 * w + 1.7 * phase), 2e-5) << i;
        EXPECT_NEAR(z[i], 0.4 * 1.7 * std::sin(0.61 * w + 3.3 * phase), 2e-5) << i;
        // Sine keeps each coordinate within its amplitude, 0.65 × scale for x and 0.4 × scale for
        // z.
        EXPECT_LE(std::fabs(x[i]), 0.65f * 1.7f);
        EXPECT_LE(std::fabs(z[i]), 0.4f * 1.7f);
    }
}

TEST(MetaballMCSourceEffectTest, CoincidentBallsGiveASphereWithOutwardNormals) {
    // Five balls at the origin: 5 (1 - d²/0.64)³ = 0.2 at d = 0.649.
    const double radius = std::sqrt(0.64000005 * (1 - std::cbrt(0.2 / 5)));
    MetaballParams p;
    // A ball scale of 0 puts all five centres at the origin, so the field is radial and its
    // surface is a sphere.
    p.BallScale = 0.0f;
    p.GridResolution = 64;
    MetaballMCSourceEffect effect(kW, kH);
    Draw(effect, p);
    // Needs a real surface, so the checks below cannot pass on an empty mesh.
    ASSERT_GT(effect.VertexCount(), 1000);
    const auto& m = effect.Mesh();
    double meanError = 0;
    for (int i = 0; i < effect.VertexCount(); ++i) {
        const double d = std::sqrt(double{m.X[i]} * m.X[i] + double{m.Y[i]} * m.Y[i] + double{m.Z[i]} * m.Z[i]);
        // Linear interpolation along a cell diagonal (up to 0.155 long here) misses the
        // curved field's root by at most about 0.03.
        ASSERT_NEAR(d, radius, 0.035) << i;
        meanError += std::fabs(d - radius) / effect.VertexCount();
        // The normal's component along the unit outward radius must exceed 0.999, which rules out
        // inward or tilted normals.
        const double outward = (m.X[i] * m.NX[i] + m.Y[i] * m.NY[i] + m.Z[i] * m.NZ[i]) / d;
        ASSERT_GT(outward, 0.999) << i;
    }
    EXPECT_LT(meanError, 0.01);
}

TEST(MetaballMCSourceEffectTest, ScalarAndFourLaneFieldsAgreeWithTheFormula) {
    // 30 gives 23 points per row (three left for the scalar tail), 64 gives 49 (one left).
    for (int resolution : {30, 64}) {
        MetaballParams p;
        p.GridResolution = resolution;
        p.BallScale = 0.9f;
        const float t = 3.7f;
        MetaballMCSourceEffect scalar(kW, kH), lanes(kW, kH);
        {
            SimdSwitch off(false);
            Draw(scalar, p, t);
        }
        {
            SimdSwitch on(true);
            Draw(lanes, p, t);
        }
        const auto g = scalar.LastGrid();
        // The box is 4 by 2.7 by 6, centred on the origin, and lattice point i lies at i × step
        // minus half the span.
        const double sx = 4.0f / g.Nx, sy = 2.7f / g.Ny, sz = 6.0f / g.Nz;
        double worstPair = 0, worstReference = 0;
        for (int i = 0; i <= g.Nx; ++i)
            for (int j = 0; j <= g.Ny; ++j)
                for (int k = 0; k <= g.Nz; ++k) {
                    const double a = scalar.Mesh().FieldAt(i, j, k), b = lanes.Mesh().FieldAt(i, j, k);
                    worstPair = std::max(worstPair, std::fabs(a - b));
                    const double ref = ReferenceField(p, t, i * sx - 2, j * sy - 1.35, k * sz - 3);
                    worstReference = std::max({worstReference, std::fabs(a - ref), std::fabs(b - ref)});
                }
        // The kernels differ only by dividing by R² or multiplying by its reciprocal.
        EXPECT_LT(worstPair, 2e-6) << resolution;
        EXPECT_LT(worstReference, 2e-5) << resolution;
        // Equal vertex counts show the small field differences never move a sample across the
        // threshold.
        EXPECT_EQ(scalar.VertexCount(), lanes.VertexCount()) << resolution;
    }
}

TEST(MetaballMCSourceEffectTest, VertexCountStaysWholeTrianglesWithinCapacityUnderStress) {
    struct Case {
        const char* Name;
        void (*Change)(MetaballParams&);
    };
    const Case cases[] = {
        {"finest grid, lowest threshold", [](MetaballParams& p) { p.GridResolution = 64, p.Threshold = 0.0f; }},
        {"wide paths", [](MetaballParams& p) { p.GridResolution = 1000, p.BallScale = 3.0f, p.Threshold = 0.01f; }},
        {"all at the centre", [](MetaballParams& p) { p.BallScale = 0.0f, p.Threshold = 0.0f; }},
        {"huge scale", [](MetaballParams& p) { p.BallScale = 1e30f; }},
        {"infinite scale", [](MetaballParams& p) { p.BallScale = kInf; }},
        {"NaN speed", [](MetaballParams& p) { p.Speed = kNaN; }},
        {"NaN threshold", [](MetaballParams& p) { p.Threshold = kNaN; }},
        {"NaN rotation", [](MetaballParams& p) { p.RotSpeedX = kNaN; }},
        {"NaN camera and field of view", [](MetaballParams& p) { p.CameraZ = kNaN, p.FovDegrees = kNaN; }},
        {"camera inside the blob", [](MetaballParams& p) { p.CameraZ = 0.0f, p.FovDegrees = 179.0f; }},
        {"NaN ripple", [](MetaballParams& p) { p.RippleAmplitude = 1.0f, p.RippleFrequency = kNaN; }},
        {"huge wireframe", [](MetaballParams& p) { p.WireframeEnabled = true, p.WireframeThickness = 1 << 30; }},
        {"negative wireframe", [](MetaballParams& p) { p.WireframeEnabled = true, p.WireframeThickness = -9; }},
    };
    MetaballMCSourceEffect effect(kW, kH);
    for (const Case& c : cases) {
        MetaballParams p;
        c.Change(p);
        // t = 1e9 pushes the ball angles far from the origin, where float precision is coarse.
        for (float t : {0.0f, 7.25f, 1e9f}) {
            Draw(effect, p, t);
            const int n = effect.VertexCount();
            EXPECT_EQ(n % 3, 0) << c.Name;
            EXPECT_LE(n, MetaballMCSourceEffect::kMaxVertices) << c.Name;
        }
    }
}

TEST(MetaballMCSourceEffectTest, UnrotatedVerticesLieOnGridEdges) {
    MetaballParams p;
    p.GridResolution = 24;
    MetaballMCSourceEffect effect(kW, kH);
    // Default rotation speeds are 0, so vertices stay in grid coordinates.
    Draw(effect, p, 2.0f);
    const auto g = effect.LastGrid();
    const float steps[3] = {4.0f / g.Nx, 2.7f / g.Ny, 6.0f / g.Nz};
    const float origins[3] = {-2.0f, -1.35f, -3.0f};
    const auto& m = effect.Mesh();
    ASSERT_GT(effect.VertexCount(), 0);
    for (int i = 0; i < effect.VertexCount(); ++i) {
        const float c[3] = {m.X[i], m.Y[i], m.Z[i]};
        // A point on a cell's edge or diagonal from corner A to corner B: every coordinate
        // that moves between them does so by the same fraction s (or 1 - s); the others
        // sit on grid planes.
        std::vector<double> moving;
        for (int a = 0; a < 3; ++a) {
            // Position in cells from the box's lower corner; the fraction f is 0 on a grid plane.
            const double cells = (c[a] - origins[a]) / steps[a];
            const double f = cells - std::floor(cells);
            ASSERT_GE(cells, -1e-3) << i;
            // Only coordinates strictly between two planes count as moving.
            if (f > 1e-3 && f < 1 - 1e-3) moving.push_back(f);
        }
        // Along an edge or a diagonal every moving coordinate advances by the same s, or by 1 - s
        // when it runs downward, so all the fractions must agree in one of these two ways.
        for (size_t a = 1; a < moving.size(); ++a)
            ASSERT_TRUE(std::fabs(moving[a] - moving[0]) < 2e-3 || std::fabs(moving[a] + moving[0] - 1) < 2e-3)
                << "vertex " << i << " is not on a segment between two corners of one cell";
        // No vertex may lie beyond the box's upper faces.
        ASSERT_LE(c[0], 2.0f);
        ASSERT_LE(c[1], 1.35f);
        ASSERT_LE(c[2], 3.0f);
    }
}

TEST(MetaballMCSourceEffectTest, RotationTurnsPositionsAndNormalsXFirstThenYThenZ) {
    MetaballParams still;
    MetaballParams turning = still;
    turning.RotSpeedX = 0.9f, turning.RotSpeedY = -0.4f, turning.RotSpeedZ = 1.3f;
    const double t = 1.25;
    MetaballMCSourceEffect a(kW, kH), b(kW, kH);
    Draw(a, still, static_cast<float>(t));
    Draw(b, turning, static_cast<float>(t));
    // Rotation must not change the mesh, only turn it, so vertex i of one mesh matches vertex i of
    // the other.
    ASSERT_EQ(a.VertexCount(), b.VertexCount());
    // Each angle is its speed × t: 1.125, -0.5 and 1.625 radians.
    const double ax = 0.9 * t, ay = -0.4 * t, az = 1.3 * t;
    // Rx, then Ry, then Rz, applied one after another in double precision.
    auto turn = [&](double x, double y, double z, double out[3]) {
        // Rx first: y and z turn about the x axis.
        double y1 = y * std::cos(ax) - z * std::sin(ax), z1 = y * std::sin(ax) + z * std::cos(ax);
        // Then Ry turns x and the already turned z.
        double x2 = x * std::cos(ay) + z1 * std::sin(ay), z2 = -x * std::sin(ay) + z1 * std::cos(ay);
        // Rz last, applied to the results of the two earlier turns.
        out[0] = x2 * std::cos(az) - y1 * std::sin(az);
        out[1] = x2 * std::sin(az) + y1 * std::cos(az);
        out[2] = z2;
    };
    const auto& m0 = a.Mesh();
    const auto& m1 = b.Mesh();
    for (int i = 0; i < a.VertexCount(); ++i) {
        double pos[3], nrm[3];
        turn(m0.X[i], m0.Y[i], m0.Z[i], pos);
        // Normals get the same turn as positions, which holds because a rotation needs no inverse
        // transpose.
        turn(m0.NX[i], m0.NY[i], m0.NZ[i], nrm);
        ASSERT_NEAR(m1.X[i], pos[0], 1e-5) << i;
        ASSERT_NEAR(m1.Y[i], pos[1], 1e-5) << i;
        ASSERT_NEAR(m1.Z[i], pos[2], 1e-5) << i;
        ASSERT_NEAR(m1.NX[i], nrm[0], 1e-5) << i;
        ASSERT_NEAR(m1.NY[i], nrm[1], 1e-5) << i;
        ASSERT_NEAR(m1.NZ[i], nrm[2], 1e-5) << i;
    }
}

TEST(MetaballMCSourceEffectTest, TextureCoordinatesAreComputedOnlyWhenTheMaterialCanUseThem) {
    struct Case {
        const char* Name;
        void (*Change)(MetaballParams&);
        bool Computed;
    };
    const Case cases[] = {
        {"solid, no environment, no source", [](MetaballParams&) {}, false},
        {"environment at the limit", [](MetaballParams& p) { p.EnvBlend = 0.001f; }, false},
        {"environment above the limit", [](MetaballParams& p) { p.EnvBlend = 0.0011f; }, true},
        {"checker", [](MetaballParams& p) { p.TextureMode = SurfaceTextureMode::Checker; }, true},
        {"blank procedural text", [](MetaballParams& p) { p.ProceduralTextureJson = "   "; }, true},
        {"texture program",
         [](MetaballParams& p) { p.TextureProgram = Orvanti::Core::Textures::TextureStudio::TextureProgram::Default(); },
         true},
    };
    for (const Case& c : cases) {
        MetaballParams p;
        c.Change(p);
        // EnvBlend counts only above 0.001, while any texture source, even blank procedural text,
        // asks for coordinates.
        EXPECT_EQ(MetaballMCSourceEffect::NeedsUv(p), c.Computed) << c.Name;
    }

    // Computed coordinates come from the final (rotated) normals, seam-fixed per triangle.
    MetaballParams p;
    p.TextureMode = SurfaceTextureMode::Stripes;
    p.RotSpeedY = 0.7f;
    MetaballMCSourceEffect effect(kW, kH);
    Draw(effect, p, 2.2f);
    ASSERT_TRUE(effect.UvComputed());
    const auto& m = effect.Mesh();
    int shifted = 0;
    for (int i = 0; i < effect.VertexCount(); ++i) {
        // Spherical mapping from the rotated normal: u from the angle around y, v from the angle
        // down from +y.
        const double u = std::atan2(m.NZ[i], m.NX[i]) / (2 * M_PI) + 0.5;
        const double v = std::acos(std::clamp<double>(m.NY[i], -1, 1)) / M_PI;
        const double du = effect.U()[i] - u;
        // The seam fix adds exactly 1 to u on some vertices, so that a triangle crossing u = 0/1
        // does not wrap back across the whole texture.
        ASSERT_TRUE(std::fabs(du) < 1e-5 || std::fabs(du - 1) < 1e-5) << i;
        shifted += std::fabs(du - 1) < 1e-5;
        ASSERT_NEAR(effect.V()[i], v, 1e-5) << i;
    }
    // A shift count of 0 would mean the seam fix never ran.
    EXPECT_GT(shifted, 0) << "a rotating blob always has triangles across the seam";
}

TEST(MetaballMCSourceEffectTest, NeverClearsAndReadsOnlyTheFrameTime) {
    const uint32_t backdrop = 0xFF123456u;
    MetaballMCSourceEffect effect(kW, kH);
    FrameBuffer layered(kW, kH), local(kW, kH), plain(kW, kH), defaults(kW, kH);
    std::fill(layered.Pixels.begin(), layered.Pixels.end(), backdrop);
    // All four targets start from the same backdrop, so any pixel the effect leaves alone stays
    // equal across them.
    local.Pixels = plain.Pixels = defaults.Pixels = layered.Pixels;
    effect.Render(
        SourceContext({.Time = 2.0f, .Params = MakeParams(MetaballParams{}), .Layered = true}, UnsetFrameParams::None),
        layered);
    effect.Render(SourceContext({.Time = 2.0f, .Params = MakeParams(MetaballParams{}), .ClipLocal = 40.0f},
                                UnsetFrameParams::None),
                  local);
    effect.Render(SourceContext({.Time = 2.0f, .Params = MakeParams(MetaballParams{})}, UnsetFrameParams::None), plain);
    // No params at all must give the default parameters' frame.
    effect.Render(SourceContext({.Time = 2.0f}, UnsetFrameParams::None), defaults);
    EXPECT_EQ(layered.Pixels, plain.Pixels);
    // A clip time of 40 is ignored; only Time drives the balls.
    EXPECT_EQ(local.Pixels, plain.Pixels);
    EXPECT_EQ(defaults.Pixels, plain.Pixels);
    // The effect draws over the target without clearing it first.
    EXPECT_EQ(plain.Pixels[0], backdrop) << "corners keep what the target held";
    EXPECT_NE(std::count(plain.Pixels.begin(), plain.Pixels.end(), backdrop), kW * kH) << "the blob is drawn";
}

TEST(MetaballMCSourceEffectTest, WireframeDrawsOnlyEdgesOfOddWidth) {
    auto drawWire = [](int thickness) {
        MetaballParams p;
        p.GridResolution = 12;
        p.WireframeEnabled = true;
        p.WireframeR = 1.0f, p.WireframeG = 0.5f, p.WireframeB = 0.0f;
        p.WireframeThickness = thickness;
        MetaballMCSourceEffect effect(320, 240);
        FrameBuffer fb(320, 240);
        effect.Render(SourceContext({.Time = 0.5f, .Params = MakeParams(p)}, UnsetFrameParams::None), fb);
        return fb;
    };
    const FrameBuffer one = drawWire(1), two = drawWire(2), three = drawWire(3), zero = drawWire(0);
    // Green truncates (127.5 to 127, 0x7F), unlike the blob tunnel's Pack, which rounds.
    const uint32_t wire = 0xFFFF7F00u; // 0.5 × 255 truncated
    std::set<uint32_t> colours(one.Pixels.begin(), one.Pixels.end());
    // A fresh buffer holds 0, and wireframe mode draws only edge pixels, with no shaded fill.
    EXPECT_EQ(colours, (std::set<uint32_t>{0u, wire})) << "no shaded surface, only the edge colour";
    // Widths round up to odd: 2 draws like 3, and 0 like 1.
    EXPECT_EQ(two.Pixels, three.Pixels) << "2 and 3 both give three-pixel lines";
    EXPECT_EQ(zero.Pixels, one.Pixels) << "0 and 1 both give one-pixel lines";
    const auto lit = [](const FrameBuffer& fb) { return std::count(fb.Pixels.begin(), fb.Pixels.end(), 0xFFFF7F00u); };
    // Three-pixel lines must light at least half again as many pixels as one-pixel lines.
    EXPECT_GT(lit(three), lit(one) * 3 / 2);
    // Every pixel of a one-pixel line is also lit in the three-pixel drawing, so the thick lines
    // contain the thin ones.
    for (size_t i = 0; i < one.Pixels.size(); ++i)
        if (one.Pixels[i] != 0u) {
            ASSERT_EQ(three.Pixels[i], wire) << i;
        }

    // A filled blob covers more than its one-pixel wires at this coarse grid.
    MetaballParams filled;
    filled.GridResolution = 12;
    // Same grid and time as the wire drawings, so only the fill differs.
    MetaballMCSourceEffect effect(320, 240);
    FrameBuffer solid(320, 240);
    effect.Render(SourceContext({.Time = 0.5f, .Params = MakeParams(filled)}, UnsetFrameParams::None), solid);
    EXPECT_GT(std::count_if(solid.Pixels.begin(), solid.Pixels.end(), [](uint32_t c) { return c != 0u; }), lit(one));
}

} // namespace MetaballMCSourceEffectTestFile
