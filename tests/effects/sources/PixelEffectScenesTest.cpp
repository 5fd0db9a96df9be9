// The scene files that show off the twister, landscapes, bump map and leaf: each parses,
// names known effects, and every clip's params read into that effect's record.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/SourceEffectKind.h"
#include "effects/sources/bumpmap/BumpMapParams.h"
#include "effects/sources/cannabis/CannabisLeafParams.h"
#include "effects/sources/landscape/MountainLandscapeParams.h"
#include "effects/sources/landscape/VoxelLandscapeParams.h"
#include "effects/sources/twister/TwisterParams.h"
#include "sequencing/timeline/TimelineData.h"
#include "support/SceneFiles.h"

using namespace Orvanti::Sequencing::Timeline;

TEST(PixelEffectScenesTest, ScenesParseAndBindTheirParams) {
    const std::map<std::string, std::string> recordOf = {
        {"Twister", "TwisterParams"}, {"MountainLandscape", "MountainLandscapeParams"},
        {"VoxelLandscape", "VoxelLandscapeParams"}, {"BumpMap", "BumpMapParams"}, {"CannabisLeaf", "CannabisLeafParams"}};
    for (const char* name : {"twister", "mountain-landscape", "voxel-landscape", "bump-map", "cannabis-leaf"}) {
        const std::string path = name;
        const auto scene = Orvanti::Testing::ReadSceneFile(name);
        ASSERT_TRUE(scene.has_value()) << path;
        ASSERT_FALSE(scene->Clips.empty()) << path;
        for (const ClipData& clip : scene->Clips) {
            SourceEffectKind kind{};
            ASSERT_TRUE(Detail::TryEnumFromName(clip.Effect, kind)) << clip.Effect;
            EXPECT_GT(clip.EndTime, clip.StartTime) << path;
            ASSERT_TRUE(recordOf.count(clip.Effect)) << clip.Effect;
            const RecordBinding* binding = TimelineJsonContext::Default().GetTypeInfo(recordOf.at(clip.Effect));
            ASSERT_NE(binding, nullptr);
            ASSERT_TRUE(clip.Params.has_value());
            Orvanti::Testing::ExpectParamsBind(*binding, *clip.Params, path);
        }
    }
}
