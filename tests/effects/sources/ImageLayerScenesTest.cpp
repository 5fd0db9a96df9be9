// The scene files of the image and texture-studio layers: each parses, names known effects,
// and every key of a clip's params names a member of that effect's record.
#include <gtest/gtest.h>

#include <string>

#include "core/frame/SourceEffectKind.h"
#include "sequencing/timeline/KindRecordTable.h"
#include "core/json/SceneJson.h"
#include "sequencing/timeline/TimelineData.h"
#include "support/SceneFiles.h"

namespace ImageLayerScenesTestFile {

using namespace Orvanti::Sequencing::Timeline;

TEST(ImageLayerScenesTest, EveryParamsKeyNamesARecordMember) {
    for (const char* name : {"overlay-image", "texture-studio-test", "image-layers"}) {
        const std::string path = name;
        const auto scene = Orvanti::Testing::ReadSceneFile(name);
        ASSERT_TRUE(scene.has_value()) << path;
        ASSERT_FALSE(scene->Clips.empty()) << path;
        for (const ClipData& clip : scene->Clips) {
            SourceEffectKind kind{};
            ASSERT_TRUE(Detail::TryEnumFromName(clip.Effect, kind)) << clip.Effect;
            EXPECT_GT(clip.EndTime, clip.StartTime) << path;
            const RecordBinding* binding = DefaultKindRecords().ForEffect(kind);
            if (binding == nullptr || !clip.Params) continue; // kinds without a record here ignore params
            Orvanti::Testing::ExpectParamsBind(*binding, *clip.Params, path);
        }
    }
}

} // namespace ImageLayerScenesTestFile
