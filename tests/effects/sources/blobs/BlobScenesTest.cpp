// The blob scene files: each parses, names known effects, every key of a blob clip names
// a member of its record, and the first frame of every blob clip renders something.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "core/json/TimelineJsonContext.h"
#include "core/frame/SourceEffectKind.h"
#include "support/SourceEffectTestContext.h"
#include "effects/sources/blobs/BlobFieldSourceEffect.h"
#include "effects/sources/blobs/BlobText2DSourceEffect.h"
#include "effects/sources/blobs/BlobTextSourceEffect.h"
#include "effects/sources/blobs/TwisterBarSourceEffect.h"
#include "sequencing/timeline/TimelineData.h"
#include "support/SceneFiles.h"

namespace BlobScenesTestFile {

using namespace Orvanti::Sequencing::Timeline;
using namespace Orvanti::Effects::Sources;
using Orvanti::Tests::SourceContext;
using Orvanti::Tests::UnsetFrameParams;

// Each of the seven named scenes must parse and have clips. Every clip must name a known effect
// kind and end after it starts. A blob clip must also have params whose keys all match its record
// binding and must draw its first frame with more than 1 % of its pixels lit, here 256 × 144 / 100
// = 368 in integer arithmetic.
TEST(BlobScenesTest, ScenesParseBindTheirParamsAndDrawTheirFirstFrame) {
    constexpr int W = 256, H = 144;
    const std::map<std::string, std::string> recordOf = {{"BlobField", "BlobFieldParams"},
                                                         {"TwisterBar", "TwisterBarParams"},
                                                         {"BlobText", "BlobTextParams"},
                                                         {"BlobText2D", "BlobText2DParams"}};
    BlobFieldSourceEffect field;
    TwisterBarSourceEffect bar;
    // Only the 3-D text effect takes the frame size when it is built. The others take it from the
    // target.
    BlobTextSourceEffect text(W, H);
    BlobText2DSourceEffect text2d;
    // One instance per kind is reused for every clip of every scene, so each clip is drawn after
    // whatever state the previous clips left behind.
    const std::map<std::string, ISourceEffect*> effectOf = {
        {"BlobField", &field}, {"TwisterBar", &bar}, {"BlobText", &text}, {"BlobText2D", &text2d}};
    for (const char* name : {"2dblob", "blob-field", "BlobTwisterBar", "blob-overlay", "blob-text-title",
                             "blob-text-chrome", "blob-text-2d-template"}) {
        const std::string path = Orvanti::Testing::SceneFilePath(name);
        const auto scene = Orvanti::Testing::ReadSceneFile(name);
        ASSERT_TRUE(scene.has_value()) << path;
        ASSERT_FALSE(scene->Clips.empty()) << path;
        for (const ClipData& clip : scene->Clips) {
            SourceEffectKind kind{};
            // Every clip, including backdrops of other families, must name a value of
            // SourceEffectKind.
            ASSERT_TRUE(Detail::TryEnumFromName(clip.Effect, kind)) << path << ": " << clip.Effect;
            EXPECT_GT(clip.EndTime, clip.StartTime) << path;
            // Clips of other families are only checked for their name and their times.
            if (!recordOf.count(clip.Effect)) continue; // a backdrop of another family
            const RecordBinding* binding = TimelineJsonContext::Default().GetTypeInfo(recordOf.at(clip.Effect));
            ASSERT_NE(binding, nullptr);
            ASSERT_TRUE(clip.Params.has_value()) << path;
            // FindMember returns a negative index when the key is not bound, so any misspelt key
            // in a scene file fails here.
            for (const auto& member : clip.Params->as_object())
                EXPECT_GE(binding->FindMember(member.key()), 0) << path << ": " << std::string(member.key());
            // The params are built through the same binding that was just looked up, as a scene
            // load would do.
            const ParamsPtr params = ReadParamsObject(*binding, *clip.Params);
            ASSERT_NE(params, nullptr) << path;
            Orvanti::Rendering::FrameBuffer target(W, H);
            // ClipLocal 0.5 sets the clip's own clock, which the blob field uses in preference to
            // Time. Layered drawing keeps the background transparent, so only drawn pixels can be
            // lit.
            effectOf.at(clip.Effect)
                ->Render(SourceContext({.Time = 0.0f, .Params = params, .Layered = true, .ClipLocal = 0.5f},
                                       UnsetFrameParams::None),
                         target);
            // Luminance above 24 counts a pixel as lit, so faint residue does not count as drawn
            // content.
            const auto lit = std::count_if(target.Pixels.begin(), target.Pixels.end(),
                                           [](uint32_t p) { return BlobTextRaster::Lum(p) > 24; });
            EXPECT_GT(lit, W * H / 100) << path << ": " << clip.Effect << " draws almost nothing";
        }
    }
}

} // namespace BlobScenesTestFile
