// Guards the rasteriser's output while its insides are restructured: every scene of
// RasterScenes renders to recorded hashes of pixels and depth. The scalar column was taken
// from the straightforward per-pixel implementation and never changes; the 4-lane column
// follows the fast forms and changes only with a deliberate, measured approximation (see
// FastFormsStayCloseToTheExactOnes). A change here means the picture changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "rendering/ParallelRender.h"
#include "support/RasterScenes.h"
#include "support/TestFrames.h"

namespace TriangleRasterizerGoldenTestFile {

using Orvanti::Rendering::TriangleRasterizer;

namespace {

struct Golden {
    uint32_t Scalar; // 4-lane switch off
    uint32_t Lanes;  // 4-lane switch on
};

const std::map<std::string, Golden>& Recorded() {
    static const std::map<std::string, Golden> table{
        {"fixed lit cloud", {0x87012112u, 0x18737BFAu}},
        {"fixed lit cloud without fog", {0xB47B985Bu, 0x8E7A5167u}},
        {"fixed power 0 and 0.5", {0x07EB319Du, 0x2A386681u}},
        {"solid two-sided", {0xCC222D25u, 0x129D4292u}},
        {"solid one-sided", {0x14CC934Cu, 0x51F98343u}},
        {"checker", {0x012D50CAu, 0x6F175D5Du}},
        {"stripes", {0xDF0A6898u, 0xC86DEE6Fu}},
        {"uv gradient", {0xB5F3BF1Cu, 0x5AF1EF69u}},
        {"baked", {0xF5C75CBAu, 0x850695A9u}},
        {"baked without a texture", {0xCC222D25u, 0x129D4292u}},
        {"texture mode outside the members", {0xCC222D25u, 0x129D4292u}},
        {"env linear", {0xB1ACB250u, 0x0D58B1BBu}},
        {"env additive", {0x5243F021u, 0x31EFEA39u}},
        {"env additive one-sided", {0x7887912Eu, 0x2ABFC1B1u}},
        {"env screen", {0x7DA5025Eu, 0xC054BADCu}},
        {"env multiply", {0x41727BB3u, 0x5F66A993u}},
        {"env overlay on checker", {0x20EE69B9u, 0x231A7219u}},
        {"env blend outside the members on stripes", {0xAE5FB36Bu, 0x2AEA0D8Du}},
        {"env baked screen", {0x560D169Fu, 0x154742BBu}},
        {"sub-pixel dust", {0xD58775D0u, 0xB457C757u}},
        {"sub-pixel dust fixed", {0x8AC76BC2u, 0x91D9C085u}},
        {"slivers", {0xEB4A405Du, 0x62884957u}},
        {"slivers fixed", {0x30DE4495u, 0x311E15DCu}},
        {"huge and clipped", {0x0A51037Au, 0xE70A6038u}},
        {"huge and clipped fixed", {0x5A1DFE69u, 0xC9B7DBE2u}},
        {"wire edges over a cloud", {0x3840BD10u, 0xDFB56A01u}},
    };
    return table;
}

RasterScenes::Rendered RenderWith(bool lanes, const RasterScenes::Scene& scene) {
    TestFrames::ScopedValue<std::atomic<bool>> simd(TriangleRasterizer::UseSimd, lanes);
    return RasterScenes::Render(scene);
}

} // namespace

TEST(TriangleRasterizerGoldenTest, EverySceneRendersItsRecordedHashes) {
#ifdef __clang__
    // The hashes were recorded from GCC's Release build; clang's float code differs in the
    // last bits, and the agreement test below still bounds both paths under clang.
    GTEST_SKIP() << "hashes recorded with GCC";
#endif
    for (const RasterScenes::Scene& scene : RasterScenes::All()) {
        Golden got{};
        for (bool lanes : {false, true}) (lanes ? got.Lanes : got.Scalar) = RasterScenes::Hash(RenderWith(lanes, scene));
        const auto it = Recorded().find(scene.Name);
        if (it == Recorded().end()) {
            ADD_FAILURE() << "no recorded hashes for \"" << scene.Name << "\"";
            std::printf("        {\"%s\", {0x%08Xu, 0x%08Xu}},\n", scene.Name.c_str(), got.Scalar, got.Lanes);
            continue;
        }
        EXPECT_EQ(got.Scalar, it->second.Scalar) << scene.Name << " (scalar)";
        EXPECT_EQ(got.Lanes, it->second.Lanes) << scene.Name << " (4-lane)";
        if (got.Scalar != it->second.Scalar || got.Lanes != it->second.Lanes)
            std::printf("        {\"%s\", {0x%08Xu, 0x%08Xu}},\n", scene.Name.c_str(), got.Scalar, got.Lanes);
    }
}

// The pool draws each row band from its own list of triangles; a triangle missing from a
// band it reaches, or listed out of drawing order, changes the frame against one thread's.
TEST(TriangleRasterizerGoldenTest, ThePoolDrawsTheBytesOfOneThread) {
    using Orvanti::Rendering::ParallelRender;
    for (const RasterScenes::Scene& scene : RasterScenes::All())
        for (bool lanes : {false, true}) {
            uint32_t hashes[2];
            for (bool pool : {false, true}) {
                TestFrames::ScopedValue<std::atomic<bool>> parallel(ParallelRender::UseParallel, pool);
                hashes[pool] = RasterScenes::Hash(RenderWith(lanes, scene));
            }
            EXPECT_EQ(hashes[0], hashes[1]) << scene.Name << (lanes ? " (4-lane)" : " (scalar)");
        }
}

// The scenes must reach what they are named for; a scene that draws nothing guards nothing.
TEST(TriangleRasterizerGoldenTest, EverySceneCoversPixels) {
    for (const RasterScenes::Scene& scene : RasterScenes::All()) {
        const RasterScenes::Rendered r = RasterScenes::Render(scene);
        int covered = 0;
        for (uint32_t p : r.Frame.Pixels) covered += p != 0;
        EXPECT_GT(covered, 200) << scene.Name;
    }
}

// The fast forms (4-lane switch on: reciprocals, polynomial highlight) against the exact
// ones over the golden scenes. Almost every difference is one channel step where a value
// sits on a byte boundary; a texel or checker edge may move by one pixel where u lands on
// a cell boundary, and a depth may move by a few float steps. The printed figures are the
// ones quoted beside the kernel.
TEST(TriangleRasterizerGoldenTest, FastFormsStayCloseToTheExactOnes) {
    int worstChannel = 0, differing = 0, differingByMore = 0, coveredTotal = 0;
    double worstDepth = 0.0;
    for (const RasterScenes::Scene& scene : RasterScenes::All()) {
        const RasterScenes::Rendered exact = RenderWith(false, scene), fast = RenderWith(true, scene);
        int sceneChannel = 0, sceneDiffering = 0;
        for (size_t i = 0; i < exact.Frame.Pixels.size(); ++i) {
            const uint32_t a = exact.Frame.Pixels[i], b = fast.Frame.Pixels[i];
            coveredTotal += a != 0;
            int channel = 0;
            for (int shift : {0, 8, 16, 24})
                channel = std::max(channel, std::abs(TestFrames::Channel(a, shift) - TestFrames::Channel(b, shift)));
            sceneChannel = std::max(sceneChannel, channel);
            sceneDiffering += a != b;
            differingByMore += channel > 1;
            const float da = exact.Depth[i], db = fast.Depth[i];
            if (da != db) worstDepth = std::max(worstDepth, std::fabs(static_cast<double>(da) - db) / std::fabs(da));
        }
        std::printf("%-42s worst channel %3d, differing pixels %4d\n", scene.Name.c_str(), sceneChannel, sceneDiffering);
        worstChannel = std::max(worstChannel, sceneChannel);
        differing += sceneDiffering;
    }
    std::printf("all scenes: worst channel %d, differing pixels %d (by more than 1: %d) of %d covered, worst depth "
                "%.3g relative\n",
                worstChannel, differing, differingByMore, coveredTotal, worstDepth);
    EXPECT_LE(differing, coveredTotal / 200);
    EXPECT_LE(differingByMore, coveredTotal / 10000);
    EXPECT_LT(worstDepth, 1e-5);
}

} // namespace TriangleRasterizerGoldenTestFile
