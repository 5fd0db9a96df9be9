// The ray-marched family's scene files: each parses, every key names a member of its
// effect's record, and every clip renders a picture (not one flat colour) at its middle time.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "effects/sources/raymarch/AlienLifeformEffect.h"
#include "effects/sources/raymarch/FloorCeilingEffect.h"
#include "effects/sources/raymarch/InfiniteStructureEffect.h"
#include "effects/sources/raymarch/TubeWeaveEffect.h"
#include "core/json/TimelineJsonContext.h"
#include "sequencing/timeline/TimelineData.h"
#include "support/SceneFiles.h"

namespace RaymarchScenesTestFile {

using namespace Orvanti::Sequencing::Timeline;
using Orvanti::Core::Effects::Params::InfiniteStructureParams;

namespace {
// Name is the scene file's name. Effect must equal each clip's Effect string and, with "Params"
// appended, names the record binding. Make creates a fresh effect.
struct SceneFile {
    const char* Name;
    const char* Effect;
    std::unique_ptr<Orvanti::Effects::Sources::ISourceEffect> (*Make)();
};
// The template gives one plain function per effect type, so each table row can hold a function
// pointer.
template <class E>
std::unique_ptr<Orvanti::Effects::Sources::ISourceEffect> MakeEffect() {
    return std::make_unique<E>();
}
// The InfiniteStructure and FloorCeiling effects each have two scene files, which share one
// binding and factory.
const SceneFile kScenes[] = {
    {"infinite-structure", "InfiniteStructure", MakeEffect<Orvanti::Effects::Sources::InfiniteStructureEffect>},
    {"infinite-structure-veils", "InfiniteStructure", MakeEffect<Orvanti::Effects::Sources::InfiniteStructureEffect>},
    {"scene3-psy-floor-ceiling", "FloorCeiling", MakeEffect<Orvanti::Effects::Sources::FloorCeilingEffect>},
    {"floor-ceiling-lit", "FloorCeiling", MakeEffect<Orvanti::Effects::Sources::FloorCeilingEffect>},
    {"tube-weave", "TubeWeave", MakeEffect<Orvanti::Effects::Sources::TubeWeaveEffect>},
    {"alien-lifeform", "AlienLifeform", MakeEffect<Orvanti::Effects::Sources::AlienLifeformEffect>},
};
} // namespace

TEST(RaymarchScenesTest, ScenesBindTheirParamsAndDrawPictures) {
    for (const SceneFile& file : kScenes) {
        const std::string name = file.Name;
        const RecordBinding* binding =
            TimelineJsonContext::Default().GetTypeInfo(std::string(file.Effect) + "Params");
        ASSERT_NE(binding, nullptr) << file.Effect;
        // The path is only used in failure messages; ReadSceneFile locates the file from the name
        // itself.
        const std::string path = Orvanti::Testing::SceneFilePath(name);
        const auto scene = Orvanti::Testing::ReadSceneFile(name);
        ASSERT_TRUE(scene.has_value()) << path;
        ASSERT_FALSE(scene->Clips.empty());
        for (const ClipData& clip : scene->Clips) {
            EXPECT_EQ(clip.Effect, file.Effect);
            // params stays null for a clip without a params object and is passed to Render as it
            // is.
            Orvanti::Core::Effects::Params::ParamsPtr params;
            if (clip.Params.has_value()) {
                for (const auto& member : clip.Params->as_object())
                    EXPECT_GE(binding->FindMember(member.key()), 0) << path << ": " << std::string(member.key());
                params = ReadParamsObject(*binding, *clip.Params);
                ASSERT_NE(params, nullptr) << path;
            }
            // Each clip gets its own effect instance, so nothing kept inside an effect passes from
            // one clip to the next.
            const auto effect = file.Make();
            Orvanti::Rendering::FrameBuffer target(96, 54);
            const float middle = 0.5f * (clip.EndTime - clip.StartTime);
            // Designated initialisers leave every other EffectContext field at its default value.
            effect->Render(Orvanti::Rendering::EffectContext{.Time = middle, .DeltaTime = 1.0f / 60, .Params = params,
                                                            .ClipLocalSeconds = middle},
                           target);
            // The same test as in the infinite structure scene test: more than 20 distinct colours
            // at 96×54.
            const std::set<uint32_t> colours(target.Pixels.begin(), target.Pixels.end());
            EXPECT_GT(colours.size(), 20u) << path << " clip at " << clip.StartTime;
        }
    }
}

} // namespace RaymarchScenesTestFile
