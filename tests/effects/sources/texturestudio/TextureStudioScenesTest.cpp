// The texture-studio record in scene JSON, and the scene file that shows it.
#include <gtest/gtest.h>

#include <string>

#include "core/frame/SourceEffectKind.h"
#include "effects/sources/texturestudio/TextureStudioParams.h"
#include "sequencing/timeline/KindRecordTable.h"
#include "core/json/SceneJson.h"
#include "sequencing/timeline/TimelineData.h"
#include "support/SceneFiles.h"
#include "textures/TextureProgramRunner.h"

namespace TextureStudioScenesTestFile {

using namespace Orvanti::Core::Effects::Params;
using namespace Orvanti::Sequencing::Timeline;
using Orvanti::Core::Textures::TextureStudio::TextureProgramRunner;

// An empty object gives a record equal to the defaults, with no program attached.
TEST(TextureStudioScenesTest, RecordReadsLenientBoolsAndPrograms) {
    const auto defaults = ReadRecordText<TextureStudioParams>("{}", "test");
    ASSERT_TRUE(defaults.has_value());
    EXPECT_TRUE(*defaults == TextureStudioParams{});
    EXPECT_EQ(defaults->Program, nullptr);

    // Tile is read leniently. 0.7 counts as true and 0.2 as false, strings are trimmed and matched
    // regardless of case, and key names also match regardless of case. A record without the key
    // keeps the default of true, as the scrollX-only case shows.
    struct Case { const char* Json; bool Tile; };
    for (const Case& c : {Case{R"({"tile": false})", false}, Case{R"({"tile": 0.7})", true}, Case{R"({"tile": 0.2})", false},
                          Case{R"({"TILE": "FALSE"})", false}, Case{R"({"tile": " true "})", true},
                          Case{R"({"scrollX": 2})", true}}) {
        const auto read = ReadRecordText<TextureStudioParams>(c.Json, "test");
        ASSERT_TRUE(read.has_value()) << c.Json;
        EXPECT_EQ(read->Tile, c.Tile) << c.Json;
    }

    // The scale arrives as the string "2" yet reads as 2. The program takes Layers 4 though no
    // layer count is given, and the null op stays as an empty slot, so the list holds two entries.
    const auto withProgram = ReadRecordText<TextureStudioParams>(
        R"({"scale": "2", "scrollY": -3, "program": {"size": 64, "ops": [{"op": "cells", "count": 5}, null]}})", "test");
    ASSERT_TRUE(withProgram.has_value());
    EXPECT_EQ(withProgram->Scale, 2.0f);
    EXPECT_EQ(withProgram->ScrollY, -3.0f);
    ASSERT_NE(withProgram->Program, nullptr);
    EXPECT_EQ(withProgram->Program->Size, 64);
    EXPECT_EQ(withProgram->Program->Layers, 4);
    ASSERT_NE(withProgram->Program->Ops, nullptr);
    EXPECT_EQ(withProgram->Program->Ops->size(), 2u);

    // Written and read back: the same numbers and a program of the same content.
    const auto back = ReadRecordText<TextureStudioParams>(WriteRecordText(*withProgram), "test");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->Scale, 2.0f);
    EXPECT_EQ(back->ScrollY, -3.0f);
    ASSERT_NE(back->Program, nullptr);
    // The program pointers differ after the round trip, so the two programs are compared by
    // content hash instead.
    EXPECT_EQ(TextureProgramRunner::ContentHash(*back->Program), TextureProgramRunner::ContentHash(*withProgram->Program));

    // The default kind table must hand the TextureStudio effect exactly this record's binding,
    // checked by address.
    EXPECT_EQ(DefaultKindRecords().ForEffect(SourceEffectKind::TextureStudio), &BindingOf<TextureStudioParams>());
}

TEST(TextureStudioScenesTest, TestSceneScrollsAFourLayerProgram) {
    const std::string path = "texture-studio-test";
    const auto scene = Orvanti::Testing::ReadSceneFile(path);
    ASSERT_TRUE(scene.has_value());
    // The scene holds a 12-second TextureStudio clip followed by a Text clip.
    ASSERT_EQ(scene->Clips.size(), 2u);
    const ClipData& clip = scene->Clips.front();
    EXPECT_EQ(clip.Effect, "TextureStudio");
    EXPECT_EQ(clip.EndTime - clip.StartTime, 12.0f);
    ASSERT_TRUE(clip.Params.has_value());
    // The clip's params JSON is serialized back to text and parsed by the same record reader
    // tested above.
    const auto record = ReadRecordText<TextureStudioParams>(boost::json::serialize(*clip.Params), path);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->Scale, 1.0f);
    EXPECT_EQ(record->ScrollX, 10.0f);
    EXPECT_EQ(record->ScrollY, 3.0f);
    EXPECT_TRUE(record->Tile);
    ASSERT_NE(record->Program, nullptr);
    EXPECT_EQ(record->Program->Size, 256);
    EXPECT_EQ(record->Program->Layers, 4);
    ASSERT_NE(record->Program->Ops, nullptr);
    ASSERT_EQ(record->Program->Ops->size(), 7u);
    // Op names in program order; every slot must be filled and none may be null.
    const char* names[] = {"fractalPlasma", "fractalPlasma", "cells", "mix", "hsv", "sineDistort", "gaussianBlur"};
    for (size_t i = 0; i < 7; ++i) {
        ASSERT_TRUE((*record->Program->Ops)[i].has_value());
        EXPECT_EQ(*(*record->Program->Ops)[i]->Op, names[i]);
    }
    // Running the program at its stated size must give a texture edge of 256.
    EXPECT_EQ(TextureProgramRunner::RunSized(*record->Program).Size, 256);
    EXPECT_EQ(scene->Clips.back().Effect, "Text");
}

} // namespace TextureStudioScenesTestFile
