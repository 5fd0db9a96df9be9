// The image layer's record in scene JSON, and the scene file that shows the moving grain.
#include <gtest/gtest.h>

#include <string>

#include "core/json/TimelineJsonContext.h"
#include "core/frame/SourceEffectKind.h"
#include "effects/sources/bitmap/BitmapParams.h"
#include "sequencing/timeline/KindRecordTable.h"
#include "core/json/SceneJson.h"
#include "sequencing/timeline/TimelineData.h"
#include "support/SceneFiles.h"

namespace BitmapScenesTestFile {

using namespace Orvanti::Core::Effects::Params;
using namespace Orvanti::Sequencing::Timeline;

// Checks how BitmapParams reads loose scene JSON and survives a write-read round trip. Also checks
// that the Bitmap kind uses this record and which member is an asset path.
TEST(BitmapScenesTest, RecordReadsNamesOrNumbersAndRoundTrips) {
    EXPECT_TRUE(*ReadRecordText<BitmapParams>("{}", "test") == BitmapParams{});
    // The capitalised key, the enum given as 4 (Tile) and by name, the numeric string, the unknown
    // key and the trailing comma must all read.
    const auto read = ReadRecordText<BitmapParams>(
        R"({"FILEPATH": "images/grain.png", "scaleMode": 4, "anchor": "bottomRight", "grainJitter": "96",
            "opacity": 0.5, "other": [1], })", "test");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->FilePath, "images/grain.png");
    EXPECT_EQ(read->ScaleMode, BitmapScaleMode::Tile);
    EXPECT_EQ(read->Anchor, BitmapAnchor::BottomRight);
    EXPECT_EQ(read->GrainJitter, 96.0f);
    EXPECT_EQ(read->Opacity, 0.5f);
    // Members absent from the text keep their defaults: jitter rate 24 and scale 1.
    EXPECT_EQ(read->GrainJitterRate, 24.0f);
    EXPECT_EQ(read->Scale, 1.0f);

    // The path holds a space and the offset is negative, so the writer has to keep both as they
    // are for the round trip to match.
    const BitmapParams changed{.FilePath = "a b.png", .ScaleMode = BitmapScaleMode::Native,
                               .Anchor = BitmapAnchor::Left, .OffsetX = -0.25f, .Scale = 3, .GrainJitterRate = 7};
    const auto back = ReadRecordText<BitmapParams>(WriteRecordText(changed), "test");
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(*back == changed) << Orvanti::Core::Records::ToString(*back);

    // The kind reads this record, and its file path is resolved against the scene's folder.
    EXPECT_EQ(DefaultKindRecords().ForEffect(SourceEffectKind::Bitmap), &BindingOf<BitmapParams>());
    // Collects the JSON names of members flagged as asset paths; filePath must be the only one.
    std::vector<std::string> paths;
    for (const auto& m : BindingOf<BitmapParams>().Members)
        if (m.AssetPath) paths.push_back(m.JsonName);
    EXPECT_EQ(paths, std::vector<std::string>{"filePath"});
}

// Checks the overlay-image scene's Bitmap clip. Every key must belong to the record, the values
// must give tiled grain at 0.75 opacity with jitter, and one envelope in seconds must drive
// opacity.
TEST(BitmapScenesTest, OverlaySceneTilesTheMovingGrain) {
    const std::string path = "overlay-image";
    const auto scene = Orvanti::Testing::ReadSceneFile(path);
    ASSERT_TRUE(scene.has_value());
    int bitmaps = 0;
    for (const ClipData& clip : scene->Clips) {
        if (clip.Effect != "Bitmap") continue;
        ++bitmaps;
        ASSERT_TRUE(clip.Params.has_value());
        for (const auto& member : clip.Params->as_object())
            EXPECT_GE(BindingOf<BitmapParams>().FindMember(member.key()), 0) << std::string(member.key());
        // The clip's params are turned back into text and read with the scene path as the source
        // name.
        const auto record = ReadRecordText<BitmapParams>(boost::json::serialize(*clip.Params), path);
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->FilePath, "images/grain.png");
        EXPECT_EQ(record->ScaleMode, BitmapScaleMode::Tile);
        EXPECT_EQ(record->Opacity, 0.75f);
        EXPECT_EQ(record->GrainJitter, 96.0f);
        EXPECT_EQ(record->GrainJitterRate, 24.0f);
        ASSERT_TRUE(clip.Envelopes.has_value());
        ASSERT_EQ(clip.Envelopes->size(), 1u);
        EXPECT_EQ(clip.Envelopes->front().Param, "opacity");
        EXPECT_EQ(clip.Envelopes->front().EndT, 1.5f);
        EXPECT_EQ(clip.Envelopes->front().TimeUnit, "Seconds");
    }
    // Exactly one Bitmap clip is required; with none, the checks in the loop would never run.
    EXPECT_EQ(bitmaps, 1);
}

} // namespace BitmapScenesTestFile
