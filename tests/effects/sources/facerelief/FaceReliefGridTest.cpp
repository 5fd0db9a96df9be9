/*
 * Exercises the face relief grid directly. BuildVertices lays out a clamped lattice from a scale,
 * a push and a depth callback, and ComputeNormals derives per-vertex normals from it.
 * ExpandToTriangles writes six corners per cell into the T-prefixed arrays, and Place rotates and
 * moves the grid with a matrix from BuildRotationMatrix. The tests call these in that order,
 * because normals and triangles are built from the current vertices.
 */
#include "effects/sources/facerelief/FaceReliefGrid.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>

namespace FaceReliefGridTestFile {

using Orvanti::Effects::Sources::FaceReliefGrid;

namespace {

float Flat(float, float) { return 0.0f; }

using Mat = std::array<float, 9>;
// Row-major 3 × 3 product, r = a · b, used to model the expected rotation.
Mat Mul(const Mat& a, const Mat& b) {
    Mat r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r[i * 3 + j] += a[i * 3 + k] * b[k * 3 + j];
    return r;
}

} // namespace

TEST(FaceReliefGridTest, CellCountsAreClampedAndEveryCellGivesSixCorners) {
    struct Case { int asked, cells; };
    // Column counts are clamped to 4..128, INT_MIN and INT_MAX included.
    for (const Case c : {Case{2, 4}, Case{4, 4}, Case{-7, 4}, Case{INT_MIN, 4}, Case{64, 64}, Case{128, 128},
                         Case{500, 128}, Case{INT_MAX, 128}}) {
        FaceReliefGrid grid;
        grid.BuildVertices(c.asked, 5, 1.0f, 0.0f, Flat);
        EXPECT_EQ(grid.Gx(), c.cells) << c.asked;
        EXPECT_EQ(grid.Gy(), 5);
        // There is one more vertex than cells in each direction: (cells + 1) × (5 + 1).
        EXPECT_EQ(grid.VertexCount(), (c.cells + 1) * 6);
        grid.ComputeNormals();
        EXPECT_EQ(grid.ExpandToTriangles(), 6 * c.cells * 5) << c.asked;
    }
    FaceReliefGrid grid;
    grid.BuildVertices(4, 4, 1.0f, 0.0f, Flat);
    // 4 × 4 cells × 6 corners.
    EXPECT_EQ(grid.ExpandToTriangles(), 96); // 32 triangles
    grid.BuildVertices(128, 128, 1.0f, 0.0f, Flat);
    // The largest grid, 128 × 128, fills kMaxCorners exactly: 6 × 128 × 128 = 98304.
    EXPECT_EQ(grid.ExpandToTriangles(), FaceReliefGrid::kMaxCorners);
}

TEST(FaceReliefGridTest, VerticesSpanTheScaleAndCornersRunTopLeftClockwise) {
    FaceReliefGrid grid;
    // Depth 0.5 everywhere, pushed 0.4 toward the camera.
    grid.BuildVertices(4, 8, 2.0f, 0.4f, [](float, float) { return 0.5f; });
    // Scale 2 spans x from -1 to 1; y is 1 on the top row and reaches -1 on the bottom one.
    EXPECT_FLOAT_EQ(grid.X[0], -1.0f);
    EXPECT_FLOAT_EQ(grid.Y[0], 1.0f);
    EXPECT_FLOAT_EQ(grid.X[4], 1.0f);
    // Row 8, column 0, with 5 vertices per row.
    EXPECT_FLOAT_EQ(grid.Y[8 * 5], -1.0f);
    // Depth 0.5 × push 0.4 moves every vertex 0.2 toward the camera, index 17 included, so its z
    // is -0.2.
    EXPECT_FLOAT_EQ(grid.Z[17], -0.2f);
    // Row 3, column 2: u = 2 / 4 and v = 3 / 8.
    EXPECT_FLOAT_EQ(grid.U[5 * 3 + 2], 0.5f);
    EXPECT_FLOAT_EQ(grid.V[5 * 3 + 2], 3.0f / 8.0f);
    grid.ComputeNormals();
    ASSERT_EQ(grid.ExpandToTriangles(), 6 * 4 * 8);
    // Cell (row 1, column 2): a, a + 1, c + 1, a, c + 1, c with a = (1, 2) and c = (2, 2).
    const std::array<std::array<float, 2>, 6> uv = {{{0.5f, 0.125f}, {0.75f, 0.125f}, {0.75f, 0.25f},
                                                      {0.5f, 0.125f}, {0.75f, 0.25f}, {0.5f, 0.25f}}};
    // Cells are expanded row by row, six corners each, so cell (1, 2) of a 4-wide grid starts at
    // (1 × 4 + 2) × 6 = 36.
    const int first = (1 * 4 + 2) * 6;
    for (int k = 0; k < 6; ++k) {
        EXPECT_FLOAT_EQ(grid.TU[first + k], uv[k][0]) << k;
        EXPECT_FLOAT_EQ(grid.TV[first + k], uv[k][1]) << k;
        // At scale 2 the triangle's x is (u − 0.5) × 2.
        EXPECT_FLOAT_EQ(grid.TX[first + k], (uv[k][0] - 0.5f) * 2.0f) << k;
        EXPECT_FLOAT_EQ(grid.TZ[first + k], -0.2f) << k;
    }
}

TEST(FaceReliefGridTest, DomeIsOneAtTheCentreAndFlatFromTheEdges) {
    struct Case { float u, v, depth; };
    // 1 at the centre, 0.8 at 0.2 from it along either axis, and 0 on every edge and corner
    // tested.
    for (const Case c : {Case{0.5f, 0.5f, 1.0f}, Case{0.7f, 0.5f, 0.8f}, Case{0.5f, 0.3f, 0.8f},
                         Case{0.0f, 0.0f, 0.0f}, Case{1.0f, 1.0f, 0.0f}, Case{0.0f, 0.5f, 0.0f},
                         Case{0.5f, 1.0f, 0.0f}}) {
        EXPECT_NEAR(FaceReliefGrid::ParabolicDepth(c.u, c.v), c.depth, 1e-6f) << c.u << ", " << c.v;
    }
}

TEST(FaceReliefGridTest, NormalsFollowTheSlopeAndPointAwayOnFlatParts) {
    FaceReliefGrid grid;
    grid.BuildVertices(8, 8, 1.0f, 0.0f, Flat);
    grid.ComputeNormals();
    for (int k : {0, 40, 80}) {
        // On a flat grid each tested normal is (0, 0, 1).
        EXPECT_FLOAT_EQ(grid.NZ[k], 1.0f) << k;
        EXPECT_FLOAT_EQ(grid.NX[k], 0.0f) << k;
    }
    // z = s x (x = u - 0.5 at scale 1): the normal is (-s, 0, 1) / sqrt(1 + s^2), edges included.
    const float s = 0.75f;
    // Push 1 gives z = −depth = s (u − 0.5), a plane sloping in x.
    grid.BuildVertices(8, 8, 1.0f, 1.0f, [s](float u, float) { return -s * (u - 0.5f); });
    grid.ComputeNormals();
    const float len = std::sqrt(1.0f + s * s);
    // Corners, middles and edges of the 9-vertex rows all share the plane's normal.
    for (int k : {0, 4, 40, 44, 80}) {
        EXPECT_NEAR(grid.NX[k], -s / len, 1e-5f) << k;
        EXPECT_NEAR(grid.NY[k], 0.0f, 1e-5f) << k;
        EXPECT_NEAR(grid.NZ[k], 1.0f / len, 1e-5f) << k;
    }
    // Scale 0 collapses every vertex: the fallback normal.
    grid.BuildVertices(4, 4, 0.0f, 0.0f, Flat);
    grid.ComputeNormals();
    EXPECT_FLOAT_EQ(grid.NZ[7], -1.0f);
}

TEST(FaceReliefGridTest, RotationIsRollAfterYawAfterPitch) {
    for (const std::array<float, 3> a : {std::array<float, 3>{0.3f, -1.1f, 2.0f}, {1.5707964f, 0.0f, 0.0f},
                                         {0.0f, 0.7f, -0.4f}}) {
        const float yaw = a[0], pitch = a[1], roll = a[2];
        const Mat rx = {1, 0, 0, 0, std::cos(pitch), -std::sin(pitch), 0, std::sin(pitch), std::cos(pitch)};
        const Mat ry = {std::cos(yaw), 0, std::sin(yaw), 0, 1, 0, -std::sin(yaw), 0, std::cos(yaw)};
        const Mat rz = {std::cos(roll), -std::sin(roll), 0, std::sin(roll), std::cos(roll), 0, 0, 0, 1};
        // The expected rotation is Rz(roll) · Ry(yaw) · Rx(pitch), so pitch acts first on a column
        // vector.
        const Mat expected = Mul(rz, Mul(ry, rx));
        const auto r = FaceReliefGrid::BuildRotationMatrix(yaw, pitch, roll);
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(r[i], expected[i], 1e-6f) << i;
    }
}

TEST(FaceReliefGridTest, PlacementTurnsPositionsAndNormalsAndShiftsOnlyPositions) {
    FaceReliefGrid grid;
    grid.BuildVertices(4, 4, 1.0f, 0.0f, Flat);
    grid.ComputeNormals();
    // Yaw 90 degrees: x goes to -z, z goes to x.
    grid.Place(FaceReliefGrid::BuildRotationMatrix(1.5707964f, 0.0f, 0.0f), 0.25f, -0.5f, 3.0f);
    EXPECT_NEAR(grid.X[0], 0.25f, 1e-6f);        // was (-0.5, 0.5, 0)
    EXPECT_NEAR(grid.Y[0], 0.0f, 1e-6f);
    EXPECT_NEAR(grid.Z[0], 3.5f, 1e-6f);
    EXPECT_NEAR(grid.NX[0], 1.0f, 1e-6f);        // was (0, 0, 1)
    EXPECT_NEAR(grid.NZ[0], 0.0f, 1e-6f);
}

} // namespace FaceReliefGridTestFile
