// The scene files of the tunnel and pixel effects: each reads as a timeline, names effects
// that exist, and gives only keys its effect's record has (the reader would skip a typo
// silently, so the check is here).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <typeinfo>

#include "core/json/TimelineJsonContext.h"
#include "core/frame/SourceEffectKind.h"
#include "effects/sources/polarwarp/PolarWarpParams.h"
#include "effects/sources/rotozoom/RotoZoomParams.h"
#include "effects/sources/tunnel/TunnelParams.h"
#include "effects/sources/tunnel/VortexTunnelParams.h"
#include "core/json/SceneJson.h"
#include "support/SceneFiles.h"
#include "effects/sources/generators/LineFieldSourceEffect.h"
#include "effects/sources/generators/PsychedelicTextureSourceEffect.h"
#include "effects/sources/generators/RadialGradientSourceEffect.h"
#include "effects/sources/generators/TestPatternSourceEffect.h"
#include "effects/sources/polarwarp/PolarWarpSourceEffect.h"
#include "effects/sources/rotozoom/RotoZoomSourceEffect.h"
#include "effects/sources/tunnel/TunnelSourceEffect.h"
#include "effects/sources/tunnel/VortexTunnelSourceEffect.h"
#include "pipeline/EffectSet.h"
#include "pipeline/RenderPipeline.h"
#include "sequencing/timeline/TimelineData.h"
#include "sequencing/timeline/TimelineSequencer.h"

