// The distance-field library: shapes and operations against hand-worked values, and the
// 4-wide twins against the scalar functions over random points (exact up to rounding for
// the shapes without sine, within the sine approximations for the others).
#include "effects/sources/sdf/Sdf.h"
#include "core/MathConstants.h"
#include "effects/sources/sdf/SdfOps.h"
#include "effects/sources/sdf/SdfOpsSimd.h"
#include "effects/sources/sdf/SdfSimd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace SdfTestFile {

using namespace Orvanti::Effects::Sources;
using Orvanti::Core::Float4;
using Shape = Orvanti::Core::Effects::Params::StructureShapeType;
using Blend = Orvanti::Core::Effects::Params::StructureBlendMode;
using Repeat = Orvanti::Core::Effects::Params::StructureRepeatMode;

namespace {

// Used wherever a result passes through the sine approximation, such as Ribbed, Twist, Bend and
// DomainWarp; shapes without sine are held to 1e-6.
constexpr float kTableTolerance = 2e-4f;  // interpolated 256-entry sine near exact values

// One row of the hand-worked table: the point and the size, roundness and thickness are passed
// unchanged to Sdf::EvalShape, and the result must lie within tolerance of expected.
struct ShapeCase {
    Shape shape;
    SdfVec3 p;
    float size, roundness, thickness;
    float expected;
    float tolerance;
};

// Builds a Float4 from four lane values so that the hard-union check below can write each lane
// literally.
Float4 Lanes4(float a, float b, float c, float d) { return Float4(a, b, c, d); }

} // namespace

