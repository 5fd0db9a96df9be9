// The infinite structure's scene files: each parses, every key names a member, and every
// clip renders a picture (not one flat colour) at its middle time.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "core/json/TimelineJsonContext.h"
#include "effects/sources/raymarch/InfiniteStructureEffect.h"
#include "sequencing/timeline/TimelineData.h"

using namespace Orvanti::Sequencing::Timeline;
using Orvanti::Core::Effects::Params::InfiniteStructureParams;

TEST(InfiniteStructureScenesTest, ScenesBindTheirParamsAndDrawPictures) {
    // The binding is looked up once and used for every clip of both files.
    const RecordBinding* binding = TimelineJsonContext::Default().GetTypeInfo(std::string("InfiniteStructureParams"));
    ASSERT_NE(binding, nullptr);
    for (const char* name : {"infinite-structure", "infinite-structure-veils"}) {
        // Scene files are read from the source tree, so the test needs TOVREL_SOURCE_DIR defined
        // at build time.
        const std::string path = std::string(TOVREL_SOURCE_DIR) + "/assets/scenes/" + name + ".json";
        std::ifstream in(path);
        ASSERT_TRUE(in) << path;
        std::stringstream text;
        text << in.rdbuf();
        const auto scene = ReadRecordText<TimelineData>(text.str(), path);
        ASSERT_TRUE(scene.has_value()) << path;
        ASSERT_FALSE(scene->Clips.empty());
        for (const ClipData& clip : scene->Clips) {
            EXPECT_EQ(clip.Effect, "InfiniteStructure");
            Orvanti::Core::Effects::Params::ParamsPtr params;
            if (clip.Params.has_value()) {
                // FindMember returns a negative index for a key the binding doesn't know, so every
                // key a clip writes must be a member.
                for (const auto& member : clip.Params->as_object())
                    EXPECT_GE(binding->FindMember(member.key()), 0) << path << ": " << std::string(member.key());
                params = ReadParamsObject(*binding, *clip.Params);
                ASSERT_NE(params, nullptr) << path;
            }
            Orvanti::Effects::Sources::InfiniteStructureEffect effect;
            Orvanti::Rendering::FrameBuffer target(96, 54);
            // Half the clip's length is used as both Time and ClipLocalSeconds, a time inside the
            // clip measured from its start.
            const float middle = 0.5f * (clip.EndTime - clip.StartTime);
            effect.Render(Orvanti::Rendering::EffectContext{.Time = middle, .DeltaTime = 1.0f / 60, .PreviousFrame = nullptr, .State = {}, .Params = params, .FrameParams = std::nullopt, .IsLayered = false, .ClipLocalSeconds = middle, .InputTexture = nullptr, .RenderedTargets = nullptr, .ModifierId = std::nullopt, .RaymarchQuality = 1, .ResolutionScale = 1},
                          target);
            // More than 20 distinct ARGB values in a 96×54 frame is taken as a picture rather than
            // a flat fill.
            const std::set<uint32_t> colours(target.Pixels.begin(), target.Pixels.end());
            EXPECT_GT(colours.size(), 20u) << path << " clip at " << clip.StartTime;
        }
    }
}
