// The lane scene's own shape kernels against the shared 4-wide library's: the same bits for
// every point, including the octahedron's case borders, its inside and non-finite points.
#include "effects/sources/raymarch/InfiniteStructureScene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "support/TestNumbers.h"

using namespace Orvanti::Effects::Sources;
using Orvanti::Core::Float4;
using Orvanti::Core::Effects::Params::StructureShapeType;

namespace {

uint32_t Bits(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

TEST(InfiniteStructureSceneTest, ShapeKernelsMatchTheSharedOnesBitForBit) {
    const float inf = std::numeric_limits<float>::infinity(), nan = TestNumbers::kNaN;
    // Points near each axis (each corner case of the octahedron), on the borders between
    // cases, inside, on the struts' axes, far out and non-finite.
    const float points[][3] = {
        {0.0f, 0.0f, 0.0f},    {0.9f, 0.1f, 0.05f}, {0.1f, 0.9f, 0.05f}, {0.05f, 0.1f, 0.9f},  {0.5f, 0.5f, 0.5f},
        {-0.6f, 0.2f, -0.2f},  {0.3f, 0.3f, 0.0f},  {0.25f, 0.25f, 0.25f}, {1.7f, -2.0f, 0.4f}, {0.0f, 0.0f, 1.9f},
        {2.0f, 2.0f, 0.0f},    {1e-20f, -1e-20f, 0.4f}, {3e18f, 1.0f, -2.0f}, {nan, 0.2f, 0.1f},  {0.2f, nan, 0.1f},
        {0.2f, 0.1f, nan},     {inf, 0.2f, 0.1f},   {0.1f, -inf, 0.3f},  {0.4f, 0.1f, inf},    {nan, nan, nan},
    };
    constexpr int n = sizeof(points) / sizeof(points[0]);
    static_assert(n % 4 == 0);
    struct Case {
        StructureShapeType Shape;
        float Size;
    };
    const Case cases[] = {{StructureShapeType::Octahedron, 0.9f}, {StructureShapeType::Octahedron, 0.0f},
                          {StructureShapeType::Octahedron, -0.3f}, {StructureShapeType::StrutLattice, 0.22f},
                          {StructureShapeType::StrutLattice, 0.0f}};
    for (const Case& c : cases)
        for (int i = 0; i < n; i += 4) {
            const Float4 x(points[i][0], points[i + 1][0], points[i + 2][0], points[i + 3][0]);
            const Float4 y(points[i][1], points[i + 1][1], points[i + 2][1], points[i + 3][1]);
            const Float4 z(points[i][2], points[i + 1][2], points[i + 2][2], points[i + 3][2]);
            alignas(16) float own[4], shared[4];
            InfiniteStructureScene::ShapeLanes(x, y, z, c.Shape, c.Size, 0.04f, 0.12f).Store(own);
            SdfSimd::EvalShape(x, y, z, c.Shape, c.Size, 0.04f, 0.12f).Store(shared);
            for (int l = 0; l < 4; ++l)
                EXPECT_EQ(Bits(own[l]), Bits(shared[l]))
                    << static_cast<int>(c.Shape) << " size " << c.Size << " at point " << i + l;
        }
}

} // namespace