// Worked example: a sphere of size 1 at (3, 4, 0) is |p| − 1 = 5 − 1 = 4. The rows for 16 and −1
// lie outside the enum, and their expected values are the sphere's (−1 at the origin with size 2
// gives −2).
TEST(SdfTest, ShapesGiveHandWorkedDistances) {
    const ShapeCase cases[] = {
        {Shape::Sphere, {3, 4, 0}, 1, 0, 0, 4.0f, 1e-6f},
        {static_cast<Shape>(16), {3, 4, 0}, 1, 0, 0, 4.0f, 1e-6f},  // outside the list: sphere
        {static_cast<Shape>(-1), {0, 0, 0}, 2, 0, 0, -2.0f, 1e-6f},
        {Shape::Ellipsoid, {2, 0, 0}, 1, 0, 0, 1.0f, 1e-6f},       // roundness 0: a sphere bound
        {Shape::Ellipsoid, {0, 3, 0}, 1, 2, 0, 1.0f, 1e-6f},       // ry = 2: (1.5 × 0.5)/0.75
        {Shape::Box, {2, 0, 0}, 1, 0, 0, 1.0f, 1e-6f},
        {Shape::Box, {2, 2, 0}, 1, 0, 0, std::sqrt(2.0f), 1e-6f},
        {Shape::Box, {0, 0, 0}, 1, 0, 0, -1.0f, 1e-6f},
        {Shape::RoundedBox, {2, 0, 0}, 1, 0.25f, 0, 1.0f, 1e-6f},  // box of 0.75, minus 0.25
        {Shape::RoundedBox, {2, 2, 0}, 1, 0.25f, 0, std::sqrt(2 * 1.25f * 1.25f) - 0.25f, 1e-6f},
        {Shape::Octahedron, {0, 0, 0}, 1, 0, 0, -0.57735f, 1e-6f},
        {Shape::Octahedron, {2, 0, 0}, 1, 0, 0, 1.0f, 1e-6f},      // nearest the vertex (1, 0, 0)
        {Shape::Capsule, {1, 0, 0}, 0.1f, 0, 0, 0.95f, 1e-6f},     // radius 0.022 raised to 0.05
        {Shape::Capsule, {0, 2, 0}, 1, 0, 0.3f, 0.95f, 1e-6f},     // cap at 0.75, radius 0.3
        {Shape::Cylinder, {3, 5, 4}, 1, 0, 0, 4.0f, 1e-6f},
        {Shape::Torus, {1, 0, 0}, 1, 0, 0, -0.25f, 1e-6f},         // tube radius 0.25 × size
        {Shape::Torus, {0.04f, 0, 0}, 0.04f, 0, 0, -0.02f, 1e-6f}, // raised to 0.02
        {Shape::Torus, {0, 0.5f, 1}, 1, 0, 0.1f, 0.4f, 1e-6f},
        {Shape::Shell, {2, 0, 0}, 1, 0, 0, 0.99f, 1e-6f},          // wall half-width 0.01
        {Shape::HollowSphere, {2, 0, 0}, 1, 0, 0, 0.99f, 1e-6f},
        {Shape::Shell, {0.5f, 0, 0}, 1, 0, 0.2f, 0.3f, 1e-6f},
        {Shape::Gyroid, {0, 0, 0}, 1, 0, 0, -0.1f, 1e-6f},
        {Shape::Gyroid, {0, 0, 0}, 1, 0, 0.2f, -0.3f, 1e-6f},
        {Shape::Periodic, {0, 0, 0}, 1, 0, 0, -0.25f, 1e-6f},
        {Shape::TunnelBias, {3, 4, 9}, 1, 0, 0, 4.0f, 1e-6f},
        {Shape::CenterVoid, {0, 0, 0}, 1, 0, 0, 1.0f, 1e-6f},
        {Shape::CenterVoid, {0, 3, 0}, 1, 0, 0, -2.0f, 1e-6f},
        {Shape::Ribbed, {0, 0.5f, 0}, 0.25f, 0, 1, 0.33f, kTableTolerance},  // sin(π/2) = 1
        {Shape::StrutLattice, {1, 1, 0}, 0.1f, 0, 0, 0.9f, 1e-6f},
        {Shape::StrutLattice, {0, 0, 1}, 0, 0, 0, -0.02f, 1e-6f},  // on the z strut, radius floor
    };
    // Uses EXPECT, not ASSERT, so every row is checked even after one fails; the message prints
    // the shape as an integer and the point.
    for (const ShapeCase& c : cases)
        EXPECT_NEAR(Sdf::EvalShape(c.p, c.shape, c.size, c.roundness, c.thickness), c.expected, c.tolerance)
            << "shape " << static_cast<int>(c.shape) << " at " << c.p.x << "," << c.p.y << "," << c.p.z;
    // Shell and HollowSphere must agree bit for bit, not just within tolerance, here at a point
    // with nonzero thickness.
    EXPECT_EQ(Sdf::EvalShape({0.3f, 0.7f, -0.2f}, Shape::Shell, 0.5f, 0, 0.1f),
              Sdf::EvalShape({0.3f, 0.7f, -0.2f}, Shape::HollowSphere, 0.5f, 0, 0.1f));
}