namespace TunnelScenesTestFile {

using namespace Orvanti::Core::Effects::Params;
using namespace Orvanti::Sequencing::Timeline;

namespace {
using Orvanti::Testing::ExpectKeysBelongTo;
using Orvanti::Testing::ReadTextFile;

// Maps a clip's effect name to the record whose members its keys must belong to. Any effect not
// listed here takes no record, so its params object must be empty. For example, a "RadialGradient"
// clip carrying any key fails.
void CheckParams(const std::string& effect, const json::object& params, const std::string& where) {
    if (effect == "Tunnel") ExpectKeysBelongTo<TunnelParams>(params, where);
    else if (effect == "VortexTunnel") ExpectKeysBelongTo<VortexTunnelParams>(params, where);
    else if (effect == "RotoZoom") ExpectKeysBelongTo<RotoZoomParams>(params, where);
    else if (effect == "PolarWarp") ExpectKeysBelongTo<PolarWarpParams>(params, where);
    else EXPECT_TRUE(params.empty()) << where << ": " << effect << " takes no record";
}
} // namespace

// These names match the scene list in the render test below, one file per effect.
TEST(TunnelScenesTest, ScenesReadAndUseOnlyKnownKeys) {
    const char* scenes[] = {"tunnel", "vortex-tunnel", "rotozoom", "polar-warp", "radial-gradient",
                            "line-field", "psychedelic-texture", "test-pattern"};
    for (const char* name : scenes) {
        // Builds the path from the source directory, for example "tunnel" gives <source
        // dir>/assets/scenes/tunnel.json.
        const std::string path = std::string(TOVREL_SOURCE_DIR) + "/assets/scenes/" + name + ".json";
        const auto timeline = ReadRecordText<TimelineData>(ReadTextFile(path), path);
        // Both assertions stop this scene early, because the loop below dereferences the timeline
        // and walks its clips.
        ASSERT_TRUE(timeline.has_value()) << path;
        ASSERT_FALSE(timeline->Clips.empty()) << path;
        for (const ClipData& clip : timeline->Clips) {
            SourceEffectKind kind{};
            // The clip's effect string must resolve to a SourceEffectKind. A failure means the
            // scene names an effect the engine has no kind for.
            EXPECT_TRUE(Detail::TryEnumFromName(clip.Effect, kind)) << path << ": " << clip.Effect;
            // A clip whose end is at or before its start fails.
            EXPECT_GT(clip.EndTime, clip.StartTime) << path;
            const std::string where = std::string(name) + "/" + clip.Effect;
            // Params are optional per clip. When present they are taken as a JSON object and
            // checked key by key.
            if (clip.Params) CheckParams(clip.Effect, clip.Params->as_object(), where);
            if (clip.Envelopes) {
                // Envelopes name parameters too, so their Param names are gathered as the keys of
                // an object. The same check then applies to them. The stored From value plays no
                // part in the check, and duplicate names collapse into one key.
                json::object keys;
                for (const EnvelopeData& e : *clip.Envelopes) keys[e.Param] = e.From;
                CheckParams(clip.Effect, keys, where + " envelope");
            }
        }
    }
}

// Source(kind) returns a base pointer. Each dynamic_cast checks that the EffectSet, built at
// 64×48, maps that kind to its concrete effect class.
TEST(TunnelScenesTest, PipelineHoldsOneInstanceOfEachKind) {
    using namespace Orvanti::Effects::Sources;
    using K = SourceEffectKind;
    Orvanti::Rendering::EffectSet set(64, 48);
    EXPECT_NE(dynamic_cast<TestPatternSourceEffect*>(set.Source(K::TestPattern)), nullptr);
    EXPECT_NE(dynamic_cast<RadialGradientSourceEffect*>(set.Source(K::RadialGradient)), nullptr);
    EXPECT_NE(dynamic_cast<LineFieldSourceEffect*>(set.Source(K::LineField)), nullptr);
    EXPECT_NE(dynamic_cast<TunnelSourceEffect*>(set.Source(K::Tunnel)), nullptr);
    EXPECT_NE(dynamic_cast<PsychedelicTextureSourceEffect*>(set.Source(K::PsychedelicTexture)), nullptr);
    EXPECT_NE(dynamic_cast<RotoZoomSourceEffect*>(set.Source(K::RotoZoom)), nullptr);
    EXPECT_NE(dynamic_cast<PolarWarpSourceEffect*>(set.Source(K::PolarWarp)), nullptr);
    EXPECT_NE(dynamic_cast<VortexTunnelSourceEffect*>(set.Source(K::VortexTunnel)), nullptr);
}

// Each scene loads through the timeline sequencer, binds its params to the effect's record
// and renders a visible frame through the pipeline.
TEST(TunnelScenesTest, ScenesLoadAndRenderThroughThePipeline) {
    // Time has to fall inside a clip of Kind in the scene, or no layer of that kind is found and
    // the assertion below fails.
    struct Case {
        const char* Scene;
        float Time;
        SourceEffectKind Kind;
        const std::type_info* Record;  // null: the kind takes none
    };
    const Case cases[] = {
        {"tunnel", 9.0f, SourceEffectKind::Tunnel, &typeid(TunnelParams)},
        {"vortex-tunnel", 12.0f, SourceEffectKind::VortexTunnel, &typeid(VortexTunnelParams)},
        {"rotozoom", 20.0f, SourceEffectKind::RotoZoom, &typeid(RotoZoomParams)},
        {"polar-warp", 10.0f, SourceEffectKind::PolarWarp, &typeid(PolarWarpParams)},
        {"radial-gradient", 1.0f, SourceEffectKind::RadialGradient, nullptr},
        {"line-field", 1.0f, SourceEffectKind::LineField, nullptr},
        {"psychedelic-texture", 1.0f, SourceEffectKind::PsychedelicTexture, nullptr},
        {"test-pattern", 1.0f, SourceEffectKind::TestPattern, nullptr},
    };
    for (const Case& c : cases) {
        TimelineSequencer sequencer;
        // A fresh sequencer per case loads the scene from disk and builds the frame state at the
        // case's time.
        sequencer.Load(std::string(TOVREL_SOURCE_DIR) + "/assets/scenes/" + c.Scene + ".json");
        const auto frame = sequencer.BuildFrameState(c.Time);
        const Orvanti::Core::EffectLayer* layer = nullptr;
        // If several layers share the kind, the last one found is the one checked.
        for (const auto& l : *frame.Layers)
            if (l.Kind == c.Kind) layer = &l;
        ASSERT_NE(layer, nullptr) << c.Scene;
        if (c.Record) {
            ASSERT_NE(layer->Params, nullptr) << c.Scene;
            // RecordType is compared with the typeid, so the params must have been bound to that
            // exact record, not just to any record.
            EXPECT_EQ(layer->Params->RecordType(), *c.Record) << c.Scene;
        } else {
            EXPECT_EQ(layer->Params, nullptr) << c.Scene;
        }
        // The pipeline size, 64×36, is independent of the scene. It renders one 1/60 s step with a
        // default sequencer state.
        Orvanti::Rendering::RenderPipeline pipeline(64, 36);
        pipeline.ClearRenderTargetAssignments();
        pipeline.RenderFrame(frame, 1.0f / 60.0f, Orvanti::Sequencing::SequencerState{});
        int lit = 0;
        // A pixel counts as lit when any colour byte is non-zero; the mask drops the top byte. The
        // threshold is 64×36/4 = 576 of 2304 pixels, so more than a quarter of the frame must be
        // lit.
        for (uint32_t px : pipeline.FeedbackBuffer.Pixels) lit += (px & 0x00FFFFFFu) != 0;
        EXPECT_GT(lit, 64 * 36 / 4) << c.Scene;
    }
}

} // namespace TunnelScenesTestFile
