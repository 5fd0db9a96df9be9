// Spherical texture coordinates from normals and the per-triangle seam fix.
#include "effects/sources/metaballs/SphericalUv.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace SphericalUvTestFile {

using Orvanti::Effects::Sources::FixUvSeam;
using Orvanti::Effects::Sources::SphericalUv;

// Checks the six axis directions, plus one unnormalised y. Along the equator, +x gives u 0.5, +z
// 0.75, -z 0.25 and -x 1.0; +y maps to v 0 and -y to v 1.
TEST(SphericalUvTest, AxisDirectionsMapToKnownCoordinates) {
    struct Case {
        float Nx, Ny, Nz;
        float U, V;
    };
    const Case cases[] = {
        {1, 0, 0, 0.5f, 0.5f},  {0, 0, 1, 0.75f, 0.5f}, {0, 0, -1, 0.25f, 0.5f}, {-1, 0, 0, 1.0f, 0.5f},
        {0, 1, 0, 0.5f, 0.0f},  {0, -1, 0, 0.5f, 1.0f},  {0, 3, 0, 0.5f, 0.0f}, // unnormalised y is clamped
    };
    for (const Case& c : cases) {
        // Starting from -1 makes a call that never writes u or v fail visibly.
        float u = -1, v = -1;
        SphericalUv(c.Nx, c.Ny, c.Nz, u, v);
        EXPECT_NEAR(u, c.U, 1e-6f) << c.Nx << "," << c.Ny << "," << c.Nz;
        EXPECT_NEAR(v, c.V, 1e-6f) << c.Nx << "," << c.Ny << "," << c.Nz;
    }
}

TEST(SphericalUvTest, TrianglesAcrossTheSeamMoveTheirLowValuesUpByOne) {
    struct Case {
        std::array<float, 3> In, Out;
    };
    // The rule these cases show: when a triangle's u values span more than 0.5, each value below
    // 0.5 gains 1. So 0.1 becomes 1.1 in the fourth case, while 0.5 stays.
    const Case cases[] = {
        {{0.97f, 0.02f, 0.95f}, {0.97f, 1.02f, 0.95f}},
        {{0.02f, 0.97f, 0.01f}, {1.02f, 0.97f, 1.01f}},
        {{0.2f, 0.3f, 0.69f}, {0.2f, 0.3f, 0.69f}},  // spans 0.49: untouched
        {{0.1f, 0.5f, 0.9f}, {1.1f, 0.5f, 0.9f}},    // 0.5 is not below 0.5
        {{0.25f, 0.25f, 0.25f}, {0.25f, 0.25f, 0.25f}},
    };
    for (const Case& c : cases) {
        std::vector<float> u(c.In.begin(), c.In.end());
        FixUvSeam(u, 3);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(u[i], c.Out[i]) << c.In[0] << " " << c.In[1] << " " << c.In[2];
    }
    // Triangles are fixed independently; a trailing partial triangle and entries past the
    // count stay as they are.
    std::vector<float> u = {0.9f, 0.1f, 0.9f, 0.4f, 0.45f, 0.42f, 0.95f, 0.05f};
    // A count of 8 covers two whole triangles. The first crosses the seam and its 0.1 becomes 1.1;
    // the second spans only 0.05 and stays. The last two entries form no triangle and stay, though
    // they straddle the seam.
    FixUvSeam(u, 8);
    EXPECT_EQ(u, (std::vector<float>{0.9f, 1.1f, 0.9f, 0.4f, 0.45f, 0.42f, 0.95f, 0.05f}));
    std::vector<float> beyond = {0.9f, 0.1f, 0.9f};
    // Zero and negative counts change nothing.
    FixUvSeam(beyond, 0);
    FixUvSeam(beyond, -3);
    EXPECT_EQ(beyond, (std::vector<float>{0.9f, 0.1f, 0.9f}));
}

} // namespace SphericalUvTestFile