TEST(SdfTest, BlendsFollowTheirFormulasAndFallBackBelowTheSmoothnessFloor) {
    // Holds a pointer to one of the three smooth blends so that all of them run through one loop.
    struct Case {
        float (*fn)(float, float, float);
        float a, b, k, expected;
    } cases[] = {
        {&SdfOps::SmoothUnion, 0, 0, 1, -0.25f},
        {&SdfOps::SmoothUnion, 0.3f, -0.2f, 0.00005f, -0.2f},  // below 0.0001: plain min
        {&SdfOps::SmoothUnion, 0, 2, 1, 0.0f},                 // |a − b| ≥ k: exactly min
        {&SdfOps::SmoothUnion, 0, 0.5f, 1, -0.0625f},          // h = 0.5
        {&SdfOps::SmoothSubtraction, 0, 0, 1, 0.25f},
        {&SdfOps::SmoothSubtraction, 1, 0.5f, 0, 1.0f},        // max(a, −b)
        {&SdfOps::SmoothIntersection, 0, 0, 1, 0.25f},
        {&SdfOps::SmoothIntersection, 0.1f, -3, 0.00005f, 0.1f},
    };
    // Worked example: SmoothUnion(0, 0.5, 1) has h = max(1 − 0.5, 0) = 0.5, so the result is 0 −
    // 0.25/4 = −0.0625.
    for (const Case& c : cases) EXPECT_FLOAT_EQ(c.fn(c.a, c.b, c.k), c.expected) << c.a << " " << c.b << " " << c.k;

    // With a = 0.4 and b = −0.7: union takes min = −0.7, subtraction takes max(a, −b) = 0.7, and
    // intersection takes max = 0.4.
    EXPECT_EQ(SdfOps::Compose(0.4f, -0.7f, Blend::Union, 1), -0.7f);
    EXPECT_EQ(SdfOps::Compose(0.4f, -0.7f, Blend::Subtraction, 1), 0.7f);
    EXPECT_EQ(SdfOps::Compose(0.4f, -0.7f, Blend::Intersection, 1), 0.4f);
    // Enum value 6 is not a named mode here and must give the union's result.
    EXPECT_EQ(SdfOps::Compose(0.4f, -0.7f, static_cast<Blend>(6), 1), -0.7f);  // unknown: union
    // SmoothUnion mode must match SdfOps::SmoothUnion called with the same k exactly.
    EXPECT_EQ(SdfOps::Compose(0.4f, 0.5f, Blend::SmoothUnion, 1), SdfOps::SmoothUnion(0.4f, 0.5f, 1));
}

TEST(SdfTest, DomainOperationsMoveThePointAsDescribed) {
    // With period 4, x = 2 sits on the half-period boundary and is expected at −2, while y = 1.9
    // lies inside the cell and stays put.
    EXPECT_EQ(SdfOps::Repeat({2, 1.9f, -2}, {4, 4, 4}, Repeat::Tile).x, -2.0f);
    EXPECT_FLOAT_EQ(SdfOps::Repeat({2, 1.9f, -2}, {4, 4, 4}, Repeat::Tile).y, 1.9f);
    EXPECT_EQ(SdfOps::Repeat({2, 1.9f, -2}, {4, 4, 4}, Repeat::Tile).z, -2.0f);
    // These expected values fit |(a mod 6) − 3|, for example 4 → |4 − 3| = 1 and −3 → |3 − 3| = 0.
    EXPECT_EQ(SdfOps::MirrorFold(0, 3), 3.0f);
    EXPECT_EQ(SdfOps::MirrorFold(3, 3), 0.0f);
    EXPECT_EQ(SdfOps::MirrorFold(-3, 3), 0.0f);
    EXPECT_FLOAT_EQ(SdfOps::MirrorFold(4, 3), 1.0f);
    EXPECT_FLOAT_EQ(SdfOps::MirrorFold(7, 3), 2.0f);  // period 6: as at 1
    const SdfVec3 p{1.25f, -7.5f, 30};
    // Repeat::None must return the point untouched; x and z are compared exactly.
    const SdfVec3 none = SdfOps::Repeat(p, {4, 4, 4}, Repeat::None);
    EXPECT_EQ(none.x, p.x);
    EXPECT_EQ(none.z, p.z);
    // Value 3 must fold exactly as MirrorTile does, with different periods per axis so that a
    // mixed-up axis would show.
    const SdfVec3 odd = SdfOps::Repeat(p, {4, 3, 5}, static_cast<Repeat>(3));
    const SdfVec3 mirror = SdfOps::Repeat(p, {4, 3, 5}, Repeat::MirrorTile);
    EXPECT_EQ(odd.x, mirror.x);
    EXPECT_EQ(odd.y, mirror.y);
    EXPECT_EQ(odd.z, mirror.z);

    const float halfPi = Orvanti::Core::Num::kHalfPi;
    const SdfVec3 twisted = SdfOps::Twist({1, 1, 0}, halfPi);  // a quarter turn: (x, z) → (−z, x)
    EXPECT_NEAR(twisted.x, 0.0f, kTableTolerance);
    EXPECT_EQ(twisted.y, 1.0f);
    EXPECT_NEAR(twisted.z, 1.0f, kTableTolerance);
    const SdfVec3 bent = SdfOps::Bend({1, 0, 2}, halfPi);  // (x, y) → (−y, x) at x = 1
    EXPECT_NEAR(bent.x, 0.0f, kTableTolerance);
    EXPECT_NEAR(bent.y, 1.0f, kTableTolerance);
    EXPECT_EQ(bent.z, 2.0f);

    // Warp at a point where every sine argument is a known angle: t = 0, f = π/2, p = (1, 1, 1).
    const SdfVec3 warped = SdfOps::DomainWarp({1, 1, 1}, 0.5f, halfPi, 0);
    // The reference sine is computed in double and then cast, so only the library's approximation
    // contributes error.
    const auto s = [](double a) { return static_cast<float>(std::sin(a)); };
    const double f = halfPi;
    // Each axis is expected at p + 0.5·sin(f)·sin(c·f), with c = 0.7, 0.8 and 0.6 for x, y and z.
    EXPECT_NEAR(warped.x, 1 + 0.5f * s(f) * s(0.7 * f), kTableTolerance);
    EXPECT_NEAR(warped.y, 1 + 0.5f * s(f) * s(0.8 * f), kTableTolerance);
    EXPECT_NEAR(warped.z, 1 + 0.5f * s(f) * s(0.6 * f), kTableTolerance);
}

