// The metaball-family scene files: each reads as a timeline, names only the two effects
// of the family (plus known modifiers), gives only keys their records have (the reader
// would skip a typo silently, and so would an envelope), and every clip draws a surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "core/json/TimelineJsonContext.h"
#include "effects/sources/metaballs/BlobTunnelSourceEffect.h"
#include "effects/sources/metaballs/MetaballMCSourceEffect.h"
#include "support/MetaballsTestContext.h"
#include "core/json/SceneJson.h"
#include "sequencing/timeline/TimelineData.h"
#include "support/SceneFiles.h"

namespace MetaballScenesTestFile {

using namespace Orvanti::Core::Effects::Params;
using namespace Orvanti::Sequencing::Timeline;
using Orvanti::Effects::Sources::BlobTunnelSourceEffect;
using Orvanti::Effects::Sources::MetaballMCSourceEffect;
using Orvanti::Rendering::FrameBuffer;
using Orvanti::Tests::SourceContext;
using Orvanti::Tests::UnsetFrameParams;

namespace {

// Reads the clip's record, checks its keys and draws it once at time t; returns the vertex count.
template <class Record, class Effect>
int DrawClip(const ClipData& clip, float t, const std::string& where) {
    Orvanti::Testing::ExpectClipBinds(BindingOf<Record>(), clip, where);
    const auto record = ReadRecord<Record>(*clip.Params);
    EXPECT_TRUE(record.has_value()) << where;
    if (!record) return 0;
    Effect effect(80, 60);
    FrameBuffer fb(80, 60);
    effect.Render(SourceContext({.Time = t, .Params = MakeParams(*record)}, UnsetFrameParams::None), fb);
    return effect.VertexCount();
}

} // namespace

TEST(MetaballScenesTest, ScenesBindTheirKeysAndEveryClipDrawsASurface) {
    int metaballClips = 0, tunnelClips = 0;
    for (const char* name : {"metaballs", "blob-tunnel", "metaball-dream"}) {
        const std::string path = Orvanti::Testing::SceneFilePath(name);
        const auto scene = Orvanti::Testing::ReadSceneFile(name);
        ASSERT_TRUE(scene.has_value()) << path;
        ASSERT_FALSE(scene->Clips.empty()) << path;
        for (const ClipData& clip : scene->Clips) {
            const std::string where = path + " @" + std::to_string(clip.StartTime);
            EXPECT_GT(clip.EndTime, clip.StartTime) << where;
            const float t = 0.5f * (clip.StartTime + clip.EndTime);
            if (clip.Effect == "MetaballsMC") {
                EXPECT_GT((DrawClip<MetaballParams, MetaballMCSourceEffect>(clip, t, where)), 0) << where;
                ++metaballClips;
            } else if (clip.Effect == "BlobTunnel") {
                EXPECT_GT((DrawClip<BlobTunnelParams, BlobTunnelSourceEffect>(clip, t, where)), 0) << where;
                ++tunnelClips;
            } else {
                ADD_FAILURE() << where << ": unexpected effect " << clip.Effect;
            }
        }
    }
    EXPECT_GE(metaballClips, 4);
    EXPECT_GE(tunnelClips, 3);
}

} // namespace MetaballScenesTestFile
