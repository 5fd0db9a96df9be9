// Guards the rasteriser's output while its insides are restructured: every scene of
// RasterScenes renders to recorded hashes of pixels and depth. The hashes were taken from
// the straightforward per-pixel implementation; a change here means the picture changed.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "support/RasterScenes.h"
#include "support/TestFrames.h"

using Orvanti::Rendering::TriangleRasterizer;

namespace {

struct Golden {
    uint32_t Scalar; // 4-lane switch off
    uint32_t Lanes;  // 4-lane switch on
};

const std::map<std::string, Golden>& Recorded() {
    static const std::map<std::string, Golden> table{
        {"fixed lit cloud", {0x87012112u, 0x87012112u}},
        {"fixed lit cloud without fog", {0xB47B985Bu, 0xB47B985Bu}},
        {"fixed power 0 and 0.5", {0x07EB319Du, 0x07EB319Du}},
        {"solid two-sided", {0xCC222D25u, 0xCC222D25u}},
        {"solid one-sided", {0x14CC934Cu, 0x14CC934Cu}},
        {"checker", {0x012D50CAu, 0x012D50CAu}},
        {"stripes", {0xDF0A6898u, 0xDF0A6898u}},
        {"uv gradient", {0xB5F3BF1Cu, 0xB5F3BF1Cu}},
        {"baked", {0xF5C75CBAu, 0xF5C75CBAu}},
        {"baked without a texture", {0xCC222D25u, 0xCC222D25u}},
        {"texture mode outside the members", {0xCC222D25u, 0xCC222D25u}},
        {"env linear", {0xB1ACB250u, 0xB1ACB250u}},
        {"env additive", {0x5243F021u, 0x5243F021u}},
        {"env additive one-sided", {0x7887912Eu, 0x7887912Eu}},
        {"env screen", {0x7DA5025Eu, 0x7DA5025Eu}},
        {"env multiply", {0x41727BB3u, 0x41727BB3u}},
        {"env overlay on checker", {0x20EE69B9u, 0x20EE69B9u}},
        {"env blend outside the members on stripes", {0xAE5FB36Bu, 0xAE5FB36Bu}},
        {"env baked screen", {0x560D169Fu, 0x560D169Fu}},
        {"sub-pixel dust", {0xD58775D0u, 0xD58775D0u}},
        {"sub-pixel dust fixed", {0x8AC76BC2u, 0x8AC76BC2u}},
        {"slivers", {0xEB4A405Du, 0xEB4A405Du}},
        {"slivers fixed", {0x30DE4495u, 0x30DE4495u}},
        {"huge and clipped", {0x0A51037Au, 0x0A51037Au}},
        {"huge and clipped fixed", {0x5A1DFE69u, 0x5A1DFE69u}},
        {"wire edges over a cloud", {0x3840BD10u, 0x3840BD10u}},
    };
    return table;
}

} // namespace

TEST(TriangleRasterizerGoldenTest, EverySceneRendersItsRecordedHashes) {
    for (const RasterScenes::Scene& scene : RasterScenes::All()) {
        Golden got{};
        for (bool lanes : {false, true}) {
            TestFrames::ScopedValue<std::atomic<bool>> simd(TriangleRasterizer::UseSimd, lanes);
            (lanes ? got.Lanes : got.Scalar) = RasterScenes::Hash(RasterScenes::Render(scene));
        }
        const auto it = Recorded().find(scene.Name);
        if (it == Recorded().end()) {
            ADD_FAILURE() << "no recorded hashes for \"" << scene.Name << "\"";
            std::printf("        {\"%s\", {0x%08Xu, 0x%08Xu}},\n", scene.Name.c_str(), got.Scalar, got.Lanes);
            continue;
        }
        EXPECT_EQ(got.Scalar, it->second.Scalar) << scene.Name << " (scalar)";
        EXPECT_EQ(got.Lanes, it->second.Lanes) << scene.Name << " (4-lane)";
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
