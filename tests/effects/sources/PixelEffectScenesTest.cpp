// The scene files that show off the twister, landscapes, bump map and leaf: each parses,
// names known effects, and every clip's params read into that effect's record.
#include <gtest/gtest.h>

#include "support/SceneFiles.h"
#include "effects/sources/bumpmap/BumpMapParams.h"
#include "effects/sources/cannabis/CannabisLeafParams.h"
#include "effects/sources/landscape/MountainLandscapeParams.h"
#include "effects/sources/landscape/VoxelLandscapeParams.h"
#include "effects/sources/twister/TwisterParams.h"

namespace PixelEffectScenesTestFile {

TEST(PixelEffectScenesTest, ScenesParseAndBindTheirParams) {
    const std::map<std::string, std::string> recordOf = {
        {"Twister", "TwisterParams"}, {"MountainLandscape", "MountainLandscapeParams"},
        {"VoxelLandscape", "VoxelLandscapeParams"}, {"BumpMap", "BumpMapParams"}, {"CannabisLeaf", "CannabisLeafParams"}};
    for (const char* name : {"twister", "mountain-landscape", "voxel-landscape", "bump-map", "cannabis-leaf"})
        Orvanti::Testing::ExpectSceneBindsItsParams(name, recordOf);
}

} // namespace PixelEffectScenesTestFile
