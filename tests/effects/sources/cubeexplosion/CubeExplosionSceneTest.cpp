// The cube-explosion scene: every key belongs to the record, the clips bind the record
// and a frame renders through the pipeline.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "effects/sources/cubeexplosion/CubeExplosionEffect.h"
#include "core/json/SceneJson.h"
#include "core/json/TimelineJsonContext.h"
#include "pipeline/EffectSet.h"
#include "pipeline/RenderPipeline.h"
#include "sequencing/timeline/TimelineData.h"
#include "sequencing/timeline/TimelineSequencer.h"
#include "support/SceneFiles.h"

namespace CubeExplosionSceneTestFile {

using namespace Orvanti::Core::Effects::Params;
using namespace Orvanti::Sequencing::Timeline;

// The scene is read once for the key checks, then loaded fresh into a new sequencer for each
// sampled time, so no sequencer state carries from the first frame into the second.
TEST(CubeExplosionSceneTest, SceneUsesKnownKeysAndRendersThroughThePipeline) {
    const std::string path = Orvanti::Testing::SceneFilePath("cube-explosion");
    const auto timeline = Orvanti::Testing::ReadSceneFile("cube-explosion");
    ASSERT_TRUE(timeline.has_value());
    for (const ClipData& clip : timeline->Clips) {
        EXPECT_EQ(clip.Effect, "CubeExplosion");
        // Each clip is matched against the CubeExplosionParams binding, and the scene path is
        // passed along with it.
        Orvanti::Testing::ExpectClipBinds(BindingOf<CubeExplosionParams>(), clip, path);
    }

    // The effect set, built at the same 64 × 36 size, must hand back a CubeExplosionEffect for
    // this kind, which ties the enum value to the concrete class.
    Orvanti::Rendering::EffectSet set(64, 36);
    EXPECT_NE(dynamic_cast<Orvanti::Effects::Sources::CubeExplosionEffect*>(set.Source(SourceEffectKind::CubeExplosion)),
              nullptr);
    for (float t : {1.0f, 20.0f}) { // build-up frames: a first frame past it is all flash
        TimelineSequencer sequencer;
        sequencer.Load(path);
        const auto frame = sequencer.BuildFrameState(t);
        ASSERT_EQ(frame.Layers->size(), 1u);
        const auto& layer = frame.Layers->front();
        EXPECT_EQ(layer.Kind, SourceEffectKind::CubeExplosion);
        ASSERT_NE(layer.Params, nullptr);
        EXPECT_EQ(layer.Params->RecordType(), typeid(CubeExplosionParams));
        // A new pipeline for each time, with its render-target assignments cleared, means the
        // feedback buffer holds only this frame's output.
        Orvanti::Rendering::RenderPipeline pipeline(64, 36);
        pipeline.ClearRenderTargetAssignments();
        pipeline.RenderFrame(frame, 1.0f / 60.0f, Orvanti::Sequencing::SequencerState{});
        const auto& px = pipeline.FeedbackBuffer.Pixels;
        // More than 64 × 36 / 8 = 288 of the 2304 pixels must differ from the first pixel, so a
        // blank frame or one filled with a single colour fails; the time is added to the failure
        // message.
        EXPECT_GT(std::count_if(px.begin(), px.end(), [&](uint32_t c) { return c != px[0]; }), 64 * 36 / 8) << t;
    }
}

} // namespace CubeExplosionSceneTestFile
