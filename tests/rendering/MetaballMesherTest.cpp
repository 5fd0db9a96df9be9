/*
 * Tests MetaballMesher, which samples a sum of (1 - d²/r²)³ ball fields on a grid inside a box and
 * triangulates the iso level into per-triangle vertex and normal arrays. Small helpers build
 * random ball sets and a fixed box. SwitchGuard resets the global UseSimd and
 * ParallelRender::UseParallel switches when a test scope ends, because the tests flip them. The
 * cases cover a closed sphere, rejected inputs, clamped cell counts, SIMD against scalar fields,
 * serial against parallel output, capacity limits and bit-exact fields and normals.
 */
#include "rendering/MetaballMesher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "rendering/ParallelRender.h"

namespace MetaballMesherTestFile {

using Orvanti::Rendering::MetaballMesher;
using Orvanti::Rendering::ParallelRender;

namespace {

// Ball centres as three parallel coordinate arrays, the layout Build's X, Y and Z fields take.
struct Balls {
    std::vector<float> X, Y, Z;
    int Count() const { return static_cast<int>(X.size()); }
};

// A fixed seed gives the same centres on each run, all within [-0.8, 0.8] on every axis, so the
// balls sit inside Build's box.
Balls RandomBalls(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> p(-0.8f, 0.8f);
    Balls b;
    for (int i = 0; i < n; ++i) b.X.push_back(p(rng)), b.Y.push_back(p(rng)), b.Z.push_back(p(rng));
    return b;
}

// Meshes the balls in the box [-1, 1]³ with the same cell count on each axis and iso level 0.5,
// and returns the vertex count.
int Build(MetaballMesher& m, const Balls& b, int cells, float radius = 0.5f) {
    return m.Build({.X = b.X, .Y = b.Y, .Z = b.Z, .Count = b.Count(), .Radius = radius},
                   {.Min = {-1, -1, -1}, .Max = {1, 1, 1}, .Cells = {cells, cells, cells}, .Iso = 0.5f});
}

struct SwitchGuard {
    ~SwitchGuard() {
        // Runs on scope exit, so a failing ASSERT that leaves the test early still resets the
        // switches.
        ParallelRender::UseParallel = ParallelRender::ProcessorCount() > 1;
        MetaballMesher::UseSimd = true;
    }
};

} // namespace

TEST(MetaballMesherTest, SingleBallGivesAClosedSphereWithOutwardNormals) {
    for (bool simd : {true, false}) {
        SwitchGuard guard;
        MetaballMesher::UseSimd = simd;
        // The clamping and capacity tests use 48 as the grid limit that cell counts are clamped to
        // and 150000 as the vertex capacity.
        MetaballMesher m(48, 150000);
        const Balls one{{0}, {0}, {0}};
        const int n = Build(m, one, 32, 1.0f);
        ASSERT_GT(n, 300);
        ASSERT_EQ(n % 3, 0);
        // One ball of radius 1 reaches the iso level 0.5 where (1 - r²)³ = 0.5, so r² = 1 -
        // cbrt(0.5) ≈ 0.206.
        const double expected = std::sqrt(1.0 - std::cbrt(0.5)); // 0.454
        // Every edge of a closed surface is shared by exactly two triangles.
        using Key = std::tuple<long, long, long>;
        // Vertices are stored per triangle, so shared corners are matched by rounding their
        // positions to 1e-4.
        auto key = [&](int i) {
            return Key{std::lround(m.X[i] * 1e4), std::lround(m.Y[i] * 1e4), std::lround(m.Z[i] * 1e4)};
        };
        std::map<std::pair<Key, Key>, int> edges;
        for (int i = 0; i < n; ++i) {
            const double r = std::sqrt(double(m.X[i]) * m.X[i] + double(m.Y[i]) * m.Y[i] + double(m.Z[i]) * m.Z[i]);
            ASSERT_NEAR(r, expected, 0.01) << i;
            const double len = std::sqrt(double(m.NX[i]) * m.NX[i] + double(m.NY[i]) * m.NY[i] + double(m.NZ[i]) * m.NZ[i]);
            ASSERT_NEAR(len, 1.0, 1e-5);
            // The normal's component along the radius must be above 0.99, so it points outward.
            ASSERT_GT((m.NX[i] * m.X[i] + m.NY[i] * m.Y[i] + m.NZ[i] * m.Z[i]) / r, 0.99) << i;
            // t is the triangle's first vertex and next is the following corner, wrapping around:
            // i = 5 gives t = 3 and next = 3.
            const int t = i - i % 3, next = t + (i % 3 + 1) % 3;
            Key a = key(i), b = key(next);
            // Sorting the two ends makes an edge the same key in either direction, so both of its
            // triangles count toward it.
            if (b < a) std::swap(a, b);
            // Edges whose ends round to a single key are degenerate and are left out.
            if (a != b) ++edges[{a, b}];
        }
        for (const auto& [edge, uses] : edges) ASSERT_EQ(uses, 2);
    }
}

TEST(MetaballMesherTest, EmptyInputsReturnZeroAndKeepTheOutputs) {
    MetaballMesher m(16, 6000);
    const Balls b = RandomBalls(3, 1);
    const int first = Build(m, b, 16);
    ASSERT_GT(first, 0);
    // Snapshot that shows the rejected builds below leave the output arrays as they were.
    const std::vector<float> before = m.X;
    EXPECT_EQ(m.Build({.X = b.X, .Y = b.Y, .Z = b.Z, .Count = 0, .Radius = 0.5f},
                      {.Min = {-1, -1, -1}, .Max = {1, 1, 1}, .Cells = {16, 16, 16}, .Iso = 0.5f}),
              0);
    EXPECT_EQ(m.Build({.X = b.X, .Y = b.Y, .Z = b.Z, .Count = 3, .Radius = 0.5f},
                      {.Min = {-1, -1, -1}, .Max = {-1, 1, 1}, .Cells = {16, 16, 16}, .Iso = 0.5f}),
              0); // maxX = minX
    EXPECT_EQ(m.Build({.X = b.X, .Y = b.Y, .Z = b.Z, .Count = 3, .Radius = 0.5f},
                      {.Min = {-1, -1, -1}, .Max = {1, -2, 1}, .Cells = {16, 16, 16}, .Iso = 0.5f}),
              0); // inverted
    EXPECT_EQ(m.Build({.X = b.X, .Y = b.Y, .Z = b.Z, .Count = 3, .Radius = 0.5f},
                      {.Min = {-1, -1, NAN}, .Max = {1, 1, 1}, .Cells = {16, 16, 16}, .Iso = 0.5f}),
              0);
    // The count is reset to zero even though the arrays still hold the first mesh.
    EXPECT_EQ(m.VertexCount, 0);
    EXPECT_EQ(m.X, before);
    // Radius 0 acts as r² = 1e-6: no grid point reaches the iso level.
    const Balls offGrid{{0.03f}, {0.03f}, {0.03f}};
    // Grid points lie at multiples of 0.125 from -1, so this centre is at least 0.03 off on each
    // axis, giving d² ≥ 0.0027, far beyond 1e-6.
    EXPECT_EQ(Build(m, offGrid, 16, 0.0f), 0);
    // count beyond the arrays reads only what is there.
    EXPECT_EQ(m.Build({.X = b.X, .Y = b.Y, .Z = b.Z, .Count = 500, .Radius = 0.5f},
                      {.Min = {-1, -1, -1}, .Max = {1, 1, 1}, .Cells = {16, 16, 16}, .Iso = 0.5f}),
              first);

    // The test expects an 8-cell build on this mesher to throw invalid_argument.
    MetaballMesher tooSmall(1, 100);
    EXPECT_THROW(Build(tooSmall, b, 8), std::invalid_argument);
}

TEST(MetaballMesherTest, CellCountsAreClampedToTheGrid) {
    // Requested (1, 200, 5) on a 48 grid become (2, 48, 5): the far corner of the box is
    // grid point (2, 48, 5), where a ball centred there contributes exactly 1.
    SwitchGuard guard;
    MetaballMesher::UseSimd = false;
    MetaballMesher m(48, 150000);
    const std::vector<float> x{1}, y{2}, z{3};
    m.Build({.X = x, .Y = y, .Z = z, .Count = 1, .Radius = 0.7f},
            {.Min = {0, 0, 0}, .Max = {1, 2, 3}, .Cells = {1, 200, 5}, .Iso = 0.5f});
    MetaballMesher::UseSimd = true;
    // The ball sits exactly on this grid point, so d = 0 and its field is exactly 1.
    EXPECT_EQ(m.FieldAt(2, 48, 5), 1.0f);
    // One step down y is 2 / 48, the clamped spacing along the 2-long y side, which gives the
    // expected (1 - d²/r²)³.
    const float h = 1.0f - (2.0f / 48) * (2.0f / 48) / (0.7f * 0.7f);
    EXPECT_FLOAT_EQ(m.FieldAt(2, 47, 5), h * h * h);
}

// The tolerance is relative, 1e-5 times one plus the scalar value, which leaves room for the
// lanes' different rounding.
TEST(MetaballMesherTest, VectorFieldDiffersFromScalarByRoundingOnly) {
    const Balls b = RandomBalls(20, 3);
    MetaballMesher scalar(40, 150000), vector(40, 150000);
    SwitchGuard guard;
    MetaballMesher::UseSimd = false;
    Build(scalar, b, 37); // 38 samples per row: nine groups of four and a scalar tail of two
    MetaballMesher::UseSimd = true;
    Build(vector, b, 37);
    for (int ix = 0; ix <= 37; ++ix)
        for (int iy = 0; iy <= 37; ++iy)
            for (int iz = 0; iz <= 37; ++iz)
                ASSERT_NEAR(vector.FieldAt(ix, iy, iz), scalar.FieldAt(ix, iy, iz),
                            1e-5f * (1 + scalar.FieldAt(ix, iy, iz)));
}

TEST(MetaballMesherTest, SerialAndParallelBuildsAreIdentical) {
    const Balls b = RandomBalls(12, 5);
    SwitchGuard guard;
    MetaballMesher serial(48, 150000), parallel(48, 150000);
    ParallelRender::UseParallel = false;
    const int ns = Build(serial, b, 40);
    ParallelRender::UseParallel = true;
    const int np = Build(parallel, b, 40);
    const int again = Build(parallel, b, 40); // reused bands give the same again
    ASSERT_GT(ns, 3000);
    ASSERT_EQ(ns, np);
    ASSERT_EQ(np, again);
    // Pointers to members loop over all six output arrays, and only the first ns entries of each
    // hold the mesh.
    for (auto member : {&MetaballMesher::X, &MetaballMesher::Y, &MetaballMesher::Z, &MetaballMesher::NX,
                        &MetaballMesher::NY, &MetaballMesher::NZ}) {
        const std::vector<float>& s = serial.*member;
        const std::vector<float>& p = parallel.*member;
        ASSERT_TRUE(std::equal(s.begin(), s.begin() + ns, p.begin()));
    }
}

TEST(MetaballMesherTest, CapacityOverflowKeepsWholeTrianglesInSlabOrder) {
    const Balls b = RandomBalls(12, 5);
    SwitchGuard guard;
    MetaballMesher full(48, 150000);
    ParallelRender::UseParallel = false;
    const int all = Build(full, b, 40);
    // None of these capacities is a multiple of 3, so whole triangles must stop short: 1000 allows
    // at most 999 vertices.
    for (int capacity : {1000, 1001, 4097}) {
        ASSERT_GT(all, capacity);
        MetaballMesher serial(48, capacity), parallel(48, capacity);
        ParallelRender::UseParallel = false;
        const int ns = Build(serial, b, 40);
        ParallelRender::UseParallel = true;
        const int np = Build(parallel, b, 40);
        EXPECT_EQ(ns % 3, 0);
        EXPECT_EQ(np % 3, 0);
        EXPECT_LE(ns, capacity - 1);
        EXPECT_LE(np, capacity);
        // The parallel output must keep the largest whole-triangle count that fits, such as 999
        // for 1000 or 4095 for 4097.
        EXPECT_GT(np, capacity - 3);
        // Both are prefixes of the unlimited mesh.
        EXPECT_TRUE(std::equal(serial.X.begin(), serial.X.begin() + ns, full.X.begin()));
        EXPECT_TRUE(std::equal(parallel.NZ.begin(), parallel.NZ.begin() + np, full.NZ.begin()));
    }
}

TEST(MetaballMesherTest, BallsOutOfReachAreSkippedWithoutChangingABit) {
    // Many small balls spread over a large box: every row and cell column sees only a few.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> p(-3.0f, 3.0f);
    Balls b;
    for (int i = 0; i < 150; ++i) b.X.push_back(p(rng)), b.Y.push_back(p(rng)), b.Z.push_back(p(rng));
    // The field reference multiplies by inverse and the normal reference divides by r2, because a
    // bit-exact check needs the same operations in the same order.
    const float radius = 0.7f, r2 = radius * radius, inverse = 1.0f / r2;
    const int cells = 45; // 46 samples per row: eleven groups of four and a scalar tail of two
    SwitchGuard guard;
    MetaballMesher::UseSimd = true;
    MetaballMesher m(48, 150000);
    const int count = m.Build({.X = b.X, .Y = b.Y, .Z = b.Z, .Count = b.Count(), .Radius = radius},
                              {.Min = {-3, -3, -3}, .Max = {3, 3, 3}, .Cells = {cells, cells, cells}, .Iso = 0.3f});
    ASSERT_GT(count, 3000);
    const float step = 6.0f / cells;

    // The 4-lane field over every ball, in ball order, as the kernel computes one lane.
    for (int ix = 0; ix <= cells; ix += 3)
        for (int iy = 0; iy <= cells; iy += 2)
            for (int iz = 0; iz + 2 <= cells; ++iz) { // the last two points are the scalar tail
                const float x = -3.0f + static_cast<float>(ix) * step, y = -3.0f + static_cast<float>(iy) * step;
                const int group = iz - iz % 4;
                // z is built from the start of its group of four plus the lane offset, so the
                // rounding matches a lane: iz = 6 gives (-3 + 4 * step) + 2 * step.
                const float z = (-3.0f + static_cast<float>(group) * step) + static_cast<float>(iz % 4) * step;
                float sum = 0.0f;
                for (int k = 0; k < b.Count(); ++k) {
                    const float dx = x - b.X[k], dy = y - b.Y[k], dz = z - b.Z[k];
                    // Balls out of reach clamp to 0 and add 0, so summing over every ball must
                    // give the same bits as skipping them.
                    const float s = std::max(1.0f - (dx * dx + dy * dy + dz * dz) * inverse, 0.0f);
                    sum += s * s * s;
                }
                ASSERT_EQ(m.FieldAt(ix, iy, iz), sum) << ix << "," << iy << "," << iz;
            }

    // Every normal is the normalised gradient over every ball, bit for bit.
    for (int i = 0; i < count; ++i) {
        float gx = 0, gy = 0, gz = 0;
        for (int k = 0; k < b.Count(); ++k) {
            const float dx = m.X[i] - b.X[k], dy = m.Y[i] - b.Y[k], dz = m.Z[i] - b.Z[k];
            const float d2 = dx * dx + dy * dy + dz * dz;
            if (d2 < r2) {
                const float h = 1.0f - d2 / r2;
                // The field's derivative is 3h² · (-2d / r²), and dx times w = 6h²/r² is its
                // negation, which points away from the centres and so outward.
                const float w = 6.0f * h * h / r2;
                gx += dx * w, gy += dy * w, gz += dz * w;
            }
        }
        const float length = std::sqrt(gx * gx + gy * gy + gz * gz);
        // Below 1e-4 the vector is left as it is rather than divided.
        if (length > 1e-4f) gx /= length, gy /= length, gz /= length;
        ASSERT_EQ(m.NX[i], gx) << i;
        ASSERT_EQ(m.NY[i], gy) << i;
        ASSERT_EQ(m.NZ[i], gz) << i;
    }
}

} // namespace MetaballMesherTestFile
