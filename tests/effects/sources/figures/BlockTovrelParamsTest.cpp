// Scene JSON of the marching figure record: keys in declared order, lenient numbers and
// bools, envelope patching of int and bool members, the texture program's null form, and
// the scene files that use the effect.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "effects/sources/figures/BlockTovrelParams.h"
#include "core/json/SceneJson.h"
#include "sequencing/timeline/TimelineData.h"
#include "core/json/TimelineJsonContext.h"
#include "sequencing/timeline/TimelineSequencer.h"
#include "support/SceneFiles.h"

namespace BlockTovrelParamsTestFile {

using namespace Orvanti::Core::Effects::Params;
using namespace Orvanti::Sequencing::Timeline;
using Orvanti::Sequencing::Timeline::TimelineSequencer;

// Writes a default record and checks its key count and key order. Reading back {} or an explicit
// null program must give the defaults, and a record changed in a float, an int and a bool member
// must survive the round trip.
TEST(BlockTovrelParamsTest, WritesEveryMemberInDeclaredOrder) {
    const json::object written = WriteRecord(BlockTovrelParams{});
    // The indices checked below (19, 46, 56) shift together with this count of 76 whenever members
    // are added before them.
    ASSERT_EQ(written.size(), 76u);
    const std::vector<std::string> someKeys = {"rows", "cols", "sproutArc", "camPitch", "colorAR", "bgB",
                                               "envMapStrength", "textureProgram"};
    std::vector<std::string> keys;
    for (const auto& kv : written) keys.emplace_back(kv.key());
    EXPECT_EQ(keys.front(), "rows");
    EXPECT_EQ(keys[19], "sproutArc");
    EXPECT_EQ(keys[46], "camPitch");
    EXPECT_EQ(keys[56], "colorAR");
    EXPECT_EQ(keys.back(), "textureProgram");
    // A missing texture program is written as JSON null. The next two reads show that an absent
    // key and a null key both come back equal to the default.
    EXPECT_TRUE(written.at("textureProgram").is_null());
    EXPECT_TRUE(*ReadRecordText<BlockTovrelParams>("{}", "test") == BlockTovrelParams{});
    EXPECT_TRUE(*ReadRecordText<BlockTovrelParams>(R"({"textureProgram": null})", "test") == BlockTovrelParams{});

    BlockTovrelParams changed;
    changed.SproutArc = 0.5f;
    EXPECT_FALSE(changed == BlockTovrelParams{});
    // One int and one bool are set alongside the float, so the round trip covers each member kind.
    changed.FloorTilesZ = 3;
    changed.AdditiveWire = false;
    EXPECT_TRUE(*ReadRecord<BlockTovrelParams>(json::value(WriteRecord(changed))) == changed);
    EXPECT_NE(TimelineJsonContext::Default().GetTypeInfo("BlockTovrelParams"), nullptr);
}

TEST(BlockTovrelParamsTest, ReadsLenientlyAndKeepsValuesUnclamped) {
    // The upper-case "ROWS" key still matches, the string "3" reads as an int, and out-of-range
    // counts such as 500 cubes and a grid of 60 are kept as given.
    const auto p = ReadRecordText<BlockTovrelParams>(
        R"({"ROWS": "3", "bodyCubes": 500, "blobGridRes": 60, "camX": -0, "morph": 0, "flashOutward": 4.45})", "t");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Rows, 3);
    EXPECT_EQ(p->BodyCubes, 500);
    EXPECT_EQ(p->BlobGridRes, 60);
    EXPECT_EQ(p->Morph, 0.0f);
    EXPECT_FLOAT_EQ(p->FlashOutward, 4.45f);
    struct Case {
        const char* value;
        bool on;
    };
    // Numbers of 0.5 or more and the string "true" read as true. 0.4 and false read as false.
    for (const Case c : {Case{"1", true}, Case{"0.5", true}, Case{"\"true\"", true}, Case{"0.4", false},
                         Case{"false", false}}) {
        const auto q = ReadRecordText<BlockTovrelParams>(std::string(R"({"danceFloor": )") + c.value + "}", "t");
        ASSERT_TRUE(q) << c.value;
        EXPECT_EQ(q->DanceFloor, c.on) << c.value;
    }
}

TEST(BlockTovrelParamsTest, EnvelopesRoundIntsHalfToEvenAndSwitchBoolsAtHalf) {
    const BlockTovrelParams base;
    struct Case {
        float value;
        int rows;
    };
    // Ints round half to even: 7.5 → 8, 6.5 → 6, 5.5 → 6, and 2.4 → 2. Names are matched in either
    // case, as "Rows" and "fillFaces" show.
    for (const Case c : {Case{7.5f, 8}, Case{6.5f, 6}, Case{5.5f, 6}, Case{2.4f, 2}})
        EXPECT_EQ(TimelineSequencer::PatchSingleParam(base, "Rows", c.value).Rows, c.rows) << c.value;
    // Bools switch at exactly 0.5, so 0.49 stays false.
    EXPECT_FALSE(TimelineSequencer::PatchSingleParam(base, "fillFaces", 0.49f).FillFaces);
    EXPECT_TRUE(TimelineSequencer::PatchSingleParam(base, "fillFaces", 0.5f).FillFaces);
    EXPECT_FLOAT_EQ(TimelineSequencer::PatchSingleParam(base, "camZ", -0.5f).CamZ, -0.5f);
}

TEST(BlockTovrelParamsTest, SceneFilesBindEveryKey) {
    const RecordBinding* binding = TimelineJsonContext::Default().GetTypeInfo("BlockTovrelParams");
    ASSERT_NE(binding, nullptr);
    // Each scene must parse and hold at least one clip. Every clip must name the BlockTovrel
    // effect, and all of its keys must bind to the record.
    for (const char* name : {"blocktovrel-single", "blocktovrel-rows", "tovrel-reveal"}) {
        const auto scene = Orvanti::Testing::ReadSceneFile(name);
        ASSERT_TRUE(scene.has_value()) << name;
        ASSERT_FALSE(scene->Clips.empty());
        for (const ClipData& clip : scene->Clips) {
            EXPECT_EQ(clip.Effect, "BlockTovrel");
            Orvanti::Testing::ExpectClipBinds(*binding, clip, name);
        }
    }
}

} // namespace BlockTovrelParamsTestFile
