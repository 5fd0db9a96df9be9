// The face relief's scene file and its generated head images: the scene binds, names only
// real members (envelopes too), and its images decode into the depth and face images.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "effects/sources/facerelief/FaceReliefImages.h"
#include "core/json/TimelineJsonContext.h"
#include "sequencing/timeline/TimelineData.h"
#include "support/SceneFiles.h"

namespace FaceReliefScenesTestFile {

using namespace Orvanti::Sequencing::Timeline;
using namespace Orvanti::Effects::Sources;

TEST(FaceReliefScenesTest, SceneBindsAndItsImagesLoad) {
    // Scene image paths are relative to the scenes folder under the source directory that the
    // build defines.
    const std::string folder = std::string(TOVREL_SOURCE_DIR) + "/assets/scenes/";
    const auto scene = Orvanti::Testing::ReadSceneFile("face-relief");
    ASSERT_TRUE(scene.has_value());
    const RecordBinding* binding = TimelineJsonContext::Default().GetTypeInfo("FaceReliefParams");
    ASSERT_NE(binding, nullptr);
    // Counts the string members, each taken as an image path, across all clips.
    int images = 0;
    for (const ClipData& clip : scene->Clips) {
        EXPECT_EQ(clip.Effect, "FaceRelief");
        ASSERT_TRUE(clip.Params.has_value());
        EXPECT_NE(ReadParamsObject(*binding, *clip.Params), nullptr);
        // Every stored key must name a member of the record, and every string value is an image
        // path that must exist.
        for (const auto& member : clip.Params->as_object()) {
            EXPECT_GE(binding->FindMember(member.key()), 0) << std::string(member.key());
            if (!member.value().is_string()) continue;
            const std::string path = folder + std::string(member.value().as_string());
            ASSERT_TRUE(std::filesystem::exists(path)) << path;
            ++images;
            // The face texture loads as a 256 × 256 face image, and every other string loads as a
            // 128-wide depth image.
            if (std::string(member.key()) == "faceTexturePath") {
                std::vector<uint32_t> face;
                LoadFaceImage(LoadImageFromAssets, path, face);
                EXPECT_EQ(face.size(), 256u * 256u);
            } else {
                DepthImage depth;
                LoadDepthImage(LoadImageFromAssets, path, depth);
                ASSERT_EQ(depth.Width, 128) << path;
                EXPECT_GT(depth.Sample(0.5f, 0.35f), 0.4f) << path; // the nose stands out
                EXPECT_EQ(depth.Sample(0.0f, 0.0f), 0.0f) << path;  // flat background
            }
        }
        // Envelopes must target record members too; opacity is exempt from this check.
        if (clip.Envelopes)
            for (const EnvelopeData& e : *clip.Envelopes)
                if (e.Param != "opacity") { EXPECT_GE(binding->FindMember(e.Param), 0) << e.Param; }
    }
    // The scene holds three image paths in all.
    EXPECT_EQ(images, 3);
}

} // namespace FaceReliefScenesTestFile