// The 4-wide twins against the scalar functions, lane by lane, over random points.
TEST(SdfTest, FourWideShapesAgreeWithScalarOverRandomPoints) {
    // A fixed seed keeps the random points and any failure reproducible from run to run.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> coord(-3.0f, 3.0f), size(0.0f, 1.5f), small(0.0f, 0.4f);
    // The range includes −1 and 16, the out-of-list values from the hand-worked table, so the
    // fallback is compared lane by lane too.
    for (int shapeValue = -1; shapeValue <= 16; ++shapeValue) {
        const Shape shape = static_cast<Shape>(shapeValue);
        const bool usesSine = shape == Shape::Gyroid || shape == Shape::Periodic || shape == Shape::Ribbed;
        for (int trial = 0; trial < 200; ++trial) {
            float xs[4], ys[4], zs[4];
            for (int l = 0; l < 4; ++l) xs[l] = coord(rng), ys[l] = coord(rng), zs[l] = coord(rng);
            // Thickness is zero on every third trial, so both the zero and the positive thickness
            // cases are compared.
            const float s = size(rng), r = small(rng), th = trial % 3 == 0 ? 0.0f : small(rng);
            const Float4 d = SdfSimd::EvalShape(Float4::Load(xs), Float4::Load(ys), Float4::Load(zs), shape, s, r, th);
            for (int l = 0; l < 4; ++l) {
                const float expected = Sdf::EvalShape({xs[l], ys[l], zs[l]}, shape, s, r, th);
                // Sine shapes: the table and the polynomial each sit within ~1e-4 of the true sine;
                // the gyroid sums three products of them.
                const float tolerance = usesSine ? 2e-3f : 2e-5f * (1.0f + std::fabs(expected));
                // The non-sine tolerance scales with the distance; for example, an expected value
                // of 3 allows 2e-5 × 4 = 8e-5.
                ASSERT_NEAR(d.Lane(l), expected, tolerance) << "shape " << shapeValue << " lane " << l;
            }
        }
    }
}

