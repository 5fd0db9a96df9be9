// The dancer scene files read as timelines and give only keys their record has (the reader
// would skip a typo silently); the noisy scene sets every member of its record.
#include <gtest/gtest.h>

#include <string>

#include <boost/json/parse.hpp>

#include "core/frame/SourceEffectKind.h"
#include "effects/sources/dancers/DanceFigureParams.h"
#include "effects/sources/dancers/DancingWomanParams.h"
#include "core/json/SceneJson.h"
#include "core/json/TimelineJsonContext.h"
#include "sequencing/timeline/TimelineData.h"
#include "support/SceneFiles.h"

namespace DancerScenesTestFile {

using namespace Orvanti::Core::Effects::Params;
using namespace Orvanti::Sequencing::Timeline;

using Orvanti::Testing::ExpectKeysBelongTo;
using Orvanti::Testing::ReadTextFile;
using Orvanti::Testing::SceneFilePath;

// Each of the three dancer scenes must read as a TimelineData record with at least one clip, and
// every clip must carry a params object.
TEST(DancerScenesTest, ScenesReadAndUseOnlyKnownKeys) {
    for (const char* name : {"end-dancer", "noisy-dancing-woman", "dancing-woman"}) {
        const std::string path = SceneFilePath(name);
        const auto timeline = ReadRecordText<TimelineData>(ReadTextFile(path), path);
        ASSERT_TRUE(timeline.has_value()) << path;
        ASSERT_FALSE(timeline->Clips.empty()) << path;
        for (const ClipData& clip : timeline->Clips) {
            ASSERT_TRUE(clip.Params) << path;
            const auto& params = clip.Params->as_object();
            // The effect name chooses the record the keys are checked against; any other effect
            // name fails the test, so a new dancer effect needs its own branch here.
            if (clip.Effect == "DanceFigure") ExpectKeysBelongTo<DanceFigureParams>(params, path);
            else if (clip.Effect == "DancingWoman") ExpectKeysBelongTo<DancingWomanParams>(params, path);
            else ADD_FAILURE() << path << ": " << clip.Effect;
        }
    }
}

TEST(DancerScenesTest, NoisySceneSetsEveryMemberWithNumericEnumerations) {
    const std::string path = SceneFilePath("noisy-dancing-woman");
    const auto timeline = ReadRecordText<TimelineData>(ReadTextFile(path), path);
    ASSERT_TRUE(timeline.has_value());
    const auto& params = timeline->Clips.at(0).Params->as_object();
    // The keys have already been shown to belong to the record, so an equal count means each
    // member appears in the scene.
    EXPECT_EQ(params.size(), JsonNamesOf<DancingWomanParams>().size());
    // Reading the object back as a record confirms that enumerations written as numbers parse to
    // Outline and Bounce.
    const auto record = ReadRecord<DancingWomanParams>(json::value(params));
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->RenderMode, DancingWomanRenderMode::Outline);
    EXPECT_EQ(record->DanceMode, DanceMode::Bounce);
}

TEST(DancerScenesTest, RecordsReadDefaultsNamesAndNumbers) {
    // These member counts fail as soon as a member is added to or removed from either record.
    EXPECT_EQ(JsonNamesOf<DanceFigureParams>().size(), 71u);
    EXPECT_EQ(JsonNamesOf<DancingWomanParams>().size(), 87u);
    // An unknown key is skipped and an empty object gives the defaults, so a mistyped key would
    // quietly keep its default value.
    EXPECT_EQ(*ReadRecord<DanceFigureParams>(json::parse(R"({"unknownKey": 3})")), DanceFigureParams{});
    EXPECT_EQ(*ReadRecord<DancingWomanParams>(json::parse("{}")), DancingWomanParams{});
    // The same enumerations written as numbers and as names must give equal records: danceMode 3
    // is Spin and particleEmit 4 is All.
    const auto byNumber = ReadRecord<DanceFigureParams>(json::parse(R"({"danceMode": 3, "particleEmit": 4})"));
    const auto byName = ReadRecord<DanceFigureParams>(json::parse(R"({"danceMode": "Spin", "particleEmit": "All"})"));
    ASSERT_TRUE(byNumber && byName);
    EXPECT_EQ(*byNumber, *byName);
    EXPECT_EQ(byNumber->DanceMode, DanceMode::Spin);
    // renderMode 5 is stored as the number itself.
    const auto five = ReadRecord<DancingWomanParams>(json::parse(R"({"renderMode": 5})"));
    ASSERT_TRUE(five);
    EXPECT_EQ(static_cast<int>(five->RenderMode), 5);
    // Writing the default record and reading it back gives an equal record.
    EXPECT_EQ(*ReadRecord<DancingWomanParams>(WriteRecord(DancingWomanParams{})), DancingWomanParams{});
    // The same write-then-read round trip must hold for DanceFigureParams.
    EXPECT_EQ(*ReadRecord<DanceFigureParams>(WriteRecord(DanceFigureParams{})), DanceFigureParams{});
}

} // namespace DancerScenesTestFile
