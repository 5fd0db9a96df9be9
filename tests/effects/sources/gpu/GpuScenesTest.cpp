// The GPU scene files read as timelines and name what they are meant to show.
#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>

#include "core/json/TimelineJsonContext.h"
#include "platform/AssetLoader.h"
#include "sequencing/timeline/TimelineData.h"

namespace GpuScenesTestFile {

using Orvanti::Core::AssetLoader;
using Orvanti::Sequencing::Timeline::ReadRecordText;
using Orvanti::Sequencing::Timeline::TimelineData;

// The smoke scene must hold exactly one clip: the test pattern, drawn on the GPU at full opacity,
// over a time span of positive length.
TEST(GpuScenesTest, SmokeSceneHandsItsOnlyClipToTheGpu) {
    // An empty optional means the text did not read as a TimelineData, and the next line stops the
    // test there before any clip is touched.
    const auto scene = ReadRecordText<TimelineData>(AssetLoader::ReadAllText("scenes/gpu-smoke-test.json"), "smoke");
    ASSERT_TRUE(scene.has_value());
    ASSERT_EQ(scene->Clips.size(), 1u);
    EXPECT_EQ(scene->Clips[0].Effect, "TestPattern");
    EXPECT_TRUE(scene->Clips[0].UseGpu);
    EXPECT_FLOAT_EQ(scene->Clips[0].Opacity, 1.0f);
    EXPECT_GT(scene->Clips[0].EndTime, scene->Clips[0].StartTime);
}

// Clip order carries the layering: the first clip, the CPU test pattern, is the base, and the
// second, a GPU clip, goes over it at half opacity with the Over blend.
TEST(GpuScenesTest, MixedSceneLaysTheGpuGradientOverTheCpuPattern) {
    const auto scene = ReadRecordText<TimelineData>(AssetLoader::ReadAllText("scenes/gpu-cpu-mixed-test.json"), "mixed");
    ASSERT_TRUE(scene.has_value());
    ASSERT_EQ(scene->Clips.size(), 2u);
    EXPECT_EQ(scene->Clips[0].Effect, "TestPattern");
    EXPECT_FALSE(scene->Clips[0].UseGpu);
    EXPECT_TRUE(scene->Clips[1].UseGpu);
    EXPECT_FLOAT_EQ(scene->Clips[1].Opacity, 0.5f);
    EXPECT_EQ(scene->Clips[1].BlendMode, "Over");
}

TEST(GpuScenesTest, ShaderToySceneNamesTheEmbeddedTemplate) {
    const auto scene = ReadRecordText<TimelineData>(AssetLoader::ReadAllText("scenes/shadertoy-test.json"), "toy");
    ASSERT_TRUE(scene.has_value());
    ASSERT_EQ(scene->Clips.size(), 1u);
    EXPECT_EQ(scene->Clips[0].Effect, "ShaderToy");
    EXPECT_TRUE(scene->Clips[0].UseGpu);
    ASSERT_TRUE(scene->Clips[0].Params.has_value());
    // boost::json's at() throws when the key is absent, and as_string() throws when the value is
    // not a string, so a scene without a usable shaderPath fails here.
    const auto& path = scene->Clips[0].Params->as_object().at("shaderPath");
    // On failure the message prints the raw JSON value of the path.
    EXPECT_TRUE(AssetLoader::Exists(std::string(path.as_string()))) << boost::json::serialize(path);
}

} // namespace GpuScenesTestFile
