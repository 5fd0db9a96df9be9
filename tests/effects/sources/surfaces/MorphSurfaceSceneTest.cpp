// The morph-surface scene: every key belongs to the record, each clip binds the record,
// the envelopes move the morph, and frames render through the pipeline.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/json/SceneJson.h"
#include "core/json/TimelineJsonContext.h"
#include "effects/sources/surfaces/MorphSurfaceSourceEffect.h"
#include "pipeline/EffectSet.h"
#include "pipeline/RenderPipeline.h"
#include "sequencing/timeline/TimelineData.h"
#include "sequencing/timeline/TimelineSequencer.h"
#include "support/SceneFiles.h"

namespace MorphSurfaceSceneTestFile {

using namespace Orvanti::Core::Effects::Params;
using namespace Orvanti::Sequencing::Timeline;

TEST(MorphSurfaceSceneTest, SceneUsesKnownKeysMorphsAndRendersThroughThePipeline) {
    const std::string path = Orvanti::Testing::SceneFilePath("morph-surface");
    const auto timeline = Orvanti::Testing::ReadSceneFile("morph-surface");
    ASSERT_TRUE(timeline.has_value());
    for (const ClipData& clip : timeline->Clips) {
        EXPECT_EQ(clip.Effect, "MorphSurface");
        Orvanti::Testing::ExpectClipBinds(BindingOf<MorphSurfaceParams>(), clip, path);
    }

    Orvanti::Rendering::EffectSet set(64, 36);
    EXPECT_NE(dynamic_cast<Orvanti::Effects::Sources::MorphSurfaceSourceEffect*>(set.Source(SourceEffectKind::MorphSurface)),
              nullptr);
    struct Frame {
        float t, morph;
        bool wire;
    };
    // Envelope shares of each clip: 0.45 of clip 1 is fully morphed, clip 2 runs 0.15..0.85.
    for (const Frame f : {Frame{0.5f, 0.0f, false}, Frame{5.0f, 1.0f, false}, Frame{16.0f, 0.5f, false},
                          Frame{27.0f, 0.5f, false}, Frame{37.0f, 1.0f, true}}) {
        TimelineSequencer sequencer;
        sequencer.Load(path);
        const auto frame = sequencer.BuildFrameState(f.t);
        ASSERT_EQ(frame.Layers->size(), 1u);
        const auto& layer = frame.Layers->front();
        EXPECT_EQ(layer.Kind, SourceEffectKind::MorphSurface);
        const auto* p = ParamsAs<MorphSurfaceParams>(layer.Params);
        ASSERT_NE(p, nullptr) << f.t;
        EXPECT_NEAR(p->MorphT, f.morph, 1e-3f) << f.t;
        EXPECT_EQ(p->WireframeEnabled, f.wire) << f.t;
        Orvanti::Rendering::RenderPipeline pipeline(128, 72);
        pipeline.ClearRenderTargetAssignments();
        pipeline.RenderFrame(frame, 1.0f / 60.0f, Orvanti::Sequencing::SequencerState{});
        const auto& px = pipeline.FeedbackBuffer.Pixels;
        // At least 2 % of the frame shows the surface (an edge-on torus is a thin band).
        EXPECT_GT(std::count_if(px.begin(), px.end(), [&](uint32_t c) { return c != px[0]; }), 128 * 72 / 50) << f.t;
    }
}

} // namespace MorphSurfaceSceneTestFile
