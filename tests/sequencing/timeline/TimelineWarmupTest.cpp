/*
 * Tests WarmupClips, which renders each loaded clip once through an IClipRenderer at a given size.
 * After each clip it reports progress as the fraction done, then logs one info line with the count
 * of clips that rendered without throwing, the whole milliseconds spent, and the size. A recording
 * effect checks every context handed to it and throws for one kind, to show a failing clip is
 * counted as done but not as warmed.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "effects/sources/ISourceEffect.h"
#include "support/TimelineTestSupport.h"

namespace TimelineWarmupTestFile {

using namespace TimelineTest;
using Orvanti::Rendering::EffectContext;
using Orvanti::Rendering::FrameBuffer;

namespace {
// Stand-in renderer: one effect instance that records what it was asked to draw and fails
// for the kinds it is told to.
class RecordingEffect final : public Orvanti::Effects::Sources::ISourceEffect {
public:
    // Records the kind, params and width, and checks that warmup passes time 0, one 1/60 s step, a
    // layered call with a separate previous frame, and no frame params, input texture or rendered
    // targets.
    void Render(const EffectContext& ctx, FrameBuffer& target) override {
        Kinds.push_back(currentKind);
        EXPECT_EQ(ctx.Time, 0.0f);
        EXPECT_EQ(ctx.DeltaTime, 0.016666668f);
        EXPECT_TRUE(ctx.IsLayered);
        EXPECT_EQ(ctx.ClipLocalSeconds, 0.0f);
        EXPECT_NE(ctx.PreviousFrame, nullptr);
        EXPECT_NE(ctx.PreviousFrame, &target);
        EXPECT_FALSE(ctx.FrameParams.has_value());
        EXPECT_EQ(ctx.InputTexture, nullptr);
        EXPECT_EQ(ctx.RenderedTargets, nullptr);
        EXPECT_EQ(ctx.RaymarchQuality, 1.0f);
        EXPECT_EQ(ctx.ResolutionScale, 1.0f);
        Params.push_back(ctx.Params);
        Width = target.Width;
        // Throws after recording, so the failing kind still appears in Kinds.
        if (currentKind == SourceEffectKind::Sperm) throw std::runtime_error("broken clip");
    }
    // Set by the pipeline before each Render, because Render itself is not told the kind.
    SourceEffectKind currentKind{};
    std::vector<SourceEffectKind> Kinds;
    std::vector<ParamsPtr> Params;
    int Width = 0;
};

// Forwards each clip to the one recording effect, tagging it with the clip's kind first.
struct StandInPipeline final : Orvanti::Sequencing::Timeline::IClipRenderer {
    RecordingEffect effect;
    void RenderClip(SourceEffectKind kind, const EffectContext& context, FrameBuffer& target) override {
        effect.currentKind = kind;
        effect.Render(context, target);
    }
};
} // namespace

// Four clips where Sperm throws, so three of four count as warmed.
TEST(TimelineWarmupTest, RendersEveryClipOnceAndSwallowsFailures) {
    SceneFolder dir;
    Recorder rec;
    const auto seq = LoadTimeline(dir.Write("root.json", R"({"clips": [
        {"effect": "Tunnel", "params": {"speed": 3}, "envelopes": [{"param": "speed", "from": 9, "to": 9}]},
        {"effect": "Sperm"}, {"effect": "Text", "useGpu": true}, {"effect": "TestPattern"}]})"), rec);
    StandInPipeline pipeline;
    std::vector<float> progress;
    seq.WarmupClips(pipeline, 1280, 720, [&](float f) { progress.push_back(f); });
    // Progress advances by a quarter for the failed clip too, ending at exactly 1.
    EXPECT_EQ(progress, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(pipeline.effect.Kinds, (std::vector<SourceEffectKind>{SourceEffectKind::Tunnel, SourceEffectKind::Sperm,
                                                                    SourceEffectKind::Text, SourceEffectKind::TestPattern}));
    // Pointer equality: the 9→9 envelope would change speed, so warmup receives the loaded params
    // object unmodified.
    EXPECT_EQ(pipeline.effect.Params[0], seq.Clips()[0].Params); // envelopes are not applied
    EXPECT_EQ(pipeline.effect.Width, 1280);
    ASSERT_EQ(rec.Info.size(), 1u);
    const std::string head = "[warmup] 3/4 clips warmed in ", tail = " ms (1280x720)";
    const std::string& line = rec.Info[0];
    ASSERT_GT(line.size(), head.size() + tail.size()) << line;
    EXPECT_EQ(line.substr(0, head.size()), head);
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
    const std::string ms = line.substr(head.size(), line.size() - head.size() - tail.size());
    // Whatever lies between head and tail must be digits only.
    EXPECT_EQ(ms.find_first_not_of("0123456789"), std::string::npos) << line; // whole milliseconds

    // Without a callback: the same line.
    Recorder quiet;
    // Reloads the same root.json, which is still in the folder.
    const auto again = LoadTimeline(dir.Path("root.json"), quiet);
    StandInPipeline other;
    again.WarmupClips(other, 64, 32);
    ASSERT_EQ(quiet.Info.size(), 1u);
    EXPECT_NE(quiet.Info[0].find("3/4 clips warmed"), std::string::npos);
    EXPECT_NE(quiet.Info[0].find("(64x32)"), std::string::npos);
}

// With no clips, progress is reported once as 1, no info line is logged and nothing is rendered. A
// default-constructed sequencer behaves the same.
TEST(TimelineWarmupTest, NoClipsReportsDoneOnceAndPrintsNothing) {
    SceneFolder dir;
    Recorder rec;
    const auto seq = LoadTimeline(dir.Write("root.json", R"({"clips": []})"), rec);
    StandInPipeline pipeline;
    std::vector<float> progress;
    seq.WarmupClips(pipeline, 8, 8, [&](float f) { progress.push_back(f); });
    EXPECT_EQ(progress, std::vector<float>{1.0f});
    EXPECT_TRUE(rec.Info.empty());
    EXPECT_TRUE(pipeline.effect.Kinds.empty());
    std::vector<float> unloaded;
    TimelineSequencer().WarmupClips(pipeline, 8, 8, [&](float f) { unloaded.push_back(f); });
    EXPECT_EQ(unloaded, std::vector<float>{1.0f});
}

} // namespace TimelineWarmupTestFile
