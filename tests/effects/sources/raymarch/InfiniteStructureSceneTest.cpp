// The lane scene's own shape kernels against the shared 4-wide library's, and the march's scene
// with its constants worked out once against the scene that works them out per call: the same
// bits for every point, including the octahedron's case borders and non-finite points.
#include "effects/sources/raymarch/InfiniteStructureScene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "support/TestNumbers.h"

using namespace Orvanti::Effects::Sources;
using Orvanti::Core::Float4;
using Orvanti::Core::Effects::Params::InfiniteStructureParams;
using Orvanti::Core::Effects::Params::StructurePreset;
using Orvanti::Core::Effects::Params::StructureRepeatMode;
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

// Every preset, and records that switch on the steps no preset combines (drift, tiling or no
// repetition with twist and bend, corridor and centre void, zero cells and infinite
// frequencies), at several times.
TEST(InfiniteStructureSceneTest, ConstantsWorkedOutOnceGiveTheSceneBitForBit) {
    std::vector<InfiniteStructureParams> records;
    for (int preset = 1; preset <= 7; ++preset)
        records.push_back(InfiniteStructureParams::FromPreset(static_cast<StructurePreset>(preset)));
    InfiniteStructureParams steps = InfiniteStructureParams::FromPreset(StructurePreset::PsychedelicVeils);
    steps.FieldDrift = 0.7f;
    steps.RepeatMode = StructureRepeatMode::Tile;
    steps.CorridorBias = 0.4f;
    steps.CenterVoidRadius = 0.3f;
    steps.LayerAmount = 0.2f;
    steps.HollowAmount = 0.3f;
    steps.TertiaryShape = StructureShapeType::Gyroid;
    records.push_back(steps);
    steps.RepeatMode = StructureRepeatMode::None;
    steps.SecondaryShape = StructureShapeType::Periodic;
    steps.TertiaryShape = StructureShapeType::Ribbed;
    records.push_back(steps);
    InfiniteStructureParams hostile = InfiniteStructureParams::FromPreset(StructurePreset::AlienTunnel);
    hostile.CellSizeY = 0.0f;
    hostile.WarpFrequency = std::numeric_limits<float>::infinity();
    records.push_back(hostile);
    hostile.RepeatMode = StructureRepeatMode::Tile;
    hostile.CellSizeX = -3.0f;
    hostile.WarpFrequency = 0.5f;
    hostile.TwistAmount = TestNumbers::kNaN;
    records.push_back(hostile);

    for (size_t i = 0; i < records.size(); ++i)
        for (float t : {0.0f, 1.3f, 47.9f}) {
            const InfiniteStructureParams& r = records[i];
            const InfiniteStructureScene::FrameConstants frame(t, r);
            const InfiniteStructureScene::LaneConstants constants(t, r, frame);
            int mismatches = 0;
            for (int n = 0; n < 400; n += 4) {
                // A spread of points in and around a few cells, both signs.
                alignas(16) float px[4], py[4], pz[4];
                for (int l = 0; l < 4; ++l) {
                    const int k = n + l;
                    px[l] = 0.37f * static_cast<float>(k % 23) - 4.1f;
                    py[l] = 0.53f * static_cast<float>(k % 17) - 3.9f;
                    pz[l] = 0.29f * static_cast<float>(k % 31) - 2.2f + 0.001f * static_cast<float>(k);
                }
                Float4 x1 = Float4::Load(px), y1 = Float4::Load(py), z1 = Float4::Load(pz);
                Float4 x2 = x1, y2 = y1, z2 = z1;
                alignas(16) float once[4], perCall[4];
                InfiniteStructureScene::EvalLanesWith(x1, y1, z1, constants, r).Store(once);
                InfiniteStructureScene::EvalLanes(x2, y2, z2, t, r, frame).Store(perCall);
                for (int l = 0; l < 4; ++l) mismatches += Bits(once[l]) != Bits(perCall[l]);
            }
            EXPECT_EQ(mismatches, 0) << "record " << i << " at t = " << t;
        }
}

} // namespace