// Each lane of one call takes a different branch, so a blend that applied one lane's case to all
// four would fail.
TEST(SdfTest, FourWideOctahedronPicksEachLanesOwnCase) {
    // Lanes in the x case, the y case, the z case and the fallback.
    const float xs[4] = {0.1f, 2, 2, 0.5f}, ys[4] = {2, 0.1f, 2, 0.5f}, zs[4] = {0.1f, 0.1f, 0.1f, 0.5f};
    const Float4 d = SdfSimd::Octahedron(Float4::Load(xs), Float4::Load(ys), Float4::Load(zs), 1.0f);
    for (int l = 0; l < 4; ++l) EXPECT_FLOAT_EQ(d.Lane(l), Sdf::Octahedron({xs[l], ys[l], zs[l]}, 1.0f)) << l;
    // Fits (|x| + |y| + |z| − size) × 0.57735: (1.5 − 1) × 0.57735, the same rule that gives
    // −0.57735 at the origin above.
    EXPECT_FLOAT_EQ(d.Lane(3), 0.5f * 0.57735f);
}

TEST(SdfTest, FourWideOperationsAgreeWithScalar) {
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> coord(-9.0f, 9.0f), dist(-1.0f, 1.0f), k(0.0f, 0.6f);
    for (int trial = 0; trial < 500; ++trial) {
        float a[4], b[4], xs[4], ys[4], zs[4];
        for (int l = 0; l < 4; ++l) a[l] = dist(rng), b[l] = dist(rng), xs[l] = coord(rng), ys[l] = coord(rng), zs[l] = coord(rng);
        // Every fifth trial uses a k below the 0.0001 floor, so the hard-minimum path of each
        // smooth blend is compared as well.
        const float kk = trial % 5 == 0 ? 0.00005f : k(rng);
        for (int mode = 0; mode <= 6; ++mode) {
            // The 4-wide Compose takes k both as a Float4 and as a scalar, and both are given the
            // same value.
            const Float4 c = SdfOpsSimd::Compose(Float4::Load(a), Float4::Load(b), static_cast<Blend>(mode), Float4(kk), kk);
            for (int l = 0; l < 4; ++l)
                ASSERT_NEAR(c.Lane(l), SdfOps::Compose(a[l], b[l], static_cast<Blend>(mode), kk), 1e-6f) << mode;
        }
        for (int mode = 0; mode <= 3; ++mode) {
            Float4 x = Float4::Load(xs), y = Float4::Load(ys), z = Float4::Load(zs);
            // The 4-wide Repeat rewrites x, y and z in place, so fresh loads are made for each
            // mode.
            SdfOpsSimd::Repeat(x, y, z, 4.0f, 2.5f, 3.0f, static_cast<Repeat>(mode));
            for (int l = 0; l < 4; ++l) {
                const SdfVec3 q = SdfOps::Repeat({xs[l], ys[l], zs[l]}, {4.0f, 2.5f, 3.0f}, static_cast<Repeat>(mode));
                ASSERT_NEAR(x.Lane(l), q.x, 1e-5f) << mode;
                ASSERT_NEAR(y.Lane(l), q.y, 1e-5f) << mode;
                ASSERT_NEAR(z.Lane(l), q.z, 1e-5f) << mode;
            }
        }
        Float4 x = Float4::Load(xs), y = Float4::Load(ys), z = Float4::Load(zs);
        // This also rewrites in place; the looser 2e-4 allows for the two sine approximations
        // differing.
        SdfOpsSimd::DomainWarp(x, y, z, 0.4f, 0.7f, 1.3f);
        for (int l = 0; l < 4; ++l) {
            const SdfVec3 w = SdfOps::DomainWarp({xs[l], ys[l], zs[l]}, 0.4f, 0.7f, 1.3f);
            ASSERT_NEAR(x.Lane(l), w.x, 2e-4f);
            ASSERT_NEAR(y.Lane(l), w.y, 2e-4f);
            ASSERT_NEAR(z.Lane(l), w.z, 2e-4f);
        }
    }
    // Smoothness below the floor gives exactly the hard union, as the scalar blend does.
    const Float4 hard = SdfOpsSimd::Compose(Lanes4(0.3f, -1, 2, 0), Lanes4(0.31f, 0.5f, 2.00001f, 0), Blend::SmoothUnion,
                                            Float4(0.00005f), 0.00005f);
    // Below the floor the result is exactly min, even where a and b differ by only 0.01 and a
    // smooth blend would pull the result below both.
    EXPECT_EQ(hard.Lane(0), 0.3f);
    EXPECT_EQ(hard.Lane(1), -1.0f);
    EXPECT_EQ(hard.Lane(3), 0.0f);
}

