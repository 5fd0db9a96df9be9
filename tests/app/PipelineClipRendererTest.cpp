#include "app/PipelineClipRenderer.h"

#include <gtest/gtest.h>

#include "support/TimelineTestSupport.h"

namespace PipelineClipRendererTestFile {

using namespace TimelineTest;
using Orvanti::PipelineClipRenderer;
using Orvanti::Rendering::RenderPipeline;

// A kind whose slot is empty (emptied here for MorphSurface) is skipped, not dereferenced;
// the others are drawn through the pipeline's own instances.
TEST(PipelineClipRendererTest, WarmsEveryClipAndSkipsKindsWithoutAnEffect) {
    SceneFolder dir;
    Recorder rec;
    const auto seq = LoadTimeline(dir.Write("root.json", R"({"clips": [
        {"effect": "MorphSurface"}, {"effect": "TestPattern"}, {"effect": "Text"}, {"effect": "Tunnel"}]})"), rec);
    RenderPipeline pipeline(16, 8);
    pipeline.Instances().SetSource(SourceEffectKind::MorphSurface, nullptr);
    ASSERT_EQ(pipeline.SelectSource(SourceEffectKind::MorphSurface), nullptr);
    ASSERT_NE(pipeline.SelectSource(SourceEffectKind::TestPattern), nullptr);
    PipelineClipRenderer renderer(pipeline);
    std::vector<float> progress;
    seq.WarmupClips(renderer, 16, 8, [&](float f) { progress.push_back(f); });
    EXPECT_EQ(progress, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    ASSERT_EQ(rec.Info.size(), 1u);
    EXPECT_NE(rec.Info[0].find("4/4 clips warmed"), std::string::npos) << rec.Info[0];
}

} // namespace PipelineClipRendererTestFile
