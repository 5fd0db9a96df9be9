// The text scene files: each reads as a timeline, names effects that exist, gives only keys
// of the effect's record (the reader would skip a typo silently), and every text clip puts
// letters on screen somewhere in its life.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "core/json/TimelineJsonContext.h"
#include "core/frame/SourceEffectKind.h"
#include "support/SourceEffectTestContext.h"
#include "effects/sources/text/TextParams.h"
#include "effects/sources/text/TextSourceEffect.h"
#include "effects/sources/tunnel/TunnelParams.h"
#include "rendering/FrameBuffer.h"
#include "core/json/SceneJson.h"
#include "support/SceneFiles.h"
#include "sequencing/timeline/TimelineData.h"

namespace TextScenesTestFile {

using namespace Orvanti::Core::Effects::Params;
using namespace Orvanti::Sequencing::Timeline;
using Orvanti::Tests::SourceContext;
using Orvanti::Tests::UnsetFrameParams;

namespace {
using Orvanti::Testing::ExpectKeysBelongTo;
using Orvanti::Testing::ReadTextFile;

// True when some frame of the clip's first 20 seconds draws a letter.
bool DrawsSomething(const TextParams& p, float duration) {
    // Warnings from the effect go to a stream that is thrown away.
    std::ostringstream quiet;
    Orvanti::Effects::Sources::TextSourceEffect effect(quiet);
    Orvanti::Rendering::FrameBuffer fb(320, 180);
    // Frames are sampled every 0.5 s up to the shorter of the clip and 20 s, with clip time equal
    // to t. A clip of zero length draws no frame and fails.
    for (float t = 0.0f; t < std::min(duration, 20.0f); t += 0.5f) {
        effect.Render(SourceContext({.Time = t, .Params = MakeParams(p), .Layered = true, .ClipLocal = t},
                                    UnsetFrameParams::None),
                      fb);
        // A letter shows as any pixel with nonzero alpha, since the layered clear has alpha 0.
        if (std::any_of(fb.Pixels.begin(), fb.Pixels.end(), [](uint32_t px) { return (px >> 24) != 0; })) return true;
    }
    return false;
}
} // namespace

TEST(TextScenesTest, ScenesReadUseKnownKeysAndShowTheirText) {
    for (const char* name : {"text-title", "text-greets", "text-credits", "text-showcase"}) {
        // Scene paths are built from TOVREL_SOURCE_DIR, so the test reads the source tree's files.
        const std::string path = std::string(TOVREL_SOURCE_DIR) + "/assets/scenes/" + name + ".json";
        const auto timeline = ReadRecordText<TimelineData>(ReadTextFile(path), path);
        ASSERT_TRUE(timeline.has_value()) << path;
        int textClips = 0;
        for (const ClipData& clip : timeline->Clips) {
            SourceEffectKind kind{};
            // Each effect name must parse as a SourceEffectKind.
            EXPECT_TRUE(Detail::TryEnumFromName(clip.Effect, kind)) << path << ": " << clip.Effect;
            EXPECT_GT(clip.EndTime, clip.StartTime) << path;
            const std::string where = std::string(name) + "/" + clip.Effect;
            // A clip without params is checked as an empty object.
            const json::object params = clip.Params ? clip.Params->as_object() : json::object{};
            if (clip.Effect == "Text") {
                ++textClips;
                ExpectKeysBelongTo<TextParams>(params, where);
                const auto record = ReadRecord<TextParams>(json::value(params));
                ASSERT_TRUE(record.has_value()) << where;
                EXPECT_TRUE(DrawsSomething(*record, clip.EndTime - clip.StartTime)) << where;
            } else if (clip.Effect == "Tunnel") {
                ExpectKeysBelongTo<TunnelParams>(params, where);
            } else {
                EXPECT_TRUE(params.empty()) << where;
            }
        }
        // Each scene file must contain at least one text clip.
        EXPECT_GT(textClips, 0) << path;
    }
}

} // namespace TextScenesTestFile