// A block of several Float4 groups computes exactly what each group computes alone.
TEST(SdfTest, LaneBlocksMatchSingleGroupsBitForBit) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coord(-3.0f, 3.0f);
    // Each LaneBlock<3> holds three Float4 groups in g, which the block overload of EvalShape
    // evaluates in one call.
    LaneBlock<3> x, y, z;
    for (int g = 0; g < 3; ++g) x.g[g] = Float4(coord(rng), coord(rng), coord(rng), coord(rng)),
                                y.g[g] = Float4(coord(rng), coord(rng), coord(rng), coord(rng)),
                                z.g[g] = Float4(coord(rng), coord(rng), coord(rng), coord(rng));
    for (Shape shape : {Shape::Octahedron, Shape::Gyroid, Shape::RoundedBox, Shape::Torus}) {
        // The block result must equal each single-group call bit for bit, so grouping may not
        // change any rounding.
        const LaneBlock<3> block = SdfSimd::EvalShape(x, y, z, shape, 0.8f, 0.1f, 0.12f);
        for (int g = 0; g < 3; ++g) {
            const Float4 single = SdfSimd::EvalShape(x.g[g], y.g[g], z.g[g], shape, 0.8f, 0.1f, 0.12f);
            for (int l = 0; l < 4; ++l) EXPECT_EQ(block.g[g].Lane(l), single.Lane(l));
        }
    }
}

TEST(SdfTest, SmoothUnionWithOneKMatchesTheFormulaAndItsLanesMatchIt) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The pairs include NaN on either side and a value near the float maximum, where a − b stays
    // finite.
    const float pairs[][2] = {{0.3f, 0.35f}, {-1.0f, 2.0f}, {0.0f, 0.0f}, {5.0f, -0.1f}, {nan, 1.0f}, {1.0f, nan},
                              {3.4028235e38f, 0.2f}};
    // k = 0 and k = −1 fall below the floor, so they must give the plain min.
    for (float k : {0.38f, 0.18f, 0.0f, -1.0f}) {
        const SdfOps::SmoothUnionWith blend(k);
        for (const auto& ab : pairs) {
            const float a = ab[0], b = ab[1];
            const float got = blend(a, b);
            // min(a, b) − h²/(4k), h = max(k − |a − b|, 0); a hard minimum below k = 0.0001.
            if (!std::isnan(a) && !std::isnan(b)) {
                // Worked example: k = 0.38, a = 0.3 and b = 0.35 give h = 0.33 and want = 0.3 −
                // 0.1089/1.52 ≈ 0.2284.
                const float h = std::max(k - std::fabs(a - b), 0.0f);
                const float want = k < 0.0001f ? std::min(a, b) : std::min(a, b) - h * h / (4.0f * k);
                // The tolerance is relative for large results and 1e-6 absolute when |want| is
                // below 1.
                EXPECT_NEAR(got, want, 1e-6f * std::max(1.0f, std::fabs(want))) << a << ' ' << b << ' ' << k;
            }
            float lanes[4];
            // a and b are broadcast to all lanes, and only lane 0 is compared with the scalar
            // object's result.
            SdfOpsSimd::SmoothUnionWith(blend, Float4(a), Float4(b)).Store(lanes);
            // NaN never compares equal, so a NaN scalar result only requires NaN in the lane;
            // otherwise the lane must match exactly.
            if (std::isnan(got)) {
                EXPECT_TRUE(std::isnan(lanes[0])) << a << ' ' << b << ' ' << k;
            } else {
                EXPECT_EQ(lanes[0], got) << a << ' ' << b << ' ' << k;
            }
        }
    }
}

} // namespace SdfTestFile
